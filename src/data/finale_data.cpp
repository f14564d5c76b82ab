// The finale's stone textures: three share the stone recipe, the spikes' skin
// leaves out its cloud and its last bend.
#include "data/finale_data.h"

#include "data/stone_recipe.h"
#include "texture/texture_ops.h"

namespace mirelo {

using namespace texture_op;

// The floor: the stone folded tight, then pushed to a deep blue glow.
constexpr auto FloorGlowTextureWords = stone_script(-2204, {mirror4, 20, 20, scale_rgb, 200, 40, 1000});
const TextureScript FloorGlowTextureScript = FloorGlowTextureWords;

// The walls: the floor's stone with its own colours.
constexpr auto HallTextureWords = stone_script(-2204, {mirror4, 20, 20});
const TextureScript HallTextureScript = HallTextureWords;

// The figure: the stone from its own seed, folded tighter and dimmed a little.
constexpr auto FigureTextureWords = stone_script(2068, {mirror4, 16, 16, scale_rgb, 120, 120, 120});
const TextureScript FigureTextureScript = FigureTextureWords;

// The bare stone folded once more, nearly at the corner: the spikes' skin.
constexpr auto SpikeTextureWords = bare_stone_script(4001, {blur, 1, mirror4, 10, 10});
const TextureScript SpikeTextureScript = SpikeTextureWords;

} // namespace mirelo
