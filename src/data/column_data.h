// The column scene's fixed data: its texture script (the texture is scene state, in
// scenes/column.h).
#pragma once

#include <cstdint>

#include "common/common.h"
#include "texture/texture_ops.h"

namespace mirelo {

extern const TextureScript TwistColumnTextureScript;

} // namespace mirelo
