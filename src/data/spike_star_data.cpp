// Scene 4's texture scripts and arm table.
#include "data/spike_star_data.h"

#include "data/stone_recipe.h"
#include "texture/texture_ops.h"

namespace mirelo {

using namespace texture_op;

// The tunnel's stone with a fine last fold: the arms' skin.
constexpr auto StarWords = stone_script(2196, {mirror4, 20, 20});
const TextureScript StarScript = StarWords;

// Two brownish clouds combined by maximum, blurred, folded and darkened: the sky
// sphere around the star.
constexpr auto SkyWords = texture_script({
    100,
    plasma, 64, 64, 255, blend_add,
    scale_rgb, 86, 131, 41,                             // olive brown
    save,
    clear,
    plasma, 48, 48, 255, blend_add,                     // a second, rougher cloud
    scale_rgb, 86, 131, 41,
    blend_saved, blend_max,                             // the brighter of the two
    blur, 1,
    mirror4, 16, 24,
    scale_rgb, 45, 25, 0,                               // dark and warm, without blue
    end,
});
const TextureScript SkyScript = SkyWords;

// Divisors 3 throughout; angle_y is never used.
const ArmShape ArmTable[star_arm_count] = {
    {3.0f, 3.0f, 3.0f, 0.0f, 0.0f, 0.0f},
    {3.0f, 3.0f, 3.0f, 128.0f, 0.0f, 0.0f},
    {3.0f, 3.0f, 3.0f, 64.0f, 0.0f, 0.0f},
    {3.0f, 3.0f, 3.0f, -64.0f, 0.0f, 0.0f},
    {3.0f, 3.0f, 3.0f, 0.0f, 0.0f, 64.0f},
    {3.0f, 3.0f, 3.0f, 0.0f, 0.0f, -64.0f},
    {3.0f, 3.0f, 3.0f, 32.0f, 0.0f, 32.0f},
    {3.0f, 3.0f, 3.0f, 32.0f, 0.0f, -32.0f},
    {3.0f, 3.0f, 3.0f, -32.0f, 0.0f, 32.0f},
    {3.0f, 3.0f, 3.0f, -32.0f, 0.0f, -32.0f},
    {3.0f, 3.0f, 3.0f, 96.0f, 0.0f, 32.0f},
    {3.0f, 3.0f, 3.0f, 96.0f, 0.0f, -32.0f},
    {3.0f, 3.0f, 3.0f, -96.0f, 0.0f, 32.0f},
    {3.0f, 3.0f, 3.0f, -96.0f, 0.0f, -32.0f},
};

} // namespace mirelo
