// The blob sea's four scripted textures: rippled blue water, warped barrel bark, a
// cracked glassy core and a soft warped shell.
#include "data/blob_sea_data.h"

#include "data/stone_recipe.h"
#include "texture/texture_ops.h"

namespace mirelo {

using namespace texture_op;

// Blue glows under a cloud, saturated, swept by a long slow displacement and
// embossed: wave crests that tile.
constexpr auto SeaTextureWords = texture_script({
    3007,
    light_spots, 64, 128, 32, 64, 192, 255, blend_add,  // blue and cyan glows
    plasma, 64, 80, 255, blend_add,                     // a cloud added over them
    save,
    hsv_adjust, 0, 128, 64,                             // much more saturated, brighter
    blend_saved, blend_max,                             // the brighter of the two
    displace, 128, 512, 128, 512,                       // long slow swells
    blur, 5,
    blend_saved, blend_average,                         // half the unswept copy back
    emboss, 128,                                        // crests in relief
    blur, 2,
    mirror4, 20, 20,                                    // folded so the planes tile
    end,
});
const TextureScript SeaTextureScript = SeaTextureWords;

// Red-brown glows wound twice through sine warps and folded: bark with a lit middle.
constexpr auto ColumnTextureWords = texture_script({
    2189,
    light_spots, 64, 128, 32, 255, 192, 128, blend_add,  // warm glows
    sine_warp, 64, 48, 32, 48, 64, 32,                   // wound into bands
    save,
    sine_warp, 16, 32, 16, 32, 32, 16,                   // a finer winding
    blend_saved, blend_max,
    displace, 64, 32, 64, 32,
    blur, 5,
    mirror4, 20, 20,
    spotlight, 128, 128, 160,                            // lit from the middle
    end,
});
const TextureScript ColumnTextureScript = ColumnTextureWords;

// The stone's relief without its last fold, bent once more and folded small: a
// cracked, glassy skin for the glow to shine through.
constexpr auto BlobTextureWords =
    stone_script<StoneRecipe{.copy = StoneRecipe::unfolded_copy}>(2196, {mirror4, 11, 11});
const TextureScript BlobTextureScript = BlobTextureWords;

// Glows folded and warped twice, greyed and darkened: a faint skin, since the shells
// are added over everything behind them.
constexpr auto ShellTextureWords = texture_script({
    2165,
    light_spots, 48, 256, 32, 96, 192, 64, blend_add,   // green glows
    mirror4, 15, 15,
    sine_warp, 32, 32, 32, 48, 64, 32,
    save,
    mirror4, 15, 15,
    sine_warp, 32, 48, 32, 32, 32, 16,
    hsv_adjust, -32, -32, 0,                            // toward blue, paler
    blend_saved, blend_max,
    hsv_adjust, 16, -96, 0,                             // nearly grey
    blur, 1,
    spotlight, 128, 128, 160,
    end,
});
const TextureScript ShellTextureScript = ShellTextureWords;

} // namespace mirelo
