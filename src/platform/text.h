// The count-down text of both backends: the embedded sans serif through SDL_ttf,
// drawn shaded (grey on an opaque black cell) into a B,G,R(,X) screen buffer.
// SDL_ttf needs no SDL_Init, so the headless backend uses the same code.
#pragma once

#include <cstddef>
#include <cstdint>

namespace mirelo {

const unsigned char* font_ttf_data();
std::size_t font_ttf_size();

// A cell height of 250 pixels, as the original's font request gave (em 223.8 px).
constexpr int text_point_size = 224;

bool text_open();    // false with the reason on stderr; later calls then measure 0 x 0 and draw nothing
void text_close();
void text_measure(const char* text, int length, int* width, int* height);
// Writes the text's whole cell at (x, y), clipped to the width x height screen.
void text_draw(std::uint8_t* pixels, int pitch, int bytes_per_pixel, int width, int height,
               int x, int y, const char* text, int length, std::uint8_t grey);

} // namespace mirelo
