// Fixed data of scene 4, the waving spike star: its texture scripts and the
// orientation of each of its fourteen arms.
#pragma once

#include <cstdint>

#include "texture/texture_ops.h"

namespace mirelo {

extern const TextureScript StarScript;     // into StarTexture, 256 x 256
extern const TextureScript SkyScript;      // into SkyTexture, 256 x 256

// One arm: its rest shape is divided by the divisors, then turned by the angles
// (1/256 turn) so that the fourteen arms point along the axes and the diagonals.
struct ArmShape { float divisor_x, divisor_y, divisor_z, angle_x, angle_y, angle_z; };

constexpr int star_arm_count = 14;
extern const ArmShape ArmTable[star_arm_count];

} // namespace mirelo
