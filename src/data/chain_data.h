// The chain scene's texture script and the two textures it makes at start-up; the
// textures sit here, not in the scene file, so that the texture export can read them.
#pragma once

#include <cstdint>

#include "common/common.h"
#include "texture/texture_ops.h"

namespace mirelo {

extern const TextureScript BackdropTextureScript;

inline Pixel BackdropTexture[256 * 256];    // the plane behind the chain; made by chain_init
inline Pixel LinkGlowTexture[256 * 256];    // a flare the links map through their normals; made by chain_init

} // namespace mirelo
