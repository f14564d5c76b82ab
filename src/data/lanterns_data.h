// Scene 7's texture scripts and the four textures it makes at start-up; the textures
// sit here, not in the scene file, so that the texture export can read them.
#pragma once

#include <cstdint>

#include "common/common.h"
#include "texture/texture_ops.h"

namespace mirelo {

extern const TextureScript LanternTextureScript;
extern const TextureScript LanternFloorTextureScript;
extern const TextureScript LanternSphereTextureScript;

// All 256 x 256, made by lanterns_init.
inline Pixel LanternTexture[256 * 256];         // the lanterns' walls
inline Pixel LanternFloorTexture[256 * 256];    // the round floor, centred on the texture
inline Pixel LanternSphereTexture[256 * 256];   // the wobbling sphere's skin
inline Pixel LanternGlowTexture[256 * 256];     // the sphere's environment and the lights' sprite: render_glow_texture

} // namespace mirelo
