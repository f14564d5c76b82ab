// The music clock and the scene timer: where the module is, and how much wall-clock
// time a scene has run in units of 1/45 second.
#include "shell/shell.h"

namespace mirelo {

int music_position()
{
    // Low byte of the order times 256 plus the low byte of the row; the all-ones
    // failure value therefore reads 65535, which ends every wait and scene.
    std::uint32_t raw = music_position_raw();
    return int(raw & 0xFF) * 256 + int((raw >> 16) & 0xFF);
}

void wait_for_music(int position, int parameter)
{
    scene_parameter = parameter;
    // No sleep and no message pump: a quit frees the music, which ends the wait.
    while (music_position() < position) {
    }
}

double tick_time()
{
    return double(clock_ticks_ms()) * 1194.63;
}

void start_scene_timer()
{
    scene_timer_start = timer_enabled ? float(tick_time()) : 0.0f;
}

void update_scene_time()
{
    if (!timer_enabled) {
        SceneTime = 0.0f;
        return;
    }
    // 8.3819066e-07 is the single nearest 1/1193046; the clock runs 0.13 % fast, as it always has.
    constexpr float tick_scale = 8.3819066e-07f, units_per_second = 45.0f;
    SceneTime = float((tick_time() - double(scene_timer_start)) * double(tick_scale) * double(units_per_second));
}

} // namespace mirelo
