// The tube scene's texture scripts and the three textures it makes at start-up; the
// textures sit here, not in the scene file, so that the texture export can read them.
#pragma once

#include <cstdint>

#include "common/common.h"
#include "texture/texture_ops.h"

namespace mirelo {

extern const TextureScript TubeTextureScript;
extern const TextureScript TubeSkyTextureScript;

inline Pixel TubeTexture[256 * 256];      // the tube's skin; made by tube_init
inline Pixel TubeSkyTexture[256 * 256];   // the sky sphere round the tube
inline Pixel TubeGlowTexture[256 * 256];  // a flare without blue: the tube's environment texture

} // namespace mirelo
