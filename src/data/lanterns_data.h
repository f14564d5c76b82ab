// Scene 7's fixed data: its texture scripts (the textures are scene state, in
// scenes/lanterns.h).
#pragma once

#include <cstdint>

#include "common/common.h"
#include "texture/texture_ops.h"

namespace mirelo {

extern const TextureScript LanternTextureScript;
extern const TextureScript LanternFloorTextureScript;
extern const TextureScript LanternSphereTextureScript;

} // namespace mirelo
