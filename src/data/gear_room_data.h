// Fixed data of scene 9, the gear room: its two texture scripts, the textures they
// make at start-up (here, not in the scene file, so that the texture export can read
// them) and the placement tables of the nine gears and their shafts.
#pragma once

#include <cstdint>

#include "common/common.h"
#include "texture/texture_ops.h"

namespace mirelo {

extern const TextureScript GearTextureScript;   // into GearTexture
extern const TextureScript RoomTextureScript;   // into RoomTexture

inline Pixel GearTexture[256 * 256];   // the gears and their shafts; made by gear_room_init
inline Pixel RoomTexture[256 * 256];   // the six walls; made by gear_room_init

constexpr int gear_count = 9;

// Angles in 1/256 turn. phase is the gear's turn in sixteenths of a turn, rewritten
// by the frame loop every frame (and left there after the scene); 0 until then.
struct GearPlacement { float angle_x, angle_y, angle_z, offset_x, offset_y, offset_z, phase; };
// A square tube along z from -2 length to 2 length, turned, then moved to the offset.
struct ShaftPlacement { std::int32_t angle_x, angle_y, angle_z, offset_x, offset_y, offset_z, length; };

extern GearPlacement GearTable[gear_count];
extern const std::int32_t GearRadii[gear_count];            // of the tooth roots; the tips reach 40 further
extern const ShaftPlacement ShaftTable[gear_count];

} // namespace mirelo
