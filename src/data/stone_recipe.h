// The stone recipe many textures share (the tunnel's walls and floor, the star's
// skin, the chain's backdrop, the column, the finale's hall and figure): glows
// embossed into relief under a cloud, folded, bent twice through saved copies and
// lit back onto themselves. Its variants (StoneRecipe) leave out the cloud or the
// added-back copy, fold that copy or not, blur it wider, or light the cracks
// instead of multiplying them: the room, the box, the blobs, the fans' ribs and
// walls, the tube's sky and the end picture. The bare stone (the balls' and tube's
// skins, the finale's spikes) has neither cloud nor copy.
// Each script is the seed, these operations, its own closing operations and end.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>

#include "texture/texture_ops.h"

namespace mirelo {

struct StoneRecipe {
    enum Copy { no_copy, folded_copy, unfolded_copy };
    bool cloud = true;                          // a plasma averaged in after the relief
    std::int16_t cracks = blend_multiply;       // how the twice-bent stone meets the once-bent copy
    Copy copy = folded_copy;                    // the copy added back at the end, folded at 64 or not
    std::int16_t copy_blur = 1;                 // the blur passes after it
};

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
constexpr std::int16_t bends_before_cracks[] = {
    mirror4, 32, 32,                                    // folded four ways so the tile wraps
    displace, 16, 64, 32, 96,                           // bent by the first glows
    save,                                               // this stage drives the next bend
    displace, 32, 128, 32, 192,                         // bent again, harder
    blur, 1,
    blend_saved,                                        // then the cracks' mode: deep cracks or lit ones
};
constexpr std::int16_t bends_after_cracks[] = {
    hsv_adjust, -6, 16, 48,                             // warmer, more saturated, brighter
};
constexpr std::int16_t copy_fold[] = {
    mirror4, 64, 64,
};
constexpr std::int16_t copy_bend[] = {
    displace, 16, 128, 96, 128,
    blend_saved, blend_add,                             // the copy added back
    blur,                                               // then the copy's blur passes
};

constexpr std::size_t recipe_words(StoneRecipe recipe)
{
    std::size_t n = 1 + std::size(relief) + std::size(bends_before_cracks) + 1 + std::size(bends_after_cracks) + 1;
    if (recipe.cloud)
        n += std::size(cloud);
    if (recipe.copy != StoneRecipe::no_copy)
        n += 1 + std::size(copy_bend) + 1;
    if (recipe.copy == StoneRecipe::folded_copy)
        n += std::size(copy_fold);
    return n;
}

template <StoneRecipe recipe, std::size_t closing_words>
consteval std::array<std::int16_t, recipe_words(recipe) + closing_words>
assemble(std::int16_t seed, const std::int16_t (&closing)[closing_words])
{
    std::int16_t script[recipe_words(recipe) + closing_words] = {};
    std::size_t n = 0;
    auto append = [&](const auto& part) {
        for (std::int16_t w : part)
            script[n++] = w;
    };
    script[n++] = seed;
    append(relief);
    if (recipe.cloud)
        append(cloud);
    append(bends_before_cracks);
    script[n++] = recipe.cracks;
    append(bends_after_cracks);
    if (recipe.copy != StoneRecipe::no_copy) {
        script[n++] = save;
        if (recipe.copy == StoneRecipe::folded_copy)
            append(copy_fold);
        append(copy_bend);
        script[n++] = recipe.copy_blur;
    }
    append(closing);
    script[n++] = end;
    return texture_script(script);
}
} // namespace stone_detail

// The stone as recipe says (the whole stone by default), then closing (its own
// operations, without the end word).
template <StoneRecipe recipe = StoneRecipe{}, std::size_t closing_words>
consteval auto stone_script(std::int16_t seed, const std::int16_t (&closing)[closing_words])
{
    return stone_detail::assemble<recipe>(seed, closing);
}

// The bare stone (no cloud, no copy), then closing.
template <std::size_t closing_words>
consteval auto bare_stone_script(std::int16_t seed, const std::int16_t (&closing)[closing_words])
{
    return stone_detail::assemble<StoneRecipe{.cloud = false, .copy = StoneRecipe::no_copy}>(seed, closing);
}

} // namespace mirelo
