// Scene 8's texture scripts: warped glows for the fans and the floor, embossed stone
// for the tunnel wall and its ribs.
#include "data/fan_tunnel_data.h"

#include <cstddef>

#include "data/stone_recipe.h"
#include "texture/texture_ops.h"

namespace mirelo {

using namespace texture_op;

// Warped glows greyed to a dull sheen, lit from the middle and tinted a dark bronze.
constexpr auto FanTextureWords = texture_script({
    2158,
    light_spots, 64, 256, 32, 96, 192, 64, blend_add,
    mirror4, 15, 15,
    sine_warp, 32, 32, 32, 48, 64, 32,              // wavy streaks
    save,
    mirror4, 15, 15,
    sine_warp, 32, 48, 32, 32, 32, 16,              // other streaks across them
    hsv_adjust, -32, -32, 0,
    blend_saved, blend_max,                         // the two warps laid over each other
    hsv_adjust, 16, -96, 0,                         // nearly grey
    blur, 1,
    spotlight, 128, 128, 115,
    scale_rgb, 65, 55, 45,                          // bronze ...
    scale_rgb, 200, 200, 200,                       // ... and brighter again
    end,
});
const TextureScript FanTextureScript = FanTextureWords;

// The fans' sheen under a wider light, turned blue: the floor strip.
constexpr auto FloorTextureWords = texture_script({
    2158,
    light_spots, 64, 256, 32, 96, 192, 64, blend_add,
    mirror4, 15, 15,
    sine_warp, 32, 32, 32, 48, 64, 32,
    save,
    mirror4, 15, 15,
    sine_warp, 32, 48, 32, 32, 32, 16,
    hsv_adjust, -32, -32, 0,
    blend_saved, blend_max,
    hsv_adjust, 16, -96, 0,
    blur, 1,
    spotlight, 128, 128, 130,
    scale_rgb, 100, 100, 300,                       // blue, saturating
    end,
});
const TextureScript FloorTextureScript = FloorTextureWords;

// Glows embossed into stone under a cloud, bent twice through saved copies; the last
// fold sets the pattern of the ribs.
constexpr auto RibTextureWords =
    stone_script<StoneRecipe{.copy = StoneRecipe::unfolded_copy}>(21206, {mirror4, 14, 11});
const TextureScript RibTextureScript = RibTextureWords;

// The same stone from another seed, folded square: the wall between the ribs.
constexpr auto WallTextureWords =
    stone_script<StoneRecipe{.copy = StoneRecipe::unfolded_copy}>(2196, {mirror4, 11, 11});
const TextureScript WallTextureScript = WallTextureWords;

} // namespace mirelo
