// The presenter: blends the WorkFrame with the previous output, fades it, pumps
// the window's messages and writes the picture into the visible screen as a
// centred 640 x 400 picture with every other line left black, or as halftone dots.
#include <cstring>

#include "data/halftone.h"
#include "display/display.h"
#include "display/packed.h"
#include "shell/shell.h"

namespace mirelo {

namespace {

constexpr int picture_left = 80, picture_top = 100;

void blend_with_history()
{
    for (int i = 0; i < frame_pixels; i += 2) {
        std::uint64_t v = packed_average_floor(load_pair(&HistoryFrame[i]), load_pair(&WorkFrame[i]));
        store_pair(&HistoryFrame[i], v);
        store_pair(&WorkFrame[i], v);
    }
}

void fade_add(Pixel colour)
{
    std::uint64_t amount = std::uint64_t(colour) * 0x0000000100000001ull;
    for (int i = 0; i < frame_pixels; i += 2)
        store_pair(&WorkFrame[i], packed_add_saturate(load_pair(&WorkFrame[i]), amount));
}

void fade_subtract(Pixel colour)
{
    std::uint64_t amount = std::uint64_t(colour) * 0x0000000100000001ull;
    for (int i = 0; i < frame_pixels; i += 2)
        store_pair(&WorkFrame[i], packed_sub_saturate(load_pair(&WorkFrame[i]), amount));
}

void put_pixel_pair(std::uint8_t* dest, std::uint32_t value, int bytes_per_pixel)
{
    if (bytes_per_pixel == 4) {
        std::memcpy(dest, &value, 4);
        std::memcpy(dest + 4, &value, 4);
    } else {
        std::uint8_t b = std::uint8_t(value), g = std::uint8_t(value >> 8), r = std::uint8_t(value >> 16);
        dest[0] = b; dest[1] = g; dest[2] = r;
        dest[3] = b; dest[4] = g; dest[5] = r;
    }
}

// Pixel (x, y) becomes screen pixels (80 + 2x, 100 + 2y) and (81 + 2x, 100 + 2y).
void write_picture(const ScreenLock& lock, int bytes_per_pixel)
{
    for (int y = 0; y < frame_height; ++y) {
        std::uint8_t* dest = lock.pixels + std::size_t(picture_top + 2 * y) * lock.pitch + picture_left * bytes_per_pixel;
        const Pixel* source = &WorkFrame[y * frame_width];
        if (bytes_per_pixel == 4) {
            for (int x = 0; x < frame_width; ++x, dest += 8)
                put_pixel_pair(dest, source[x], 4);
        } else {
            for (int x = 0; x < frame_width; ++x, dest += 6)
                put_pixel_pair(dest, source[x], 3);
        }
    }
}

// One 4 x 4 dot pattern per 4 x 4 block, chosen by the block's top-left pixel.
void write_halftone(const ScreenLock& lock, int bytes_per_pixel)
{
    for (int cy = 0; cy < 50; ++cy)
        for (int cx = 0; cx < 80; ++cx) {
            Pixel p = WorkFrame[(4 * cy) * frame_width + 4 * cx];
            int luminance = LumR[(p >> 16) & 0xFF] + LumG[(p >> 8) & 0xFF] + LumB[p & 0xFF];
            int pattern = luminance >> 4;
            for (int r = 0; r < 4; ++r) {
                std::uint8_t* dest = lock.pixels + std::size_t(picture_top + 8 * cy + 2 * r) * lock.pitch +
                                     std::size_t(picture_left + 8 * cx) * bytes_per_pixel;
                for (int c = 0; c < 4; ++c, dest += 2 * bytes_per_pixel)
                    put_pixel_pair(dest, HalftoneGlyphs[r * 64 + pattern * 4 + c], bytes_per_pixel);
            }
        }
}

} // namespace

void build_presenter_tables()
{
    for (int i = 0; i < 256; ++i) {
        LumR[i] = std::uint8_t(truncate_to_int(i * 0.246));
        LumG[i] = std::uint8_t(truncate_to_int(i * 0.632));
        LumB[i] = std::uint8_t(truncate_to_int(i * 0.122));
    }
    for (int i = 0; i < 256; ++i) {
        HalftonePatterns[i] = HalftoneDots[i] ? 0xFF : 0x00;
        HalftoneGlyphs[i] = HalftonePatterns[i] * 0x01010101u;
    }
}

void present_frame(std::uint8_t blend_request, std::uint8_t fade_mode)
{
    if (presentation_suppressed == 1)
        return;
    if (blend_request == 1 && blend_enabled == 1)
        blend_with_history();
    if (fade_mode == 1)
        fade_add(fade_colour);
    else if (fade_mode == 2)
        fade_subtract(fade_colour);

    // The keys act here, between the fade and the output: Z restyles this very frame.
    dispatch_pending_messages();

    ScreenLock lock;
    LockResult result = display_lock(&lock);
    if (result == LockResult::surface_lost)
        display_restore();
    if (result != LockResult::ok)
        return;                         // this frame is not shown; the next one locks again
    int bytes_per_pixel = screen_bpp / 8;
    if (halftone_enabled)
        write_halftone(lock, bytes_per_pixel);
    else
        write_picture(lock, bytes_per_pixel);
    display_unlock();
}

} // namespace mirelo
