// The texture scripts of the program: fixed data, run by generate_texture.
#pragma once

#include <cstdint>

#include "texture/texture_ops.h"

namespace mirelo {

extern const TextureScript DissolveMapScript;   // 320 x 200: the key of every pixel of a dissolve

} // namespace mirelo
