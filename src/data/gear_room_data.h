// Fixed data of scene 9, the gear room: its two texture scripts and the placement
// tables of the nine gears and their shafts (the textures are in scenes/gear_room.h).
#pragma once

#include <cstdint>

#include "common/common.h"
#include "texture/texture_ops.h"

namespace mirelo {

extern const TextureScript GearTextureScript;   // into GearTexture
extern const TextureScript RoomTextureScript;   // into RoomTexture

constexpr int gear_count = 9;

// Angles in 1/256 turn; each gear's turn is scene state (GearPhases, scenes/gear_room.h).
struct GearPlacement { float angle_x, angle_y, angle_z, offset_x, offset_y, offset_z; };
// A square tube along z from -2 length to 2 length, turned, then moved to the offset.
struct ShaftPlacement { std::int32_t angle_x, angle_y, angle_z, offset_x, offset_y, offset_z, length; };

extern const GearPlacement GearTable[gear_count];
extern const std::int32_t GearRadii[gear_count];            // of the tooth roots; the tips reach 40 further
extern const ShaftPlacement ShaftTable[gear_count];

} // namespace mirelo
