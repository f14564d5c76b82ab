// Scene 12's cue, its two operations and the state that the tools and tests read
// (its textures and tables); what only its frame loop uses stays in scenes/tube.cpp.
#pragma once

#include "data/tube_data.h"
#include "scenes/scene_cue.h"

namespace mirelo {

void tube_init();   // in the precalculation: its textures and tables
void tube_run();    // its frame loop, called by the timeline

// ---------------------------------------------------------------- state
inline Pixel TubeTexture[256 * 256];      // the tube's skin; made by tube_init
inline Pixel TubeSkyTexture[256 * 256];   // the sky sphere round the tube
inline Pixel TubeGlowTexture[256 * 256];  // a flare without blue: the tube's environment texture

// The images its init makes, for mirelo-tool textures and digests.
inline constexpr SceneImage tube_images[] = {
    {"TubeTexture", TubeTexture, 256, 256},
    {"TubeSkyTexture", TubeSkyTexture, 256, 256},
    {"TubeGlowTexture", TubeGlowTexture, 256, 256},
};

inline constexpr SceneCue tube_cue = {
    "tube", "Twisting knobbed tube in a sky sphere", 2,
    music_position_of(16, 0), music_position_of(17, 119), 50, tube_images,
};

} // namespace mirelo
