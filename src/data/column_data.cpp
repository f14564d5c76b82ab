// The column scene's stone: the chain backdrop's recipe from another seed, folded
// finer and turned to a cool violet.
#include "data/column_data.h"

#include "data/stone_recipe.h"
#include "texture/texture_ops.h"

namespace mirelo {

using namespace texture_op;

// The column: the even wall's violet stone without its second fold.
constexpr auto TwistColumnTextureWords =
    stone_script(2016, {mirror4, 20, 20, scale_rgb, 80, 60, 90, hsv_adjust, 8, -16, 0});
const TextureScript TwistColumnTextureScript = TwistColumnTextureWords;

} // namespace mirelo
