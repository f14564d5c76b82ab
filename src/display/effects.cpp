// The frame effects scenes combine with present_frame to pass from one into the
// next: cross-fade from a frozen picture, the fade-colour ramp, the in-place blur
// and the dissolve through a precalculated map.
#include "data/texture_scripts.h"
#include "display/display.h"
#include "display/packed.h"
#include "shell/shell.h"
#include "texture/texture.h"

namespace mirelo {


void build_dissolve_map()
{
    set_texture_size(frame_width, frame_height);
    generate_texture(DissolveMapScript, DissolveMap);
}

void crossfade_picture()
{
    if (crossfade_amount < 0)
        crossfade_amount = 0;
    if (crossfade_amount > 255)
        crossfade_amount = 255;
    const std::uint32_t a = std::uint32_t(crossfade_amount);
    for (int i = 0; i < frame_pixels; ++i) {
        Pixel w = WorkFrame[i], p = CrossfadePicture[i], out = 0;
        for (int shift = 0; shift < 32; shift += 8) {
            std::uint32_t wb = (w >> shift) & 0xFF, pb = (p >> shift) & 0xFF;
            out |= ((pb * (256 - a) + wb * a) >> 8) << shift;
        }
        WorkFrame[i] = out;
    }
}

void start_fade_ramp()
{
    fade_ramp_start = SceneTime;
    fade_ramp_state = 0;
}

void update_fade_ramp(std::int32_t rate_r, std::int32_t rate_g, std::int32_t rate_b)
{
    if (fade_ramp_state == -1)
        start_fade_ramp();
    std::int32_t elapsed = truncate_to_int(double(SceneTime) - double(fade_ramp_start));
    std::int32_t step = (elapsed < 0 ? -elapsed : elapsed) / 3;     // 15 steps a second
    fade_ramp_step = float(step);
    if (fade_ramp_step > 8388608.0f) {
        fade_ramp_state = 1;
        return;
    }
    if (fade_ramp_state != 0)
        return;
    auto channel = [](std::int32_t rate, std::int32_t base) {
        std::int32_t v = truncate_to_int(double(rate) * double(fade_ramp_step) + double(base));
        return std::uint32_t(v < 0 ? 0 : v > 255 ? 255 : v);
    };
    fade_colour = channel(rate_r, fade_base_r) << 16 | channel(rate_g, fade_base_g) << 8 | channel(rate_b, fade_base_b);
}

void blur_frame(int passes, Pixel* buffer)
{
    // In place: the left and upper neighbours already hold this pass's values,
    // which spreads light further right and down than a two-buffer blur would.
    for (int pass = 0; pass < passes; ++pass)
        for (int y = 1; y < frame_height - 1; ++y) {
            Pixel* row = buffer + y * frame_width;
            for (int x = 2; x < frame_width - 2; ++x)
                row[x] = packed_quarter(row[x - 2]) + packed_quarter(row[x + 2]) +
                         packed_quarter(row[x + frame_width]) + packed_quarter(row[x - frame_width]);
        }
}

void start_dissolve()
{
    dissolve_start = SceneTime;
    dissolve_done = 0;
}

void dissolve_step(float speed, const Pixel* source, const Pixel* map)
{
    if (presentation_suppressed)
        return;
    anim_time = float((double(SceneTime) - double(dissolve_start)) * double(speed));
    if (anim_time > 255.0f)
        dissolve_done = 1;
    dissolve_threshold = dissolve_done ? 0 : std::uint8_t(truncate_to_int(255.0 - double(anim_time)));
    for (int i = 0; i < frame_pixels; ++i)
        if ((map[i] & 0xFF) >= dissolve_threshold)
            WorkFrame[i] = source[i];
}

} // namespace mirelo
