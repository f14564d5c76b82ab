// Scene 9's cue, its two operations and the state that the tools and tests read
// (its textures and tables); what only its frame loop uses stays in scenes/gear_room.cpp.
#pragma once

#include "data/gear_room_data.h"
#include "scenes/scene_cue.h"

namespace mirelo {

void gear_room_init();   // in the precalculation: its textures and tables
void gear_room_run();    // its frame loop, called by the timeline

// ---------------------------------------------------------------- state
// Each gear's turn in sixteenths of a turn, rewritten by the frame loop every frame
// (and left there after the scene); 0 until then.
inline float GearPhases[gear_count] = {};
inline Pixel GearTexture[256 * 256];   // the gears and their shafts; made by gear_room_init
inline Pixel RoomTexture[256 * 256];   // the six walls; made by gear_room_init

// The images its init makes, for mirelo-tool textures and digests.
inline constexpr SceneImage gear_room_images[] = {
    {"GearTexture", GearTexture, 256, 256},
    {"RoomTexture", RoomTexture, 256, 256},
};

inline constexpr SceneCue gear_room_cue = {
    "gear_room", "Gear machinery in a textured room", 2,
    music_position_of(7, 125), music_position_of(10, 127), 70, gear_room_images,
};

} // namespace mirelo
