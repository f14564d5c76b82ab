// libopenmpt behind the music calls of both backends.
#include "platform/module_player.h"

#include <libopenmpt/libopenmpt.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

namespace mirelo {

ModulePlayer::ModulePlayer() = default;
ModulePlayer::~ModulePlayer() = default;
ModulePlayer::ModulePlayer(ModulePlayer&&) noexcept = default;
ModulePlayer& ModulePlayer::operator=(ModulePlayer&&) noexcept = default;

bool ModulePlayer::load(const std::uint8_t* image, std::size_t size)
{
    unload();
    if (!image || size == 0)
        return false;
    std::ostringstream log;   // keeps libopenmpt's chatter off the terminal
    try {
        mod = std::make_unique<openmpt::module>(image, size, log);
        mod->set_repeat_count(-1);
    } catch (const std::exception&) {
        mod.reset();
        return false;
    }
    return true;
}

void ModulePlayer::unload()
{
    mod.reset();
    rendered = 0;
}

void ModulePlayer::render(float* lr, int frames, int volume)
{
    int done = 0;
    if (mod) {
        try {
            // With the repeat count at -1 a read never comes back short, but a
            // module that stops dead must still leave the buffer defined.
            while (done < frames) {
                std::size_t got = mod->read_interleaved_stereo(music_rate, std::size_t(frames - done), lr + 2 * done);
                if (got == 0)
                    break;
                done += int(got);
            }
        } catch (const std::exception&) {
            // Nothing may fail inside a frame or the audio callback: play silence.
        }
    }
    std::fill(lr + 2 * done, lr + 2 * frames, 0.0f);
    rendered += done;
    volume = std::clamp(volume, 0, 100);
    if (volume != 100) {
        const float gain = float(volume) / 100.0f;
        for (int i = 0; i < 2 * done; ++i)
            lr[i] *= gain;
    }
}

std::uint32_t ModulePlayer::position() const
{
    if (!mod)
        return position_nothing;
    return pack_position(mod->get_current_order(), mod->get_current_row());
}

std::int16_t float_to_s16(float v)
{
    float scaled = std::clamp(v, -1.0f, 1.0f) * 32767.0f;
    return std::int16_t(std::lrintf(scaled));
}

} // namespace mirelo
