// Internals of the texture generator shared by its files and its tests: the plain
// per-pixel versions of the packed pixel operations, which the fast ones must match
// byte for byte.
#pragma once

#include <cstdint>

#include "texture/texture.h"

namespace mirelo {

void add_light_spot_reference(int x, int y, int size, int dim_b, int dim_g, int dim_r);
void blur_texture_reference(std::uint8_t passes);
void blend_texture_reference(std::uint8_t mode, const Pixel* source);
void hsv_adjust_reference(int hue, int saturation, int value);
void scale_rgb_reference(int red_pct, int green_pct, int blue_pct);
void emboss_reference(int bias);
void spotlight_reference(int cx, int cy, int radius);
void displace_reference(int amp_x, int period_x, int amp_y, int period_y);

} // namespace mirelo
