// Scene 9's texture scripts and where its gears and shafts stand.
#include "data/gear_room_data.h"

#include "data/stone_recipe.h"
#include "texture/texture_ops.h"

namespace mirelo {

using namespace texture_op;

// Coarse and fine blocks of warm colour, two clouds, blurred and turned to brass,
// brightest in the middle where the gears' hubs take their texels.
constexpr auto GearTextureWords = texture_script({
    100,
    blocks, 32, 32, 255, 32, 16, blend_add,             // large orange blocks
    blocks, 128, 128, 255, 32, 16, blend_max,           // four large quarters, the brighter kept
    plasma, 100, 50, 255, blend_and,                    // a cloud masks them
    hsv_adjust, -25, 0, 0,                              // a little toward red
    plasma, 200, 50, 255, blend_average,                // a second cloud mixed in
    blur, 2,
    scale_rgb, 300, 130, 50,                            // brass
    spotlight, 128, 128, 128,
    end,
});
const TextureScript GearTextureScript = GearTextureWords;

// Two layers of light spots, embossed and clouded, folded, warped and lit by the
// saved layers; then folded once more, lit from the middle and made pale and dim.
constexpr auto RoomTextureWords = stone_script<StoneRecipe{.cracks = blend_light}>(1234, {
    spotlight, 128, 128, 128,
    hsv_adjust, 0, -75, 0,                              // nearly grey
    scale_rgb, 150, 150, 150,
});
const TextureScript RoomTextureScript = RoomTextureWords;

const GearPlacement GearTable[gear_count] = {
    {0.0f, 0.0f, 0.0f, 350.0f, 400.0f, 580.0f},
    {64.0f, 0.0f, 0.0f, 350.0f, 650.0f, 300.0f},
    {64.0f, 0.0f, 0.0f, 350.0f, 200.0f, 300.0f},
    {0.0f, 64.0f, 0.0f, 120.0f, 260.0f, 300.0f},
    {0.0f, 64.0f, 0.0f, -680.0f, 260.0f, 300.0f},
    {0.0f, 0.0f, 0.0f, -470.0f, 260.0f, -10.0f},
    {0.0f, 0.0f, 0.0f, -470.0f, 260.0f, -200.0f},
    {64.0f, 0.0f, 0.0f, -470.0f, 550.0f, -350.0f},
    {64.0f, 0.0f, 0.0f, -50.0f, 550.0f, -540.0f},
};

const std::int32_t GearRadii[gear_count] = {180, 300, 140, 70, 250, 125, 300, 130, 300};

// Gears 1 and 2, 3 and 4, 5 and 6 share the shafts 1, 3 and 5; shafts 2, 4 and 6 have
// no length and lie outside the room, behind its walls.
const ShaftPlacement ShaftTable[gear_count] = {
    {0, 0, 0, 350, 400, 770, 140},
    {64, 0, 0, 350, 340, 300, 140},
    {0, 0, 0, -1500, 260, 3000, 0},
    {0, 64, 0, -380, 260, 300, 265},
    {0, 0, 0, -1500, 260, 3000, 0},
    {0, 0, 0, -470, 260, -570, 350},
    {0, 0, 0, -1500, 260, 3000, 0},
    {64, 0, 0, -470, 550, -350, 70},
    {64, 0, 0, -50, 420, -540, 30},
};

} // namespace mirelo
