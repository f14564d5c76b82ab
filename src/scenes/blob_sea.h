// Scene 11's cue, its two operations and the state that the tools and tests read
// (its textures and tables); what only its frame loop uses stays in scenes/blob_sea.cpp.
#pragma once

#include "data/blob_sea_data.h"
#include "scenes/scene_cue.h"

namespace mirelo {

void blob_sea_init();   // in the precalculation: its textures and tables
void blob_sea_run();    // its frame loop, called by the timeline

// ---------------------------------------------------------------- state
inline Pixel SeaTexture[256 * 256];       // the two water planes; made by blob_sea_init
inline Pixel ColumnTexture[256 * 256];    // the eight barrels
inline Pixel BlobTexture[256 * 256];      // the blob cores, under the glow their normals pick
inline Pixel ShellTexture[256 * 256];     // the additive shells round the cores
inline Pixel BlobGlowTexture[256 * 256];  // a pale flare: the cores' environment texture

// The images its init makes, for mirelo-tool textures and digests.
inline constexpr SceneImage blob_sea_images[] = {
    {"SeaTexture", SeaTexture, 256, 256},
    {"ColumnTexture", ColumnTexture, 256, 256},
    {"BlobTexture", BlobTexture, 256, 256},
    {"ShellTexture", ShellTexture, 256, 256},
    {"BlobGlowTexture", BlobGlowTexture, 256, 256},
};

inline constexpr SceneCue blob_sea_cue = {
    "blob_sea", "Pulsing blobs between rippling water planes", 2,
    music_position_of(13, 96), music_position_of(15, 127), 60, blob_sea_images,
};

} // namespace mirelo
