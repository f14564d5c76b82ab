// Scene 8, the flight through a twisting tunnel of fans: its four texture scripts
// (the textures are scene state, in scenes/fan_tunnel.h).
#pragma once

#include <cstdint>

#include "common/common.h"
#include "texture/texture_ops.h"

namespace mirelo {

// Run by fan_tunnel_init into FanTexture, FloorTexture, RibTexture and WallTexture
// (256 x 256), in that order.
extern const TextureScript FanTextureScript;
extern const TextureScript FloorTextureScript;
extern const TextureScript RibTextureScript;
extern const TextureScript WallTextureScript;

} // namespace mirelo
