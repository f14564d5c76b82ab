// The tube scene's two scripted textures: the stone's relief, folded and softened
// for the tube, and unfolded and bent once more for the sky.
#include "data/tube_data.h"

#include "data/stone_recipe.h"
#include "texture/texture_ops.h"

namespace mirelo {

using namespace texture_op;

// The stone's first half, blurred and folded: a soft cracked skin that tiles.
constexpr auto TubeTextureWords = bare_stone_script(4001, {blur, 3, mirror4, 20, 20});
const TextureScript TubeTextureScript = TubeTextureWords;

// The whole stone under a cloud, its added-back copy blurred wide and folded small.
constexpr auto TubeSkyTextureWords = texture_script({
    2077,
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
    blend_saved, blend_multiply,
    hsv_adjust, -6, 16, 48,
    save,
    mirror4, 64, 64,
    displace, 16, 128, 96, 128,
    blend_saved, blend_add,                             // the unfolded copy added back
    blur, 5,
    mirror4, 16, 16,
    end,
});
const TextureScript TubeSkyTextureScript = TubeSkyTextureWords;

} // namespace mirelo
