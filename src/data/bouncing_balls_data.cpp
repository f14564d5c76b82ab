// The bouncing balls' two stones: the balls' a tight-folded, blurred relief; the
// room's the same relief under a cloud, folded twice and lit from the middle.
#include "data/bouncing_balls_data.h"

#include "data/stone_recipe.h"
#include "texture/texture_ops.h"

namespace mirelo {

using namespace texture_op;

// The bare stone softened a lot, since the shell is seen small, and folded finer.
constexpr auto BallTextureWords = bare_stone_script(2992, {blur, 7, mirror4, 20, 20});
const TextureScript BallTextureScript = BallTextureWords;

// The stone with lit cracks, lit from the middle of each wall and made nearly grey
// and brighter, so that the balls' lights colour it.
constexpr auto BoxTextureWords = stone_script<StoneRecipe{.cracks = blend_light}>(1248, {
    spotlight, 128, 128, 160,
    hsv_adjust, 0, -75, 0,                              // nearly grey
    scale_rgb, 150, 150, 150,
});
const TextureScript BoxTextureScript = BoxTextureWords;

} // namespace mirelo
