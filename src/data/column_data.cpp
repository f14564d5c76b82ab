// The column scene's stone: the chain backdrop's recipe from another seed, folded
// finer and turned to a cool violet.
#include "data/column_data.h"

#include "data/texture_ops.h"

namespace mirelo {

using namespace texture_op;

const std::int16_t TwistColumnTextureScript[73] = {
    2016,
    light_spots, 96, 384, 32, 64, 128, 32, blend_add,    // 96 glows of random colour, small to large
    save,
    clear,
    light_spots, 64, 128, 32, 255, 128, 32, blend_add,   // 64 smaller ones at full red, over a clean slate
    emboss, 128,                                         // raised into relief
    plasma, 150, 50, 128, blend_average,                 // clouded over
    mirror4, 32, 32,                                     // folded four ways
    displace, 16, 64, 32, 96,                            // and warped
    save,
    displace, 32, 128, 32, 192,                          // warped harder
    blur, 1,
    blend_saved, blend_multiply,                         // darkened by the gentler warp
    hsv_adjust, -6, 16, 48,                              // hue nudged, more saturated, brighter
    save,
    mirror4, 64, 64,
    displace, 16, 128, 96, 128,
    blend_saved, blend_add,                              // the two foldings lit together
    blur, 1,
    mirror4, 20, 20,                                     // a finer fold than the backdrop's
    scale_rgb, 80, 60, 90,                               // dimmed, green most
    hsv_adjust, 8, -16, 0,                               // toward violet, paler
    end,
};

} // namespace mirelo
