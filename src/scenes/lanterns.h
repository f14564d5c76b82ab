// Scene 7's cue and its two operations; its state stays in scenes/lanterns.cpp.
#pragma once

#include "scenes/scene_cue.h"

namespace mirelo {

inline constexpr SceneCue lanterns_cue = {
    "lanterns", "Lanterns around a wobbling sphere", 2,
    music_position_of(0, 0), music_position_of(3, 127), 50,
};
void lanterns_init();   // in the precalculation: its textures and tables
void lanterns_run();    // its frame loop, called by the timeline

} // namespace mirelo
