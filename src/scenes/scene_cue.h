// Where a scene sits in the music: each scene's header states its cue once, and the
// timeline, the storyboard, the benchmarks and --list read it from there.
#pragma once

#include <span>

#include "common/run_state.h"

namespace mirelo {

// A picture the scene makes at start-up: Pixels, B, G, R, X.
struct SceneImage {
    const char* name;       // the buffer's name in the code
    const Pixel* pixels;
    int width, height;
};

struct SceneCue {
    const char* name;       // the scene's file name: scenes/NAME.cpp and NAME_run
    const char* title;      // what it shows, in a few words
    int module;             // 1 or 2
    int start;              // the timeline waits for this music position (order * 256 + row)
    int end;                // the scene ends once the music is past this position
    int near_limit;         // scene_parameter while it plays: the near limit of draw_object
    std::span<const SceneImage> images = {};   // what its init makes, for the texture export
};

} // namespace mirelo
