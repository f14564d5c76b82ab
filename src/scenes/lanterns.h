// Scene 7's cue, its two operations and the state that the tools and tests read
// (its textures and tables); what only its frame loop uses stays in scenes/lanterns.cpp.
#pragma once

#include "data/lanterns_data.h"
#include "scenes/scene_cue.h"

namespace mirelo {

void lanterns_init();   // in the precalculation: its textures and tables
void lanterns_run();    // its frame loop, called by the timeline

// ---------------------------------------------------------------- state
// All 256 x 256, made by lanterns_init.
inline Pixel LanternTexture[256 * 256];         // the lanterns' walls
inline Pixel LanternFloorTexture[256 * 256];    // the round floor, centred on the texture
inline Pixel LanternSphereTexture[256 * 256];   // the wobbling sphere's skin
inline Pixel LanternGlowTexture[256 * 256];     // the sphere's environment and the lights' sprite: render_glow_texture

// The images its init makes, for mirelo-tool textures and digests.
inline constexpr SceneImage lanterns_images[] = {
    {"LanternTexture", LanternTexture, 256, 256},
    {"LanternFloorTexture", LanternFloorTexture, 256, 256},
    {"LanternSphereTexture", LanternSphereTexture, 256, 256},
    {"LanternGlowTexture", LanternGlowTexture, 256, 256},
};

inline constexpr SceneCue lanterns_cue = {
    "lanterns", "Lanterns around a wobbling sphere", 2,
    music_position_of(0, 0), music_position_of(3, 127), 50, lanterns_images,
};

} // namespace mirelo
