// The bouncing balls' two stones: the balls' a tight-folded, blurred relief; the
// room's the same relief under a cloud, folded twice and lit from the middle.
#include "data/bouncing_balls_data.h"

#include "data/texture_ops.h"

namespace mirelo {

using namespace texture_op;

const std::int16_t BallTextureScript[49] = {
    2992,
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
    blur, 7,                                            // softened a lot: the shell is seen small
    mirror4, 20, 20,                                    // folded again, finer
    end,
};

const std::int16_t BoxTextureScript[74] = {
    1248,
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
    blend_saved, blend_light,                           // lit by the once-bent copy
    hsv_adjust, -6, 16, 48,
    save,
    mirror4, 64, 64,
    displace, 16, 128, 96, 128,
    blend_saved, blend_add,                             // the unfolded copy added back
    blur, 1,
    spotlight, 128, 128, 160,                           // brightest in the middle of each wall
    hsv_adjust, 0, -75, 0,                              // nearly grey: the balls' lights colour it
    scale_rgb, 150, 150, 150,                           // and brighter, since the tint darkens it
    end,
};

} // namespace mirelo
