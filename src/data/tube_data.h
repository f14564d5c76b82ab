// The tube scene's fixed data: its texture scripts (the textures are scene state, in
// scenes/tube.h).
#pragma once

#include <cstdint>

#include "common/common.h"
#include "texture/texture_ops.h"

namespace mirelo {

extern const TextureScript TubeTextureScript;
extern const TextureScript TubeSkyTextureScript;

} // namespace mirelo
