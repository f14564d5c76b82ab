// The texture scripts of the picture that ends the first part and of the title's fill.
#pragma once

#include <cstdint>

#include "texture/texture_ops.h"

namespace mirelo {

extern const TextureScript TitleFillScript;     // 208 x 82: the texture inside the lettering
// 320 x 200: the picture behind the title. Its seed is one of end_picture_seeds,
// chosen at start-up (build_end_pictures runs a copy); the stored one is the third.
extern const TextureScript EndPictureScript;
extern const std::int16_t end_picture_seeds[4];

} // namespace mirelo
