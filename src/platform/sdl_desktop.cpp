// What the window player asks of the desktop before anything starts.
#include <SDL.h>

#include <cstring>

#include "platform/desktop.h"
#include "platform/platform.h"

namespace mirelo {

int largest_window_scale(bool show_whole_screen)
{
    // Video stays initialised for the backend, which never quits it (see its stop).
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return 0;
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || !std::strcmp(driver, "offscreen") || !std::strcmp(driver, "dummy"))
        return 0;   // no display to ask; start-up reports it
    SDL_Rect usable{};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0)
        return 0;
    return largest_factor(usable.w, usable.h, show_whole_screen);
}

} // namespace mirelo
