// Fixed data of scene 4, the waving spike star: its texture scripts and the
// orientation of each of its fourteen arms.
#pragma once

#include <array>
#include <cstdint>

namespace mirelo {

extern const std::array<std::int16_t, 65> StarScript;     // into StarTexture, 256 x 256
extern const std::int16_t SkyScript[33];      // into SkyTexture, 256 x 256

// One arm: its rest shape is divided by the divisors, then turned by the angles
// (1/256 turn) so that the fourteen arms point along the axes and the diagonals.
struct ArmShape { float divisor_x, divisor_y, divisor_z, angle_x, angle_y, angle_z; };

constexpr int star_arm_count = 14;
extern const ArmShape ArmTable[star_arm_count];

} // namespace mirelo
