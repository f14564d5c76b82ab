// Scene 8's cue, its two operations and the state that the tools and tests read
// (its textures and tables); what only its frame loop uses stays in scenes/fan_tunnel.cpp.
#pragma once

#include "data/fan_tunnel_data.h"
#include "scenes/scene_cue.h"

namespace mirelo {

void fan_tunnel_init();   // in the precalculation: its textures and tables
void fan_tunnel_run();    // its frame loop, called by the timeline

// ---------------------------------------------------------------- state
inline Pixel FanTexture[256 * 256];     // blades, hubs and ducts; the blades of the two fans use its two halves
inline Pixel FloorTexture[256 * 256];   // the wavy strip that slides in along the tunnel
inline Pixel RibTexture[256 * 256];     // the narrow rings' bands of wall
inline Pixel WallTexture[256 * 256];    // the rest of the wall

// The images its init makes, for mirelo-tool textures and digests.
inline constexpr SceneImage fan_tunnel_images[] = {
    {"FanTexture", FanTexture, 256, 256},
    {"FloorTexture", FloorTexture, 256, 256},
    {"RibTexture", RibTexture, 256, 256},
    {"WallTexture", WallTexture, 256, 256},
};

inline constexpr SceneCue fan_tunnel_cue = {
    "fan_tunnel", "Flight through a twisting tunnel of fans", 2,
    music_position_of(4, 0), music_position_of(7, 125), 50, fan_tunnel_images,
};

} // namespace mirelo
