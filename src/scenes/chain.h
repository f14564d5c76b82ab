// Scene 5's cue, its two operations and the state that the tools and tests read
// (its textures and tables); what only its frame loop uses stays in scenes/chain.cpp.
#pragma once

#include "data/chain_data.h"
#include "scenes/scene_cue.h"

namespace mirelo {

void chain_init();   // in the precalculation: its textures and tables
void chain_run();    // its frame loop, called by the timeline

// ---------------------------------------------------------------- state
inline Pixel BackdropTexture[256 * 256];    // the plane behind the chain; made by chain_init
inline Pixel LinkGlowTexture[256 * 256];    // a flare the links map through their normals; made by chain_init

// The images its init makes, for mirelo-tool textures and digests.
inline constexpr SceneImage chain_images[] = {
    {"BackdropTexture", BackdropTexture, 256, 256},
    {"LinkGlowTexture", LinkGlowTexture, 256, 256},
};

inline constexpr SceneCue chain_cue = {
    "chain", "Twisting chain with a drifting echo", 1,
    music_position_of(11, 96), music_position_of(13, 111), 50, chain_images,
};

} // namespace mirelo
