// Temporary: the interactive and headless backends are not built yet.
#include <cstdio>

#include "platform/backend.h"

namespace mirelo {

bool platform_start(const PlatformOptions&)
{
    std::fputs("mirelo: no backend is built yet\n", stderr);
    return false;
}

void platform_stop() {}

} // namespace mirelo
