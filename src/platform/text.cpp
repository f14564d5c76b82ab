// SDL_ttf behind display_measure_text and display_draw_text.
#include "platform/text.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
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
    // copying it by hand writes the fourth byte as 0 like the rest of the screen. The
    // palette becomes screen pixels first, so each pixel is one 4-byte store: on a
    // 24-bit screen its spare byte lands on the next pixel, which overwrites it, and the
    // line's last pixel takes its 3 bytes alone.
    const SDL_Palette* palette = cell->format->palette;
    std::uint32_t colours[256] = {};
    for (int i = 0; i < std::min(palette->ncolors, 256); ++i) {
        const SDL_Color& c = palette->colors[i];
        colours[i] = std::uint32_t(c.b) | std::uint32_t(c.g) << 8 | std::uint32_t(c.r) << 16;
    }
    int x0 = std::max(x, 0), x1 = std::min(x + cell->w, width);
    int y0 = std::max(y, 0), y1 = std::min(y + cell->h, height);
    // Most of the cell is background: eight background pixels in a row are one copy of
    // the background's eight pixels.
    std::uint8_t background[32];
    for (int k = 0; k < 8; ++k)
        std::memcpy(background + k * bytes_per_pixel, &colours[0], 4);
    const int n = x1 - x0;
    for (int sy = y0; sy < y1 && n > 0; ++sy) {
        const std::uint8_t* src = static_cast<const std::uint8_t*>(cell->pixels) + std::size_t(sy - y) * cell->pitch + (x0 - x);
        std::uint8_t* dest = pixels + std::size_t(sy) * pitch + std::size_t(x0) * bytes_per_pixel;
        int k = 0;
        // The eights stop short of the last pixel, so a 24-bit screen's spare byte stays inside the line.
        for (; k + 8 < n; k += 8) {
            std::uint64_t eight;
            std::memcpy(&eight, src + k, 8);
            if (eight == 0) {
                if (bytes_per_pixel == 4)   // constant sizes: the copies become plain stores
                    std::memcpy(dest + k * 4, background, 32);
                else
                    std::memcpy(dest + k * 3, background, 24);
            } else {
                for (int i = k; i < k + 8; ++i)
                    std::memcpy(dest + i * bytes_per_pixel, &colours[src[i]], 4);
            }
        }
        for (; k < n - 1; ++k)
            std::memcpy(dest + k * bytes_per_pixel, &colours[src[k]], 4);
        std::memcpy(dest + (n - 1) * bytes_per_pixel, &colours[src[n - 1]], std::size_t(bytes_per_pixel));
    }
    SDL_FreeSurface(cell);
}

} // namespace mirelo
