// The stone recipe many textures share (the tunnel's walls and floor, the star's
// skin, the chain's backdrop, the column, the finale's hall and figure): glows
// embossed into relief under a cloud, folded, bent twice through saved copies and
// lit back onto themselves. The bare stone (the balls' and tube's skins, the
// finale's spikes) leaves out the cloud and the unfolded copy.
// Each script is the seed, these operations, its own closing operations and end.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>

#include "texture/texture_ops.h"

namespace mirelo {

namespace stone_detail {
using namespace texture_op;
constexpr std::int16_t relief[] = {
    light_spots, 96, 384, 32, 64, 128, 32, blend_add,   // 96 glows of random colour, small to large
    save,                                               // they drive the first bend
    clear,
    light_spots, 64, 128, 32, 255, 128, 32, blend_add,  // 64 smaller, redder glows on a clean slate
    emboss, 128,                                        // raised into relief: the stones
};
constexpr std::int16_t cloud[] = {
    plasma, 150, 50, 128, blend_average,                // a cloud averaged in
};
constexpr std::int16_t bends[] = {
    mirror4, 32, 32,                                    // folded four ways so the tile wraps
    displace, 16, 64, 32, 96,                           // bent by the first glows
    save,                                               // this stage drives the next bend
    displace, 32, 128, 32, 192,                         // bent again, harder
    blur, 1,
    blend_saved, blend_multiply,                        // times the once-bent copy: deep cracks
    hsv_adjust, -6, 16, 48,                             // warmer, more saturated, brighter
};
constexpr std::int16_t unfolded_copy[] = {
    save,
    mirror4, 64, 64,
    displace, 16, 128, 96, 128,
    blend_saved, blend_add,                             // the unfolded copy added back
    blur, 1,
};

constexpr std::size_t bare_words = 1 + std::size(relief) + std::size(bends) + 1;        // seed ... end
constexpr std::size_t whole_words = bare_words + std::size(cloud) + std::size(unfolded_copy);

template <std::size_t words, std::size_t closing_words>
consteval std::array<std::int16_t, words> assemble(std::int16_t seed, bool whole_stone,
                                                   const std::int16_t (&closing)[closing_words])
{
    std::int16_t script[words] = {};
    std::size_t n = 0;
    auto append = [&](const auto& part) {
        for (std::int16_t w : part)
            script[n++] = w;
    };
    script[n++] = seed;
    append(relief);
    if (whole_stone)
        append(cloud);
    append(bends);
    if (whole_stone)
        append(unfolded_copy);
    append(closing);
    script[n++] = end;
    return texture_script(script);
}
} // namespace stone_detail

// The whole stone, then closing (its own operations, without the end word).
template <std::size_t closing_words>
consteval auto stone_script(std::int16_t seed, const std::int16_t (&closing)[closing_words])
{
    return stone_detail::assemble<stone_detail::whole_words + closing_words>(seed, true, closing);
}

// The bare stone (no cloud, no unfolded copy), then closing.
template <std::size_t closing_words>
consteval auto bare_stone_script(std::int16_t seed, const std::int16_t (&closing)[closing_words])
{
    return stone_detail::assemble<stone_detail::bare_words + closing_words>(seed, false, closing);
}

} // namespace mirelo
