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
constexpr auto TubeSkyTextureWords = stone_script<StoneRecipe{.copy_blur = 5}>(2077, {mirror4, 16, 16});
const TextureScript TubeSkyTextureScript = TubeSkyTextureWords;

} // namespace mirelo
