// Scene 12's cue and its two operations; its state stays in scenes/tube.cpp.
#pragma once

#include "scenes/scene_cue.h"

namespace mirelo {

inline constexpr SceneCue tube_cue = {
    "tube", "Twisting knobbed tube in a sky sphere", 2,
    music_position_of(16, 0), music_position_of(17, 119), 50,
};
void tube_init();   // in the precalculation: its textures and tables
void tube_run();    // its frame loop, called by the timeline

} // namespace mirelo
