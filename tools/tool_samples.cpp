// mirelo-tool samples: not available yet.
#include <cstdio>

#include "tool.h"

namespace mirelo {

int tool_samples(int, char**)
{
    std::fputs("mirelo-tool: 'samples' is not available yet\n", stderr);
    return 1;
}

} // namespace mirelo
