// The words of a texture script: the opcodes and the blend modes, so that scripts
// read as one named operation per line. Word 0 of a script is its seed.
#pragma once

#include <cstdint>

namespace mirelo {

// Script files say `using namespace texture_op;` and so must not include
// texture/texture.h, whose operations share these names (the compiler would say so).
namespace texture_op {
enum : std::int16_t {
    end = 0,            // ends the script
    plasma = 1,         // seed, roughness, max, mode
    light_spots = 2,    // count, size_range, size_min, red_floor, green_floor, blue_floor, mode
    blur = 3,           // passes
    mirror4 = 4,        // x0, y0
    blocks = 5,         // block_w, block_h, red_max, green_max, blue_max, mode
    random_walks = 6,   // count, steps_max, spread, blue_shift, green_shift, red_shift, mode
    scale_rgb = 7,      // red_pct, green_pct, blue_pct
    invert = 8,         // -
    sine_warp = 9,      // a1, f1, a2, f2, a3, a4
    spotlight = 10,     // cx, cy, radius
    clear = 11,         // -
    save = 12,          // -
    blend_saved = 13,   // mode
    emboss = 14,        // bias
    displace = 15,      // amp_x, period_x, amp_y, period_y
    hsv_adjust = 16,    // hue, saturation, value
};
} // namespace texture_op

// How blend_texture combines a source byte s into a destination byte d.
enum BlendMode : std::uint8_t {
    blend_average = 0,      // (s + d) >> 1
    blend_add = 1,          // min(s + d, 255)
    blend_subtract = 2,     // max(s - d, 0): source minus destination
    blend_xor = 3,
    blend_and = 4,
    blend_or = 5,
    blend_multiply = 6,     // (s * d) >> 8
    blend_light = 7,        // BlendTable[s * 256 + d]: the source is the light level
    blend_max = 8,
    blend_min = 9,
    blend_copy = 10,        // and every other value: s
};

} // namespace mirelo
