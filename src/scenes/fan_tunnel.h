// Scene 8's cue and its two operations; its state stays in scenes/fan_tunnel.cpp.
#pragma once

#include "scenes/scene_cue.h"

namespace mirelo {

inline constexpr SceneCue fan_tunnel_cue = {
    "fan_tunnel", "Flight through a twisting tunnel of fans", 2,
    music_position_of(4, 0), music_position_of(7, 125), 50,
};
void fan_tunnel_init();   // in the precalculation: its textures and tables
void fan_tunnel_run();    // its frame loop, called by the timeline

} // namespace mirelo
