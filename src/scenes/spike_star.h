// Scene 4's cue and its two operations; its state stays in scenes/spike_star.cpp.
#pragma once

#include "scenes/scene_cue.h"

namespace mirelo {

void spike_star_init();   // in the precalculation: its textures and tables
void spike_star_run();    // its frame loop, called by the timeline

// ---------------------------------------------------------------- state
extern Pixel StarTexture[65536];             // the arms' skin, 256 x 256
extern Pixel SkyTexture[65536];              // the sphere round the camera, 256 x 256

// The images its init makes, for mirelo-tool textures and digests.
inline constexpr SceneImage spike_star_images[] = {
    {"StarTexture", StarTexture, 256, 256},
    {"SkyTexture", SkyTexture, 256, 256},
};

inline constexpr SceneCue spike_star_cue = {
    "spike_star", "Waving spike star spraying sparks", 1,
    music_position_of(9, 0), music_position_of(11, 95), 50, spike_star_images,
};

} // namespace mirelo
