// The end of the first part: the picture and the title made at start-up, and the
// fade-in from black that shows them once the first module has ended.
#include "scenes/end_pictures.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "common/pixels.h"
#include "common/run_state.h"
#include "data/end_pictures_data.h"
#include "data/title_bitmap.h"
#include "display/display.h"
#include "platform/platform.h"
#include "scenes/scenes.h"
#include "texture/texture.h"

namespace mirelo {

static_assert(title_bitmap_width == title_width && title_bitmap_height == title_height);

void expand_bitmap(const std::uint8_t* source, Pixel* destination, int byte_count)
{
    for (int i = 0; i < byte_count; ++i)
        for (int bit = 0; bit < 8; ++bit)
            *destination++ = (source[i] << bit) & 0x80 ? 0xFFFFFFFFu : 0u;
}

void blur_image(Pixel* image, int width, int height, int passes)
{
    // In place along the image read as one line: the left and upper neighbours hold
    // this pass's values already, the right and lower ones the last pass's.
    const int count = width * height;
    auto at = [&](int i) { return i >= 0 && i < count ? image[i] : Pixel(0); };
    for (int pass = 0; pass < passes; ++pass)
        for (int y = 0; y < height; ++y)
            for (int x = 1; x < width; ++x) {
                const int i = y * width + x;
                image[i] = quarter_sum(image[i - 1], at(i + 1), at(i + width), at(i - width));
            }
}

void show_end_picture()
{
    Pixel darkening[2];
    std::memcpy(darkening, end_picture_darkening, sizeof darkening);
    for (int i = 0; i < frame_pixels; ++i)
        WorkFrame[i] = subtract_bytes_saturating(EndPicture[i], darkening[i & 1]);
}

void add_title_overlay(Pixel amount)
{
    // The last pixel of each 3 x 3 group of the magnified title: the blur has run
    // from the group's first pixel to its last, so it is the softest of the nine.
    for (int r = 0; r < title_height; ++r) {
        const Pixel* title = &TitleImage[(3 * r + 2) * title_image_width + 2];
        Pixel* frame = &WorkFrame[(title_top + r) * frame_width + title_left];
        for (int c = 0; c < title_width; ++c)
            frame[c] = add_bytes_saturating(frame[c], subtract_bytes_saturating(title[3 * c], amount));
    }
}

void build_end_pictures()
{
    // The picture changes with the clock: one of four seeds by the seconds at start-up.
    end_picture_seed = end_picture_seeds[std::uint8_t(clock_utc_seconds()) & 3];
    std::int16_t script[64];
    if (EndPictureScript.size() > std::size(script))
        fatal("build_end_pictures: the picture's script has more than %zu words", std::size(script));
    std::copy(EndPictureScript.begin(), EndPictureScript.end(), script);
    script[0] = end_picture_seed;
    set_texture_size(title_width, title_height);
    generate_texture(TitleFillScript, TitleFill);
    set_texture_size(frame_width, frame_height);
    generate_texture(script, EndPicture);

    expand_bitmap(TitleBitmap, TitleMask, title_bitmap_bytes);
    for (int i = 0; i < title_width * title_height; ++i)
        if (TitleMask[i] != 0)
            TitleMask[i] = TitleFill[i];
    for (int r = 0; r < title_image_height; ++r)
        for (int c = 0; c < title_image_width; ++c)
            TitleImage[r * title_image_width + c] = TitleMask[(r / 3) * title_width + c / 3];
    blur_image(TitleImage, title_image_width, title_image_height, 3);
}

void end_of_part_one()
{
    fade_colour = 0xFEFEFE;
    fill_history_frame(0);
    if (quit_requested)
        return;
    // 254, 250, ..., 2 subtracted: 64 frames in step with the display, black to the picture.
    do {
        show_end_picture();
        add_title_overlay(0);
        wait_vertical_blank();
        present_frame(0, 2);
        fade_colour -= 0x040404;
    } while (std::int32_t(fade_colour) >= 0 && !quit_requested);
}

} // namespace mirelo
