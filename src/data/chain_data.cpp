// The chain scene's backdrop: spots embossed over a plasma, folded and warped twice,
// then laid over a multiplied copy of itself.
#include "data/chain_data.h"

#include "data/stone_recipe.h"
#include "texture/texture_ops.h"

namespace mirelo {

using namespace texture_op;

// The chain's backdrop: the stone from its own seed.
constexpr auto BackdropTextureWords = stone_script(2271, {mirror4, 24, 24});
const TextureScript BackdropTextureScript = BackdropTextureWords;

} // namespace mirelo
