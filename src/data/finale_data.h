// The finale's fixed data: its texture scripts (the textures are scene state, in
// scenes/finale.h).
#pragma once

#include <cstdint>

#include "common/common.h"
#include "texture/texture_ops.h"

namespace mirelo {

extern const TextureScript FloorGlowTextureScript;
extern const TextureScript SpikeTextureScript;
extern const TextureScript HallTextureScript;
extern const TextureScript FigureTextureScript;

inline const Pixel CentreDiscTexture[256 * 256] = {};   // never generated: the floor's centre stays black

} // namespace mirelo
