// Texture generation: the global texture size, working buffers and tables, the
// pixel operations and the texture script interpreter.
#pragma once

#include <cstdint>

#include "common/common.h"

namespace mirelo {

constexpr int max_texture_pixels = 65536;

inline int texture_width = 256, texture_height = 256, texture_stride = 1024, texture_pixels = 65536;

inline Pixel FlareMap[256 * 256];               // grey glow with rays; sprites draw it

void set_texture_size(int width, int height);
void build_flare_map();                         // continues the generator from the synthesizer's state
void init_texture_tables();
// Runs a script into destination (texture_pixels pixels of the current size),
// then pumps messages and steps the count-down; nothing when a quit was requested.
void generate_texture(const std::int16_t* script, Pixel* destination);

} // namespace mirelo
