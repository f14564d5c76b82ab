// Scene 1: glow sprites circling near the centre, fed back into themselves every
// frame through a zoom whose taps rotate the colour channels, so that each sprite
// leaves an expanding trail that changes colour as it grows.
#include "scenes/glow_sprites.h"

#include <cmath>
#include <cstring>
#include <numbers>

#include "common/pixels.h"
#include "common/run_state.h"
#include "display/display.h"
#include "engine3d/engine3d.h"
#include "scenes/glow_sprites.h"
#include "scenes/scenes.h"
#include "texture/texture.h"

namespace mirelo {

namespace {

std::int32_t particle_angle[particle_count];   // recomputed from SceneTime every frame

inline Pixel load_bytes(const std::uint8_t* at)   // four bytes from any byte position
{
    Pixel v;
    std::memcpy(&v, at, 4);
    return v;
}

// Output pixel 63999 - j from the four taps around sample j. The taps start at byte
// offsets -6, +4, +1281 and -1284 from the sample, so each reads its four bytes
// across a Pixel boundary: that is what exchanges the channels. Four quarters of
// bytes up to 255 stay below 256, so nothing carries into the next byte.
void zoom_feedback(const std::uint8_t* source, Pixel* destination)
{
    for (int j = 0; j < frame_pixels; ++j) {
        const std::uint8_t* s = source + zoom_map[j];
        const Pixel v = quarter_sum(load_bytes(s - 6), load_bytes(s + 4), load_bytes(s + 1281), load_bytes(s - 1284));
        destination[frame_pixels - 1 - j] = v;
    }
}

void subtract_from_every_byte(Pixel* frame, std::uint8_t amount)
{
    auto* bytes = reinterpret_cast<std::uint8_t*>(frame);
    for (int i = 0; i < frame_pixels * 4; ++i)
        bytes[i] = bytes[i] > amount ? std::uint8_t(bytes[i] - amount) : 0;
}

void draw_particles()
{
    for (int i = 0; i < particle_count; ++i) {
        // One turn of a every 180 angle units.
        const double a = double(particle_angle[i]) * std::numbers::pi * 0.011111111111111112;
        const std::int32_t y = truncate_to_int(double(particle_y[i]) + 12.0 * std::cos(a));
        const std::int32_t x = truncate_to_int(double(particle_x[i]) + 12.0 * std::sin(a));
        draw_sprite(x, y, 23, 30, 0x502000, FlareMap);
    }
}

} // namespace

void glow_sprites_init()
{
    // Sample (sx, sy) for every output pixel, stored backwards: the run writes sample j
    // to pixel 63999 - j. The products are exact in extended precision (a 9-bit
    // integer times a 53-bit fraction), which is what the truncation must see.
    const long double f = 0.8695652173913043;   // 20 / 23: magnify by 23 / 20 about the centre
    for (int k = 0; k < frame_height; ++k)
        for (int e = frame_width; e >= 1; --e) {
            const int sx = 160 + int(std::trunc((long double)(e - 160) * f));
            const int sy = 100 + int(std::trunc((long double)(100 - k) * f));
            zoom_map[frame_width * k + (frame_width - e)] = 1280 * sy + 4 * sx;
        }

    // Its own seed: the same 250 points whatever the precalculation drew before.
    random_seed(50000);
    for (int i = 0; i < particle_count; ++i) {
        int x, y;
        do {
            x = random_next() % 320;
            y = random_next() % 200;
        } while (std::sqrt(double((x - 159) * (x - 159) + (y - 101) * (y - 101))) > 45.0);
        particle_x[i] = x;
        particle_y[i] = y;
        particle_base_angle[i] = random_next() % 360;
    }
}

void glow_sprites_run()
{
    // The timeline has made the SceneFrame the render target: the sprites and the
    // feedback live there, the WorkFrame is only what is shown.
    clear_frame(0);
    fill_history_frame(0);
    trail_fade = 255;
    start_scene_timer();
    if (quit_requested)
        return;
    const auto* scene_bytes = reinterpret_cast<const std::uint8_t*>(SceneFrame);
    for (;;) {
        update_scene_time();
        const int p = music_position();
        for (int i = 0; i < particle_count; ++i)
            particle_angle[i] = truncate_to_int(double(particle_base_angle[i]) + double(SceneTime) * 0.9);
        // 255, 253, ..., 33, then 31 from the 113th frame on: the picture builds up as it falls.
        const std::uint8_t fade = trail_fade;
        if (trail_fade > 32)
            trail_fade = std::uint8_t(trail_fade - 2);

        zoom_feedback(scene_bytes, WorkFrame);
        std::memcpy(SceneFrame, WorkFrame, sizeof SceneFrame);
        draw_particles();
        subtract_from_every_byte(SceneFrame, fade);
        blur_frame(1, WorkFrame);
        present_frame(1, 0);
        if (p > glow_sprites_cue.end || quit_requested)
            return;
    }
}

} // namespace mirelo
