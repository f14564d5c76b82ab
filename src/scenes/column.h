// Scene 6's cue and its two operations; its state stays in scenes/column.cpp.
#pragma once

#include "scenes/scene_cue.h"

namespace mirelo {

inline constexpr SceneCue column_cue = {
    "column", "Twisting column with discs and light beams", 1,
    music_position_of(13, 112), music_position_of(16, 57), 150,
};
void column_init();   // in the precalculation: its textures and tables
void column_run();    // its frame loop, called by the timeline

} // namespace mirelo
