// The picture that ends the first part and the title laid over it: made once at
// start-up by build_end_pictures, shown by end_of_part_one and again by scene 7.
#pragma once

#include <cstdint>

#include "common/common.h"

namespace mirelo {

constexpr int title_width = 208, title_height = 82;
constexpr int title_image_width = 3 * title_width, title_image_height = 3 * title_height;
constexpr int title_left = 56, title_top = 59;          // the title's block in the WorkFrame

inline Pixel TitleFill[title_width * title_height];     // the texture inside the lettering
inline Pixel TitleMask[title_width * title_height];     // the lettering, then the textured lettering on black
inline Pixel TitleImage[title_image_width * title_image_height];   // the title magnified three times and blurred
inline Pixel EndPicture[frame_pixels];
inline std::int16_t end_picture_seed = 0;               // the seed build_end_pictures chose from the clock

// Subtracted, saturating, from the picture by show_end_picture: byte k from byte k of
// each pair of pixels, so a grey value repeated eight times darkens all channels alike.
// 0 unless scene 7 sets it.
inline std::uint8_t end_picture_darkening[8] = {};

// Every bit, most significant first, becomes one Pixel: 0xFFFFFFFF for 1, 0 for 0.
void expand_bitmap(const std::uint8_t* source, Pixel* destination, int byte_count);
// In place, passes times: every byte of pixels 1 .. width - 1 of each row becomes the sum of
// the quarters of its left, right, lower and upper neighbours, the image read as one line
// (the right neighbour of a row's last pixel is the next row's first); outside counts 0.
void blur_image(Pixel* image, int width, int height, int passes);
void build_end_pictures();              // in the precalculation: the picture and the title
void end_of_part_one();                 // between the parts: the fade-in of both, once module 1 has ended
void show_end_picture();                // WorkFrame := EndPicture darkened by end_picture_darkening
// Adds the title, minus amount per byte, saturating, into the block at (56, 59) of the WorkFrame.
void add_title_overlay(Pixel amount);

} // namespace mirelo
