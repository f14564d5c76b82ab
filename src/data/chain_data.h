// The chain scene's fixed data: its texture script (the textures are scene state, in
// scenes/chain.h).
#pragma once

#include <cstdint>

#include "common/common.h"
#include "texture/texture_ops.h"

namespace mirelo {

extern const TextureScript BackdropTextureScript;

} // namespace mirelo
