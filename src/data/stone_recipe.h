// The stone recipe five textures share (the tunnel's walls and floor, the star's
// skin, the chain's backdrop, the column): glows embossed into relief under a
// cloud, folded, bent twice through saved copies and lit back onto themselves.
// Each script is the seed, these operations, its own closing operations and end.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "data/texture_ops.h"

namespace mirelo {

namespace stone_detail {
using namespace texture_op;
constexpr std::int16_t steps[] = {
    light_spots, 96, 384, 32, 64, 128, 32, blend_add,   // 96 glows of random colour, small to large
    save,                                               // they drive the first bend
    clear,
    light_spots, 64, 128, 32, 255, 128, 32, blend_add,  // 64 smaller, redder glows on a clean slate
    emboss, 128,                                        // raised into relief: the stones
    plasma, 150, 50, 128, blend_average,                // a cloud averaged in
    mirror4, 32, 32,                                    // folded four ways so the tile wraps
    displace, 16, 64, 32, 96,                           // bent by the first glows
    save,                                               // this stage drives the next bend
    displace, 32, 128, 32, 192,                         // bent again, harder
    blur, 1,
    blend_saved, blend_multiply,                        // times the once-bent copy: deep cracks
    hsv_adjust, -6, 16, 48,                             // warmer, more saturated, brighter
    save,
    mirror4, 64, 64,
    displace, 16, 128, 96, 128,
    blend_saved, blend_add,                             // the unfolded copy added back
    blur, 1,
};
} // namespace stone_detail

// words: the whole script's length, checked at compile time against what it holds.
template <std::size_t words>
constexpr std::array<std::int16_t, words> stone_script(std::int16_t seed, std::initializer_list<std::int16_t> closing)
{
    std::array<std::int16_t, words> script{};
    std::size_t n = 0;
    script[n++] = seed;
    for (std::int16_t w : stone_detail::steps)
        script[n++] = w;
    for (std::int16_t w : closing)
        script[n++] = w;
    script[n++] = texture_op::end;
    if (n != words)
        throw "stone_script: the word count does not match the script";   // stops the compile
    return script;
}

} // namespace mirelo
