// Scene 3's texture scripts, credits text and cube.
#include "data/credits_tunnel_data.h"

#include "data/stone_recipe.h"
#include "texture/texture_ops.h"

namespace mirelo {

using namespace texture_op;

// The stone of the odd wall segments; the last fold sets the wall's pattern.
constexpr auto TunnelWallOddWords = stone_script(2196, {mirror4, 25, 25});
const TextureScript TunnelWallOddScript = TunnelWallOddWords;

// The floor: the same stone from another seed.
constexpr auto TunnelFloorWords = stone_script(-2197, {mirror4, 20, 20});
const TextureScript TunnelFloorScript = TunnelFloorWords;

// The even wall segments: the stone dimmed towards violet, hue turned, folded again.
constexpr auto TunnelWallEvenWords =
    stone_script(2016, {mirror4, 20, 20, scale_rgb, 80, 60, 90, hsv_adjust, 8, -16, 0, mirror4, 25, 25});
const TextureScript TunnelWallEvenScript = TunnelWallEvenWords;

// Warped glows, greyed and tinted orange-brown: the faces of the letter cubes.
constexpr auto CreditsCubeWords = texture_script({
    2216,
    light_spots, 64, 256, 32, 96, 192, 64, blend_add,
    mirror4, 15, 15,
    sine_warp, 32, 32, 32, 48, 64, 32,              // wavy streaks
    save,
    mirror4, 15, 15,
    sine_warp, 32, 48, 32, 32, 32, 16,              // other streaks across them
    hsv_adjust, -32, -32, 0,
    blend_saved, blend_max,                         // the two warps laid over each other
    hsv_adjust, 16, -96, 0,                         // nearly grey ...
    blur, 1,
    mirror4, 20, 20,
    scale_rgb, 120, 70, 0,                          // ... then orange, without blue
    end,
});
const TextureScript CreditsCubeScript = CreditsCubeWords;

const char CreditsText[44] = "CODE->TOVIKQUILLOPEXMUSIC->BRENDLIXTAVOROSK";
const std::int8_t CreditsWordLengths[7] = {6, 5, 9, 7, 8, 8, 0};

const std::int32_t CubeCorners[8][3] = {
    {-18, 18, 18}, {18, 18, 18}, {18, -18, 18}, {-18, -18, 18},
    {-18, 18, -18}, {18, 18, -18}, {18, -18, -18}, {-18, -18, -18},
};

const std::int32_t CubeFaces[12][3] = {
    {0, 1, 5}, {5, 4, 0}, {1, 2, 6}, {6, 5, 1}, {2, 3, 7}, {7, 6, 2},
    {3, 0, 4}, {4, 7, 3}, {2, 1, 0}, {0, 3, 2}, {4, 5, 6}, {6, 7, 4},
};

} // namespace mirelo
