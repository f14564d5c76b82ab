// Scene 6's cue, its two operations and the state that the tools and tests read
// (its textures and tables); what only its frame loop uses stays in scenes/column.cpp.
#pragma once

#include "data/column_data.h"
#include "scenes/scene_cue.h"

namespace mirelo {

void column_init();   // in the precalculation: its textures and tables
void column_run();    // its frame loop, called by the timeline

// ---------------------------------------------------------------- state
inline Pixel TwistColumnTexture[256 * 256];  // wrapped round the column; made by column_init

// The images its init makes, for mirelo-tool textures and digests.
inline constexpr SceneImage column_images[] = {
    {"TwistColumnTexture", TwistColumnTexture, 256, 256},
};

inline constexpr SceneCue column_cue = {
    "column", "Twisting column with discs and light beams", 1,
    music_position_of(13, 112), music_position_of(16, 57), 150, column_images,
};

} // namespace mirelo
