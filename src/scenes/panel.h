// Scene 2's cue and its two operations; its state stays in scenes/panel.cpp.
#pragma once

#include "scenes/scene_cue.h"

namespace mirelo {

inline constexpr SceneCue panel_cue = {
    "panel", "The opening picture as a receding panel", 1,
    music_position_of(2, 56), music_position_of(2, 63), 20,
};
void panel_init();   // in the precalculation: its textures and tables
void panel_run();    // its frame loop, called by the timeline

} // namespace mirelo
