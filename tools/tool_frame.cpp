// mirelo-tool frame: not available yet.
#include <cstdio>

#include "tool.h"

namespace mirelo {

int tool_frame(int, char**)
{
    std::fputs("mirelo-tool: 'frame' is not available yet\n", stderr);
    return 1;
}

} // namespace mirelo
