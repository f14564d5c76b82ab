// SDL_ttf behind display_measure_text and display_draw_text.
#include "platform/text.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cstdio>
#include <string>

namespace mirelo {

namespace {
TTF_Font* font = nullptr;
bool ttf_started = false;
}

bool text_open()
{
    if (font)
        return true;
    if (!ttf_started) {
        if (TTF_Init() != 0) {
            std::fprintf(stderr, "mirelo: cannot start the font renderer: %s\n", TTF_GetError());
            return false;
        }
        ttf_started = true;
    }
    // freesrc = 1: closing the font frees the RWops; the bytes are static.
    font = TTF_OpenFontRW(SDL_RWFromConstMem(font_ttf_data(), int(font_ttf_size())), 1, text_point_size);
    if (!font) {
        std::fprintf(stderr, "mirelo: cannot open the embedded font: %s\n", TTF_GetError());
        return false;
    }
    return true;
}

void text_close()
{
    if (font)
        TTF_CloseFont(font);
    font = nullptr;
    if (ttf_started)
        TTF_Quit();
    ttf_started = false;
}

void text_measure(const char* text, int length, int* width, int* height)
{
    *width = *height = 0;
    if (!font || length <= 0)
        return;
    std::string s(text, std::size_t(length));
    if (TTF_SizeUTF8(font, s.c_str(), width, height) != 0)
        *width = *height = 0;
}

void text_draw(std::uint8_t* pixels, int pitch, int bytes_per_pixel, int width, int height,
               int x, int y, const char* text, int length, std::uint8_t grey)
{
    if (!font || length <= 0)
        return;
    std::string s(text, std::size_t(length));
    SDL_Surface* cell = TTF_RenderUTF8_Shaded(font, s.c_str(), SDL_Color{grey, grey, grey, 255}, SDL_Color{0, 0, 0, 255});
    if (!cell)
        return;
    // An 8-bit surface whose palette runs from the background to the text colour;
    // copying it by hand writes the fourth byte as 0 like the rest of the screen.
    const SDL_Color* palette = cell->format->palette->colors;
    int x0 = std::max(x, 0), x1 = std::min(x + cell->w, width);
    int y0 = std::max(y, 0), y1 = std::min(y + cell->h, height);
    for (int sy = y0; sy < y1; ++sy) {
        const std::uint8_t* src = static_cast<const std::uint8_t*>(cell->pixels) + std::size_t(sy - y) * cell->pitch;
        std::uint8_t* dest = pixels + std::size_t(sy) * pitch + std::size_t(x0) * bytes_per_pixel;
        for (int sx = x0; sx < x1; ++sx, dest += bytes_per_pixel) {
            const SDL_Color& c = palette[src[sx - x]];
            dest[0] = c.b;
            dest[1] = c.g;
            dest[2] = c.r;
            if (bytes_per_pixel == 4)
                dest[3] = 0;
        }
    }
    SDL_FreeSurface(cell);
}

} // namespace mirelo
