// Fixed data of scene 3, the credits in block letters in a tunnel: its texture
// scripts, the credits text and the cube that stands for one lit font pixel.
#pragma once

#include <cstdint>

#include "texture/texture_ops.h"

namespace mirelo {

// Run by credits_tunnel_init into TunnelWallOddTexture, TunnelFloorTexture,
// TunnelWallEvenTexture and CreditsCubeTexture (256 x 256), in that order.
extern const TextureScript TunnelWallOddScript;
extern const TextureScript TunnelFloorScript;
extern const TextureScript TunnelWallEvenScript;
extern const TextureScript CreditsCubeScript;

// The words stand one after another in the text; the length table says where each
// ends and its 0 ends the credits.
extern const char CreditsText[44];
extern const std::int8_t CreditsWordLengths[7];

// One lit font pixel: a cube of half-size 18, corners numbered as the faces use them.
extern const std::int32_t CubeCorners[8][3];
extern const std::int32_t CubeFaces[12][3];

} // namespace mirelo
