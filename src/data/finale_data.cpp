// The finale's stone textures: three share the stone recipe, the spikes' skin
// leaves out its cloud and its last bend.
#include "data/finale_data.h"

#include "data/stone_recipe.h"
#include "data/texture_ops.h"

namespace mirelo {

using namespace texture_op;

// The floor: the stone folded tight, then pushed to a deep blue glow.
constexpr std::array<std::int16_t, 69> FloorGlowTextureScript =
    stone_script<69>(-2204, {mirror4, 20, 20, scale_rgb, 200, 40, 1000});

// The walls: the floor's stone with its own colours.
constexpr std::array<std::int16_t, 65> HallTextureScript = stone_script<65>(-2204, {mirror4, 20, 20});

// The figure: the stone from its own seed, folded tighter and dimmed a little.
constexpr std::array<std::int16_t, 69> FigureTextureScript =
    stone_script<69>(2068, {mirror4, 16, 16, scale_rgb, 120, 120, 120});

// The bare stone folded once more, nearly at the corner: the spikes' skin.
constexpr std::array<std::int16_t, 49> SpikeTextureScript = bare_stone_script<49>(4001, {blur, 1, mirror4, 10, 10});

} // namespace mirelo
