// Scene 4's cue and its two operations; its state stays in scenes/spike_star.cpp.
#pragma once

#include "scenes/scene_cue.h"

namespace mirelo {

inline constexpr SceneCue spike_star_cue = {
    "spike_star", "Waving spike star spraying sparks", 1,
    music_position_of(9, 0), music_position_of(11, 95), 50,
};
void spike_star_init();   // in the precalculation: its textures and tables
void spike_star_run();    // its frame loop, called by the timeline

} // namespace mirelo
