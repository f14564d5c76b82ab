// mirelo-tool modules: not available yet.
#include <cstdio>

#include "tool.h"

namespace mirelo {

int tool_modules(int, char**)
{
    std::fputs("mirelo-tool: 'modules' is not available yet\n", stderr);
    return 1;
}

} // namespace mirelo
