// Scene 10's cue and its two operations; its state stays in scenes/bouncing_balls.cpp.
#pragma once

#include "scenes/scene_cue.h"

namespace mirelo {

inline constexpr SceneCue bouncing_balls_cue = {
    "bouncing_balls", "Three glowing balls bouncing in a lit room", 2,
    music_position_of(11, 0), music_position_of(13, 95), 80,
};
void bouncing_balls_init();   // in the precalculation: its textures and tables
void bouncing_balls_run();    // its frame loop, called by the timeline

} // namespace mirelo
