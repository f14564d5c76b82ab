// mirelo-tool storyboard: not available yet.
#include <cstdio>

#include "tool.h"

namespace mirelo {

int tool_storyboard(int, char**)
{
    std::fputs("mirelo-tool: 'storyboard' is not available yet\n", stderr);
    return 1;
}

} // namespace mirelo
