// mirelo-tool textures: not available yet.
#include <cstdio>

#include "tool.h"

namespace mirelo {

int tool_textures(int, char**)
{
    std::fputs("mirelo-tool: 'textures' is not available yet\n", stderr);
    return 1;
}

} // namespace mirelo
