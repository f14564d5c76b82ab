// A 5 x 7 ASCII font for the labels of the tools' contact sheets and storyboards.
#pragma once

#include <cstdint>

namespace mirelo {

constexpr int label_glyph_width = 5, label_glyph_height = 7;
constexpr int label_advance = 6;            // glyph width plus one column of space

// The size of text drawn with dots of scale x scale pixels (the last glyph's gap not counted).
int label_width(const char* text, int scale);
constexpr int label_height(int scale) { return label_glyph_height * scale; }

// Draws text with its top-left corner at (x, y) into a picture of B, G, R, X bytes,
// stride bytes per row, clipped to width x height; only the dots are written, in
// colour (0x00RRGGBB). Characters outside ' '..'~' draw as '?'.
void draw_label(std::uint8_t* picture, int width, int height, int stride, int x, int y, const char* text,
                int scale, std::uint32_t colour);

} // namespace mirelo
