// The page's entry: starts the browser backend and plays the demo once; the page
// learns the end through web_host_ended.
#include "platform/platform.h"
#include "platform/web/web_host.h"
#include "shell/shell.h"

int main()
{
    mirelo::PlatformOptions options;
    int status = 1;
    if (mirelo::platform_start(options)) {
        status = mirelo::run_demo();
        mirelo::platform_stop();
    }
    web_host_ended(status);
    return status;
}
