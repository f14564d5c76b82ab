// Scene 3's texture scripts, credits text and cube.
#include "data/credits_tunnel_data.h"

#include "data/texture_ops.h"

namespace mirelo {

using namespace texture_op;

// Embossed glows over a cloud, folded and twice displaced: the stony walls of the odd
// segments. The floor and the even segments follow the same recipe with other seeds.
const std::int16_t TunnelWallOddScript[65] = {
    2196,
    light_spots, 96, 384, 32, 64, 128, 32, blend_add,   // 96 large glows
    save,                                               // they drive the first bend
    clear,
    light_spots, 64, 128, 32, 255, 128, 32, blend_add,  // 64 smaller, redder glows
    emboss, 128,                                        // turned into relief: the stones
    plasma, 150, 50, 128, blend_average,                // a cloud averaged in
    mirror4, 32, 32,                                    // folded four ways so the tile wraps
    displace, 16, 64, 32, 96,                           // bent by the first glows
    save,                                               // this stage drives the next bend
    displace, 32, 128, 32, 192,                         // bent again by itself
    blur, 1,
    blend_saved, blend_multiply,                        // times the once-bent copy: deep cracks
    hsv_adjust, -6, 16, 48,                             // warmer, more saturated, brighter
    save,
    mirror4, 64, 64,
    displace, 16, 128, 96, 128,
    blend_saved, blend_add,                             // the unfolded copy added back
    blur, 1,
    mirror4, 25, 25,                                    // the last fold sets the wall's pattern
    end,
};

// The floor: the wall recipe with another seed and a finer last fold.
const std::int16_t TunnelFloorScript[65] = {
    -2197,
    light_spots, 96, 384, 32, 64, 128, 32, blend_add,   // 96 large glows
    save,                                               // they drive the first bend
    clear,
    light_spots, 64, 128, 32, 255, 128, 32, blend_add,  // 64 smaller, redder glows
    emboss, 128,                                        // turned into relief: the stones
    plasma, 150, 50, 128, blend_average,                // a cloud averaged in
    mirror4, 32, 32,                                    // folded four ways so the tile wraps
    displace, 16, 64, 32, 96,                           // bent by the first glows
    save,                                               // this stage drives the next bend
    displace, 32, 128, 32, 192,                         // bent again by itself
    blur, 1,
    blend_saved, blend_multiply,                        // times the once-bent copy: deep cracks
    hsv_adjust, -6, 16, 48,                             // warmer, more saturated, brighter
    save,
    mirror4, 64, 64,
    displace, 16, 128, 96, 128,
    blend_saved, blend_add,                             // the unfolded copy added back
    blur, 1,
    mirror4, 20, 20,                                    // a finer fold than the walls
    end,
};

// The even wall segments: the floor recipe, darkened and shifted towards blue.
const std::int16_t TunnelWallEvenScript[76] = {
    2016,
    light_spots, 96, 384, 32, 64, 128, 32, blend_add,   // 96 large glows
    save,                                               // they drive the first bend
    clear,
    light_spots, 64, 128, 32, 255, 128, 32, blend_add,  // 64 smaller, redder glows
    emboss, 128,                                        // turned into relief: the stones
    plasma, 150, 50, 128, blend_average,                // a cloud averaged in
    mirror4, 32, 32,                                    // folded four ways so the tile wraps
    displace, 16, 64, 32, 96,                           // bent by the first glows
    save,                                               // this stage drives the next bend
    displace, 32, 128, 32, 192,                         // bent again by itself
    blur, 1,
    blend_saved, blend_multiply,                        // times the once-bent copy: deep cracks
    hsv_adjust, -6, 16, 48,                             // warmer, more saturated, brighter
    save,
    mirror4, 64, 64,
    displace, 16, 128, 96, 128,
    blend_saved, blend_add,                             // the unfolded copy added back
    blur, 1,
    mirror4, 20, 20,
    scale_rgb, 80, 60, 90,                              // darker and bluer than the odd segments
    hsv_adjust, 8, -16, 0,
    mirror4, 25, 25,
    end,
};

// Warped glows, greyed and tinted orange-brown: the faces of the letter cubes.
const std::int16_t CreditsCubeScript[50] = {
    2216,
    light_spots, 64, 256, 32, 96, 192, 64, blend_add,
    mirror4, 15, 15,
    sine_warp, 32, 32, 32, 48, 64, 32,              // wavy streaks
    save,
    mirror4, 15, 15,
    sine_warp, 32, 48, 32, 32, 32, 16,              // other streaks across them
    hsv_adjust, -32, -32, 0,
    blend_saved, blend_max,                         // the two warps laid over each other
    hsv_adjust, 16, -96, 0,                         // nearly grey ...
    blur, 1,
    mirror4, 20, 20,
    scale_rgb, 120, 70, 0,                          // ... then orange, without blue
    end,
};

const char CreditsText[44] = "CODE->TOVIKQUILLOPEXMUSIC->BRENDLIXTAVOROSK";
const std::int8_t CreditsWordLengths[7] = {6, 5, 9, 7, 8, 8, 0};

const std::int32_t CubeCorners[8][3] = {
    {-18, 18, 18}, {18, 18, 18}, {18, -18, 18}, {-18, -18, 18},
    {-18, 18, -18}, {18, 18, -18}, {18, -18, -18}, {-18, -18, -18},
};

const std::int32_t CubeFaces[12][3] = {
    {0, 1, 5}, {5, 4, 0}, {1, 2, 6}, {6, 5, 1}, {2, 3, 7}, {7, 6, 2},
    {3, 0, 4}, {4, 7, 3}, {2, 1, 0}, {0, 3, 2}, {4, 5, 6}, {6, 7, 4},
};

} // namespace mirelo
