// Running the whole program headless with screen captures, for mirelo-tool frame and
// storyboard.
#pragma once

namespace mirelo {

struct ToolCapture {
    int module;          // 1 or 2
    int position;        // order * 256 + row
    const char* path;    // the 800 x 600 screen as PNG
    bool written;        // set by run_with_captures
};

// Runs start-up, precalculation and timeline on the simulated clock; each capture is the
// first frame presented once its module's position is reached, and the run stops once
// all are written (or the program ends). False, with the reason on stderr, when a path
// cannot be written or the platform does not start. Call once per process.
bool run_with_captures(ToolCapture* captures, int count);

} // namespace mirelo
