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

constexpr std::array<std::int16_t, 49> SpikeTextureScript = {
    4001,
    light_spots, 96, 384, 32, 64, 128, 32, blend_add,   // 96 glows of random colour, small to large
    save,                                               // they drive the first bend
    clear,
    light_spots, 64, 128, 32, 255, 128, 32, blend_add,  // 64 smaller, redder glows on a clean slate
    emboss, 128,                                        // raised into relief
    mirror4, 32, 32,                                    // folded four ways so the tile wraps
    displace, 16, 64, 32, 96,                           // bent by the first glows
    save,
    displace, 32, 128, 32, 192,                         // bent again, harder
    blur, 1,
    blend_saved, blend_multiply,                        // times the once-bent copy: deep cracks
    hsv_adjust, -6, 16, 48,                             // warmer, more saturated, brighter
    blur, 1,
    mirror4, 10, 10,                                    // folded once more, nearly at the corner
    end,
};

} // namespace mirelo
