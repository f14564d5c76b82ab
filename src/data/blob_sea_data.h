// The blob sea's texture scripts and the five textures it makes at start-up; the
// textures sit here, not in the scene file, so that the texture export can read them.
#pragma once

#include <cstdint>

#include "common/common.h"
#include "texture/texture_ops.h"

namespace mirelo {

extern const TextureScript SeaTextureScript;
extern const TextureScript ColumnTextureScript;
extern const TextureScript BlobTextureScript;
extern const TextureScript ShellTextureScript;

inline Pixel SeaTexture[256 * 256];       // the two water planes; made by blob_sea_init
inline Pixel ColumnTexture[256 * 256];    // the eight barrels
inline Pixel BlobTexture[256 * 256];      // the blob cores, under the glow their normals pick
inline Pixel ShellTexture[256 * 256];     // the additive shells round the cores
inline Pixel BlobGlowTexture[256 * 256];  // a pale flare: the cores' environment texture

} // namespace mirelo
