// Scene 13's cue and its two operations; its state stays in scenes/polar_plasma.cpp.
#pragma once

#include "scenes/scene_cue.h"

namespace mirelo {

inline constexpr SceneCue polar_plasma_cue = {
    "polar_plasma", "Swirling polar plasma under a wandering glow", 2,
    music_position_of(17, 120), music_position_of(19, 127), 50,
};
void polar_plasma_init();   // in the precalculation: its textures and tables
void polar_plasma_run();    // its frame loop, called by the timeline

} // namespace mirelo
