// The words of a texture script: the opcodes, how many operands each takes and the
// blend modes, so that scripts read as one named operation per line, and the check
// that makes a malformed script a compile error. Word 0 of a script is its seed.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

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
constexpr int count = 17;   // opcodes 0 .. count - 1; the interpreter ends a script at any other word
} // namespace texture_op

// The words after each opcode, by opcode: the interpreter steps by these and the
// compile-time check walks scripts with them, so the two cannot disagree.
constexpr std::array<std::int8_t, texture_op::count> texture_op_operands = {
    0, 4, 7, 1, 2, 6, 7, 3, 0, 6, 3, 0, 0, 1, 1, 4, 3,
};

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

// A finished script as the interpreter takes it: the seed, the operations, the end
// opcode as its last word. Scripts are defined through texture_script (or a recipe
// built on it) so that its length is the words written and nothing else.
using TextureScript = std::span<const std::int16_t>;

// The index of the first word that breaks the form (an unknown opcode, operands running
// past the end, words after the end opcode, no end opcode), or -1 for a well-formed script.
constexpr long malformed_word(const std::int16_t* words, std::size_t count)
{
    std::size_t at = 1;
    while (at < count) {
        const int opcode = words[at];
        if (opcode < 0 || opcode >= texture_op::count)
            return long(at);
        if (opcode == texture_op::end)
            return at + 1 == count ? -1 : long(at + 1);
        if (at + 1 + std::size_t(texture_op_operands[std::size_t(opcode)]) >= count)
            return long(at);
        at += 1 + std::size_t(texture_op_operands[std::size_t(opcode)]);
    }
    return long(count);
}

// The words as a checked script, its length the count written; a malformed script
// stops the compile at the throw below.
template <std::size_t words>
consteval std::array<std::int16_t, words> texture_script(const std::int16_t (&script)[words])
{
    std::array<std::int16_t, words> checked{};
    for (std::size_t i = 0; i < words; ++i)
        checked[i] = script[i];
    if (malformed_word(checked.data(), words) >= 0)
        throw "texture_script: malformed (unknown opcode, missing operands, or words after the end)";
    return checked;
}

} // namespace mirelo
