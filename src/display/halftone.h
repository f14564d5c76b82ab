// The presenter's halftone dot patterns as stored data.
#pragma once

#include <array>
#include <cstdint>

namespace mirelo {

// 16 patterns of 4 x 4 dots, 0 or 1 (white), at [row * 64 + pattern * 4 + column];
// the pattern number is luminance / 16.
extern const std::array<std::uint8_t, 256> HalftoneDots;

} // namespace mirelo
