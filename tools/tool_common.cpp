// What several mirelo-tool commands share: running the program's precalculation.
#include "tool.h"

#include "platform/platform.h"
#include "shell/shell.h"

namespace mirelo {

bool tool_precalculate()
{
    PlatformOptions options;
    options.headless = true;
    if (!platform_start(options))
        return false;
    if (!start_up())
        return false;
    precalculate();
    return true;
}

} // namespace mirelo
