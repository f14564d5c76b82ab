// Scene 8, the flight through a twisting tunnel of fans: its four texture scripts and
// the textures they make at start-up. The textures sit here, not in the scene file,
// so that the texture export can read them.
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

inline Pixel FanTexture[256 * 256];     // blades, hubs and ducts; the blades of the two fans use its two halves
inline Pixel FloorTexture[256 * 256];   // the wavy strip that slides in along the tunnel
inline Pixel RibTexture[256 * 256];     // the narrow rings' bands of wall
inline Pixel WallTexture[256 * 256];    // the rest of the wall

} // namespace mirelo
