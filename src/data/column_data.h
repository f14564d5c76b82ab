// The column scene's texture script and the texture it makes at start-up; the
// texture sits here, not in the scene file, so that the texture export can read it.
#pragma once

#include <cstdint>

#include "common/common.h"
#include "texture/texture_ops.h"

namespace mirelo {

extern const TextureScript TwistColumnTextureScript;

inline Pixel TwistColumnTexture[256 * 256];  // wrapped round the column; made by column_init

} // namespace mirelo
