// Internals of the texture generator shared by its files and its tests: tables derived
// from the public ones, and the plain per-pixel versions of the packed pixel operations,
// which the fast ones must match byte for byte.
#pragma once

#include <cstdint>

#include "texture/texture.h"

namespace mirelo {

// Built with LightTable (only init_texture_tables writes either), for add_light_spot: the
// largest value of each row and, for each d below it, the first and last column of the row
// whose value exceeds d.
inline std::uint8_t LightRowMax[256];
inline std::uint8_t LightRowFirst[256 * 256], LightRowLast[256 * 256];   // [row * 256 + d]

void add_light_spot_reference(int x, int y, int size, int dim_b, int dim_g, int dim_r);
void blur_texture_reference(std::uint8_t passes);
void blend_texture_reference(std::uint8_t mode, const Pixel* source);
void hsv_adjust_reference(int hue, int saturation, int value);
void scale_rgb_reference(int red_pct, int green_pct, int blue_pct);
void emboss_reference(int bias);
void spotlight_reference(int cx, int cy, int radius);
void displace_reference(int amp_x, int period_x, int amp_y, int period_y);

} // namespace mirelo
