// Scene 7's texture scripts: the lanterns' walls, the floor and the sphere.
#include "data/lanterns_data.h"

#include "texture/texture_ops.h"

namespace mirelo {

using namespace texture_op;

// A cloud blurred soft, folded four ways and brightened: grey, faintly mottled walls
// with a cross of lighter smoke, dark enough for the lights in the windows to stand out.
constexpr auto LanternTextureWords = texture_script({
    110,
    plasma, 200, 32, 255, blend_add,
    blur, 5,
    mirror4, 5, 5,
    scale_rgb, 130, 130, 130,
    end,
});
const TextureScript LanternTextureScript = LanternTextureWords;

// Coarse blocks smeared by a long blur, shifted in hue and paled, multiplied by a
// cloud, turned olive and orange and lit by a spot in the middle: a dim, blotchy
// floor, brightest under the sphere and black toward its rim.
constexpr auto LanternFloorTextureWords = texture_script({
    126,
    blocks, 32, 32, 255, 192, 50, blend_add,
    blur, 10,
    hsv_adjust, -32, -64, 0,
    plasma, 100, 20, 128, blend_multiply,
    blur, 1,
    scale_rgb, 500, 200, 50,
    spotlight, 128, 128, 112,
    end,
});
const TextureScript LanternFloorTextureScript = LanternFloorTextureWords;

// Small and large blocks, the larger by maximum, masked by a cloud, turned in hue,
// averaged with a second cloud, blurred, warmed and spotlit: an orange skin with
// dark, blocky patches, under the sphere's glow.
constexpr auto LanternSphereTextureWords = texture_script({
    1000,
    blocks, 32, 32, 255, 32, 16, blend_add,
    blocks, 128, 128, 255, 32, 16, blend_max,
    plasma, 100, 50, 255, blend_and,
    hsv_adjust, -25, 0, 0,
    plasma, 200, 50, 255, blend_average,
    blur, 2,
    scale_rgb, 300, 130, 50,
    spotlight, 128, 128, 128,
    end,
});
const TextureScript LanternSphereTextureScript = LanternSphereTextureWords;

} // namespace mirelo
