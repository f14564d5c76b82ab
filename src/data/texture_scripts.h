// The texture scripts of the program: fixed data, run by generate_texture.
#pragma once

#include <cstdint>

namespace mirelo {

extern const std::int16_t DissolveMapScript[18];   // 320 x 200: the key of every pixel of a dissolve

} // namespace mirelo
