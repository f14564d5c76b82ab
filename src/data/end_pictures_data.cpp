// The texture scripts of the end of the first part, one operation per line after the seed.
#include "data/end_pictures_data.h"

#include "data/stone_recipe.h"
#include "texture/texture_ops.h"

namespace mirelo {

using namespace texture_op;

// Embossed light spots, folded four ways and warped twice, the two warps multiplied:
// a bright, veined fill that shows through the lettering.
constexpr auto TitleFillWords = texture_script({
    6458,
    light_spots, 96, 192, 32, 64, 128, 32, blend_add,   // large spots, green and red fuller than blue
    save,
    clear,
    light_spots, 72, 64, 32, 255, 128, 32, blend_add,   // smaller spots, red at full strength
    emboss, 128,
    mirror4, 32, 32,
    displace, 16, 64, 32, 96,
    save,
    displace, 128, 128, 128, 192,                       // a strong second warp of the saved picture
    blur, 1,
    blend_saved, blend_multiply,
    hsv_adjust, -8, 0, 128,                             // hue turned a little, value raised
    end,
});
const TextureScript TitleFillScript = TitleFillWords;

// The bare stone blurred once more: the picture the title lies on.
constexpr auto EndPictureWords = bare_stone_script(2499, {blur, 1});
const TextureScript EndPictureScript = EndPictureWords;

// Chosen by the seconds of the time of day at start-up (seconds AND 3), so the
// picture differs from run to run.
const std::int16_t end_picture_seeds[4] = {2257, 2922, 2499, 2985};

} // namespace mirelo
