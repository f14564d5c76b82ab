// The polar plasma's texture script and the two images it makes at start-up; they
// sit here, not in the scene file, so that the texture export can read them.
#pragma once

#include <cstdint>

#include "common/common.h"
#include "texture/texture_ops.h"

namespace mirelo {

extern const TextureScript PolarPlasmaTextureScript;

constexpr int glow_image_width = 640, glow_image_height = 400;

inline Pixel PolarPlasmaTexture[256 * 256];     // row = direction, column = distance; made by polar_plasma_init
// A blue-green glow at twice the screen's size, rows contiguous: the light the
// plasma is seen under; made by polar_plasma_init.
inline Pixel GlowImage[glow_image_width * glow_image_height];

} // namespace mirelo
