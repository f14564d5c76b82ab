// The finale's texture scripts and the textures it makes at start-up; the textures
// sit here, not in the scene file, so that the texture export can read them.
#pragma once

#include <cstdint>

#include "common/common.h"
#include "texture/texture_ops.h"

namespace mirelo {

extern const TextureScript FloorGlowTextureScript;
extern const TextureScript SpikeTextureScript;
extern const TextureScript HallTextureScript;
extern const TextureScript FigureTextureScript;

inline Pixel FloorGlowTexture[256 * 256];   // the outer floor, added over what lies below it; made by finale_init
inline Pixel SpikeTexture[256 * 256];       // the eight spikes; made by finale_init
inline Pixel HallTexture[256 * 256];        // the hall's walls: the floor's stone before its blue; made by finale_init
inline Pixel FigureTexture[256 * 256];      // the figure of rings; made by finale_init
inline Pixel FunnelTexture[256 * 256];      // the two funnels' glow, all four bytes equal; made by finale_init
inline const Pixel CentreDiscTexture[256 * 256] = {};   // never generated: the floor's centre stays black

} // namespace mirelo
