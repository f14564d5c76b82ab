// The 8 x 8 font of the block-letter credits: one glyph for each character code
// 32 .. 129, eight rows from the top, the most significant bit the leftmost pixel.
#pragma once

#include <cstdint>

namespace mirelo {

constexpr int font_first_code = 32, font_glyph_count = 98;

struct FontGlyphs {
    std::uint8_t rows[font_glyph_count][8];     // [code - font_first_code][row]
};

extern const FontGlyphs Font8x8;

// The glyph of a character; codes outside 32 .. 129 draw as the blank glyph.
inline const std::uint8_t* font_glyph(int code)
{
    if (code < font_first_code || code >= font_first_code + font_glyph_count)
        code = font_first_code;
    return Font8x8.rows[code - font_first_code];
}

} // namespace mirelo
