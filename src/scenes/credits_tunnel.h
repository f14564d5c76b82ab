// Scene 3's cue and its two operations; its state stays in scenes/credits_tunnel.cpp.
#pragma once

#include "scenes/scene_cue.h"

namespace mirelo {

inline constexpr SceneCue credits_tunnel_cue = {
    "credits_tunnel", "Credits in block letters in a tunnel", 1,
    music_position_of(3, 0), music_position_of(8, 127), 50,
};
void credits_tunnel_init();   // in the precalculation: its textures and tables
void credits_tunnel_run();    // its frame loop, called by the timeline

} // namespace mirelo
