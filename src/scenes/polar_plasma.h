// Scene 13's cue, its two operations and the state that the tools and tests read
// (its textures and tables); what only its frame loop uses stays in scenes/polar_plasma.cpp.
#pragma once

#include "data/polar_plasma_data.h"
#include "scenes/scene_cue.h"

namespace mirelo {

void polar_plasma_init();   // in the precalculation: its textures and tables
void polar_plasma_run();    // its frame loop, called by the timeline

// ---------------------------------------------------------------- state
inline Pixel PolarPlasmaTexture[256 * 256];     // row = direction, column = distance; made by polar_plasma_init
// A blue-green glow at twice the screen's size, rows contiguous: the light the
// plasma is seen under; made by polar_plasma_init.
inline Pixel GlowImage[glow_image_width * glow_image_height];

// The images its init makes, for mirelo-tool textures and digests.
inline constexpr SceneImage polar_plasma_images[] = {
    {"PolarPlasmaTexture", PolarPlasmaTexture, 256, 256},
    {"GlowImage", GlowImage, glow_image_width, glow_image_height},
};

inline constexpr SceneCue polar_plasma_cue = {
    "polar_plasma", "Swirling polar plasma under a wandering glow", 2,
    music_position_of(17, 120), music_position_of(19, 127), 50, polar_plasma_images,
};

} // namespace mirelo
