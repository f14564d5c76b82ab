// Scene 3's cue and its two operations; its state stays in scenes/credits_tunnel.cpp.
#pragma once

#include "scenes/scene_cue.h"

namespace mirelo {

void credits_tunnel_init();   // in the precalculation: its textures and tables
void credits_tunnel_run();    // its frame loop, called by the timeline

// ---------------------------------------------------------------- state
// Made once by credits_tunnel_init, 256 x 256 each.
extern Pixel TunnelWallOddTexture[65536];    // walls of the odd segments
extern Pixel TunnelFloorTexture[65536];      // the floor, all segments
extern Pixel TunnelWallEvenTexture[65536];   // walls of the even segments
extern Pixel CreditsCubeTexture[65536];      // every face of the letter cubes

// The images its init makes, for mirelo-tool textures and digests.
inline constexpr SceneImage credits_tunnel_images[] = {
    {"TunnelWallOddTexture", TunnelWallOddTexture, 256, 256},
    {"TunnelFloorTexture", TunnelFloorTexture, 256, 256},
    {"TunnelWallEvenTexture", TunnelWallEvenTexture, 256, 256},
    {"CreditsCubeTexture", CreditsCubeTexture, 256, 256},
};

inline constexpr SceneCue credits_tunnel_cue = {
    "credits_tunnel", "Credits in block letters in a tunnel", 1,
    music_position_of(3, 0), music_position_of(8, 127), 50, credits_tunnel_images,
};

} // namespace mirelo
