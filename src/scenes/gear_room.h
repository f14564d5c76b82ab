// Scene 9's cue and its two operations; its state stays in scenes/gear_room.cpp.
#pragma once

#include "scenes/scene_cue.h"

namespace mirelo {

inline constexpr SceneCue gear_room_cue = {
    "gear_room", "Gear machinery in a textured room", 2,
    music_position_of(7, 125), music_position_of(10, 127), 70,
};
void gear_room_init();   // in the precalculation: its textures and tables
void gear_room_run();    // its frame loop, called by the timeline

} // namespace mirelo
