// The window player's geometry, screenshot names and present counts.
#include "platform/desktop.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>

namespace mirelo {

// Integer division per axis, and the tighter axis wins: 1920 x 1080 over the 640 x 400 picture
// gives min(3, 2) = 2. The outer max keeps a negative output size from giving a negative factor.
int largest_factor(int output_width, int output_height, bool show_whole_screen)
{
    const ViewRect& shown = show_whole_screen ? whole_screen : picture_area;
    return std::max(0, std::min(output_width / shown.w, output_height / shown.h));
}

View fit_view(int output_width, int output_height, bool show_whole_screen)
{
    View view{show_whole_screen ? whole_screen : picture_area, {}, 0};
    const ViewRect& s = view.source;
    int w, h;
    int factor = largest_factor(output_width, output_height, show_whole_screen);
    // The whole screen takes the factor only if it fills one side exactly. At 1920 x 1080 the
    // factor is 1 but neither side matches, so it is scaled to 1440 x 1080 and view.factor stays
    // 0.
    if (factor > 0 && (!show_whole_screen || output_width == factor * s.w || output_height == factor * s.h)) {
        view.factor = factor;
        w = factor * s.w, h = factor * s.h;
    } else if (std::int64_t(output_width) * s.h <= std::int64_t(output_height) * s.w) {
        w = output_width, h = int(std::int64_t(output_width) * s.h / s.w);   // as wide as the output
    } else {
        h = output_height, w = int(std::int64_t(output_height) * s.w / s.h);
    }
    view.target = {(output_width - w) / 2, (output_height - h) / 2, w, h};
    return view;
}

bool screenshot_path(char* path, int size, const char* folder, std::time_t when)
{
    std::tm local{};
    localtime_r(&when, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    const char* dir = folder && *folder ? folder : ".";
    for (int n = 1; n < 1000; ++n) {
        int length = n == 1 ? std::snprintf(path, std::size_t(size), "%s/mirelo-%s.png", dir, stamp)
                            : std::snprintf(path, std::size_t(size), "%s/mirelo-%s-%d.png", dir, stamp, n);
        // snprintf returns the length without the terminator, so a length equal to size was
        // already cut short.
        if (length < 0 || length >= size)
            return false;
        struct stat existing;
        if (stat(path, &existing) != 0)
            return true;
    }
    return false;
}

void PresentStats::add(std::uint64_t now_us)
{
    ++presents;
    // The first present, or one after skip_gap, has no interval to measure; a clock that stepped
    // back would wrap the unsigned difference.
    if (last_us != 0 && now_us >= last_us) {
        double ms = double(now_us - last_us) / 1000.0;
        late += ms > late_ms;
        worst_ms = std::max(worst_ms, ms);
    }
    last_us = now_us;
}

} // namespace mirelo
