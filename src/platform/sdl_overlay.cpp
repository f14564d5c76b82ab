// The key help panel, drawn with the embedded font.
#include "platform/sdl_overlay.h"

#include <SDL_ttf.h>

#include <algorithm>
#include <cstdio>

#include "platform/text.h"

namespace mirelo {

namespace {

struct KeyLine {
    const char* keys;
    const char* action;
};

// Rows appear on the panel in this order, and the row count, surface array and panel height all
// follow from the table's length.
const KeyLine key_lines[] = {
    {"Escape", "end the show"},
    {"Space, P", "pause and resume"},
    {"F11, Alt+Enter", "full screen or window"},
    {"F12", "screenshot (PNG)"},
    {"M", "blending with the last frame"},
    {"Z", "black-and-white halftone"},
    {"keypad + and -", "music volume"},
    {"F1, H", "this help"},
};
constexpr int key_line_count = int(sizeof key_lines / sizeof key_lines[0]);

// One sixtieth of the height, but at least 8 pixels: 1080 gives 18, while 480 and below give 8.
int margin_for(int output_height) { return std::max(8, output_height / 60); }

} // namespace

SDL_Texture* make_key_overlay(SDL_Renderer* renderer, int output_height)
{
    if (TTF_Init() != 0) {   // counted: the count-down text keeps its own start
        std::fprintf(stderr, "mirelo: no key help: %s\n", TTF_GetError());
        return nullptr;
    }
    // A 1080-pixel output gives 24 points; below 585 the floor of 12 keeps the text readable.
    int point_size = std::max(12, output_height / 45);
    // The 1 hands the stream to SDL_ttf, which closes it with the font. The font data is not
    // copied, so it must stay in place until TTF_CloseFont.
    TTF_Font* font = TTF_OpenFontRW(SDL_RWFromConstMem(font_ttf_data(), int(font_ttf_size())), 1, point_size);
    SDL_Texture* overlay = nullptr;
    SDL_Surface* panel = nullptr;
    // Row i keeps its key text in slot 2i and its action in 2i + 1. Starting as null lets the
    // clean-up free every slot, even after an early break.
    SDL_Surface* lines[2 * key_line_count] = {};
    if (font) {
        const SDL_Color key_colour{255, 255, 255, 255}, action_colour{190, 190, 190, 255};
        int key_width = 0, action_width = 0;
        for (int i = 0; i < key_line_count; ++i) {
            lines[2 * i] = TTF_RenderUTF8_Blended(font, key_lines[i].keys, key_colour);
            lines[2 * i + 1] = TTF_RenderUTF8_Blended(font, key_lines[i].action, action_colour);
            if (!lines[2 * i] || !lines[2 * i + 1])
                break;
            key_width = std::max(key_width, lines[2 * i]->w);
            action_width = std::max(action_width, lines[2 * i + 1]->w);
        }
        int line_height = TTF_FontLineSkip(font), pad = point_size;
        int width = pad + key_width + pad + action_width + pad;
        int height = pad + key_line_count * line_height + pad;
        panel = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
        // The loop fills slots in order and stops at the first failure, so a non-null last slot
        // proves that all the others were rendered too.
        if (panel && lines[2 * key_line_count - 1]) {
            SDL_FillRect(panel, nullptr, SDL_MapRGBA(panel->format, 16, 16, 24, 216));
            for (int i = 0; i < key_line_count; ++i) {
                // Blending the text onto the panel keeps the panel's own alpha underneath.
                SDL_Rect at{pad, pad + i * line_height, 0, 0};
                SDL_BlitSurface(lines[2 * i], nullptr, panel, &at);
                at = {pad + key_width + pad, pad + i * line_height, 0, 0};
                SDL_BlitSurface(lines[2 * i + 1], nullptr, panel, &at);
            }
            // The texture holds its own copy of the pixels, so the panel can be freed below.
            overlay = SDL_CreateTextureFromSurface(renderer, panel);
            if (overlay)
                SDL_SetTextureBlendMode(overlay, SDL_BLENDMODE_BLEND);
        }
    }
    // SDL_ttf reports through SDL's error string, so this one message covers font, surface and
    // texture failures alike.
    if (!overlay)
        std::fprintf(stderr, "mirelo: no key help: %s\n", SDL_GetError());
    for (SDL_Surface* s : lines)
        SDL_FreeSurface(s);
    SDL_FreeSurface(panel);
    // The font has to be closed before TTF_Quit, which may shut the library down.
    if (font)
        TTF_CloseFont(font);
    TTF_Quit();
    return overlay;
}

SDL_Rect key_overlay_place(SDL_Texture* overlay, int output_height)
{
    // The panel keeps the texture's own size. If the query fails, both stay 0 and the rectangle is
    // empty.
    int w = 0, h = 0;
    SDL_QueryTexture(overlay, nullptr, nullptr, &w, &h);
    int margin = margin_for(output_height);
    return {margin, margin, w, h};
}

} // namespace mirelo
