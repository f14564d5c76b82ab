// What the window player adds around the 800 x 600 screen, kept apart from SDL so
// it can be tested: where the picture goes on a window or display of any size,
// the screenshot's file name, and the counts --stats prints at exit.
#pragma once

#include <cstdint>
#include <ctime>

namespace mirelo {

struct ViewRect {
    int x, y, w, h;
};

// The part of the screen the presenter writes; everything else stays black.
constexpr ViewRect picture_area = {80, 100, 640, 400};
constexpr ViewRect whole_screen = {0, 0, 800, 600};

struct View {
    ViewRect source;   // the part of the 800 x 600 screen shown
    ViewRect target;   // where it goes on the output, in output pixels, centred
    int factor;        // output pixels per screen pixel; 0 when not a whole number
};

// The picture area at the largest whole factor that fits, so that every line of the
// screen becomes the same number of output lines; an output smaller than the
// picture gets it shrunk to fit. With show_whole_screen the 800 x 600 screen is
// fitted instead, keeping its shape, at a whole factor only where one fits exactly.
View fit_view(int output_width, int output_height, bool show_whole_screen);

// The largest whole factor at which the shown part fits the output (0: none does).
int largest_factor(int output_width, int output_height, bool show_whole_screen);

// F12: "DIR/mirelo-YYYYMMDD-HHMMSS.png" in folder (the working folder when null or
// empty), with "-2", "-3" ... added while a file of that name exists. False when
// the name does not fit or no free name is found.
bool screenshot_path(char* path, int size, const char* folder, std::time_t when);

// --stats: how evenly the frames reached the screen.
struct PresentStats {
    long presents = 0;
    long late = 0;                 // intervals between presents over late_ms
    double worst_ms = 0;
    std::uint64_t last_us = 0;     // 0: nothing presented yet
    static constexpr double late_ms = 20.0;

    void add(std::uint64_t now_us);
    void skip_gap() { last_us = 0; }   // a pause is no late frame: the next interval is not counted
};

} // namespace mirelo
