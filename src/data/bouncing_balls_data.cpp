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

constexpr auto BoxTextureWords = texture_script({
    1248,
    light_spots, 96, 384, 32, 64, 128, 32, blend_add,
    save,
    clear,
    light_spots, 64, 128, 32, 255, 128, 32, blend_add,
    emboss, 128,
    plasma, 150, 50, 128, blend_average,                // a cloud averaged in
    mirror4, 32, 32,
    displace, 16, 64, 32, 96,
    save,
    displace, 32, 128, 32, 192,
    blur, 1,
    blend_saved, blend_light,                           // lit by the once-bent copy
    hsv_adjust, -6, 16, 48,
    save,
    mirror4, 64, 64,
    displace, 16, 128, 96, 128,
    blend_saved, blend_add,                             // the unfolded copy added back
    blur, 1,
    spotlight, 128, 128, 160,                           // brightest in the middle of each wall
    hsv_adjust, 0, -75, 0,                              // nearly grey: the balls' lights colour it
    scale_rgb, 150, 150, 150,                           // and brighter, since the tint darkens it
    end,
});
const TextureScript BoxTextureScript = BoxTextureWords;

} // namespace mirelo
