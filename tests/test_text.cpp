// The count-down text writer against the plain rule: each pixel of the rendered cell
// that lands on the screen becomes its palette colour's B, G, R (and 0 on 32-bit
// screens), clipped at every edge, and no other screen byte changes.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_ttf.h>

#include <random>
#include <vector>

#include "platform/text.h"

using namespace mirelo;

namespace {

TEST(CountDownText, DrawsTheShadedCellClippedAndNothingElse)
{
    ASSERT_TRUE(text_open());
    const int width = 800, height = 600;
    const char text[] = "<042>";
    const std::uint8_t grey = 107;
    // The cell as the font renderer gives it, read pixel by pixel.
    TTF_Font* font = TTF_OpenFontRW(SDL_RWFromConstMem(font_ttf_data(), int(font_ttf_size())), 1, text_point_size);
    ASSERT_NE(font, nullptr);
    SDL_Surface* cell = TTF_RenderUTF8_Shaded(font, text, SDL_Color{grey, grey, grey, 255}, SDL_Color{0, 0, 0, 255});
    ASSERT_NE(cell, nullptr);

    std::mt19937 random(11);
    struct Place { int x, y; };
    // Centred, over the left and top edges, over the right and bottom edges, one column only, off the screen.
    const Place places[] = {{81, 174}, {-300, -100}, {500, 480}, {width - 1, 10}, {-cell->w, 0}};
    for (const int bytes : {3, 4})
        for (const Place& at : places) {
            std::vector<std::uint8_t> screen(std::size_t(width) * height * bytes);
            for (std::uint8_t& b : screen)
                b = std::uint8_t(random());   // stray writes show
            std::vector<std::uint8_t> expected = screen;
            for (int y = 0; y < cell->h; ++y)
                for (int x = 0; x < cell->w; ++x) {
                    const int sx = at.x + x, sy = at.y + y;
                    if (sx < 0 || sx >= width || sy < 0 || sy >= height)
                        continue;
                    const SDL_Color& c =
                        cell->format->palette->colors[static_cast<const std::uint8_t*>(cell->pixels)[y * cell->pitch + x]];
                    std::uint8_t* p = &expected[(std::size_t(sy) * width + std::size_t(sx)) * bytes];
                    p[0] = c.b;
                    p[1] = c.g;
                    p[2] = c.r;
                    if (bytes == 4)
                        p[3] = 0;
                }
            text_draw(screen.data(), width * bytes, bytes, width, height, at.x, at.y, text, 5, grey);
            std::size_t first_wrong = screen.size();
            for (std::size_t i = 0; i < screen.size() && first_wrong == screen.size(); ++i)
                if (screen[i] != expected[i])
                    first_wrong = i;
            EXPECT_EQ(first_wrong, screen.size()) << bytes << " bytes a pixel, cell at (" << at.x << ", " << at.y
                                                  << "): byte " << first_wrong % (width * bytes) << " of line "
                                                  << first_wrong / (width * bytes);
        }
    SDL_FreeSurface(cell);
    TTF_CloseFont(font);
    text_close();
}

} // namespace
