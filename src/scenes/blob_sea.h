// Scene 11's cue and its two operations; its state stays in scenes/blob_sea.cpp.
#pragma once

#include "scenes/scene_cue.h"

namespace mirelo {

inline constexpr SceneCue blob_sea_cue = {
    "blob_sea", "Pulsing blobs between rippling water planes", 2,
    music_position_of(13, 96), music_position_of(15, 127), 60,
};
void blob_sea_init();   // in the precalculation: its textures and tables
void blob_sea_run();    // its frame loop, called by the timeline

} // namespace mirelo
