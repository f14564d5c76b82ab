// The polar plasma's fixed data: its texture script and the glow image's size (both
// images are scene state, in scenes/polar_plasma.h).
#pragma once

#include <cstdint>

#include "common/common.h"
#include "texture/texture_ops.h"

namespace mirelo {

extern const TextureScript PolarPlasmaTextureScript;

constexpr int glow_image_width = 640, glow_image_height = 400;

} // namespace mirelo
