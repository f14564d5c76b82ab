// The title lettering, a one-bit picture stored in the program.
#pragma once

#include <cstdint>

namespace mirelo {

constexpr int title_bitmap_width = 208, title_bitmap_height = 82;
constexpr int title_bitmap_stride = title_bitmap_width / 8;                      // 26 bytes a row
constexpr int title_bitmap_bytes = title_bitmap_stride * title_bitmap_height;    // 2132
static_assert(title_bitmap_bytes == 2132);

// Row-major, most significant bit the leftmost pixel; set bits are the lettering.
extern const std::uint8_t (&TitleBitmap)[title_bitmap_bytes];

} // namespace mirelo
