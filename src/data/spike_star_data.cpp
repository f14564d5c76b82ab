// Scene 4's texture scripts and arm table.
#include "data/spike_star_data.h"

#include "data/texture_ops.h"

namespace mirelo {

using namespace texture_op;

// The tunnel's stone recipe with a fine last fold: the arms' skin.
const std::int16_t StarScript[65] = {
    2196,
    light_spots, 96, 384, 32, 64, 128, 32, blend_add,   // 96 large glows
    save,                                               // they drive the first bend
    clear,
    light_spots, 64, 128, 32, 255, 128, 32, blend_add,  // 64 smaller, redder glows
    emboss, 128,                                        // turned into relief
    plasma, 150, 50, 128, blend_average,                // a cloud averaged in
    mirror4, 32, 32,                                    // folded four ways so the tile wraps
    displace, 16, 64, 32, 96,                           // bent by the first glows
    save,                                               // this stage drives the next bend
    displace, 32, 128, 32, 192,                         // bent again by itself
    blur, 1,
    blend_saved, blend_multiply,                        // times the once-bent stage: deep cracks
    hsv_adjust, -6, 16, 48,                             // warmer, more saturated, brighter
    save,
    mirror4, 64, 64,
    displace, 16, 128, 96, 128,
    blend_saved, blend_add,                             // the unfolded copy added back
    blur, 1,
    mirror4, 20, 20,
    end,
};

// Two brownish clouds combined by maximum, blurred, folded and darkened: the sky
// sphere around the star.
const std::int16_t SkyScript[33] = {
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
};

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
