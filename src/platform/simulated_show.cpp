// The refresh model on simulated time, and the music rendered in lockstep with it
// or, where nobody listens, handed to the worker thread (music_worker.h).
#include "platform/simulated_show.h"

#include <algorithm>
#include <cmath>

namespace mirelo {

namespace {
// A scene reads the position once or twice a frame; only a loop that reads it more
// often than this with nothing else in between is a busy wait, and from then on
// each read lets one audio frame pass. So the wait ends at the very audio frame
// whose row it waits for, and no music ever passes between two presents.
constexpr int reads_before_busy_wait = 8;
constexpr int render_chunk = 4096;
} // namespace

SimulatedShow::SimulatedShow(int fps, Listener* l)
    : listener(l), rate(fps > 0 ? fps : refresh_rate), mix(2 * render_chunk)
{
    per_second = SimTime(music_rate) * refresh_rate * rate;
    per_refresh = SimTime(music_rate) * rate;
    per_sample = SimTime(music_rate) * refresh_rate;
    per_audio_frame = SimTime(refresh_rate) * rate;
}

SimTime SimulatedShow::seconds_to_time(double seconds) const
{
    return SimTime(std::llround(std::max(0.0, seconds) * double(per_second)));
}

void SimulatedShow::advance_to(SimTime until)
{
    if (until < time)
        return;
    // Every boundary from now on (inclusive) to until (exclusive) sees the screen as
    // it is: nothing changes it in between.
    for (; SimTime(next_boundary) * per_sample < until; ++next_boundary)
        if (listener)
            listener->frame_boundary(next_boundary);
    time = until;
    render_to_now();
    if (listener)
        listener->clock_moved();
}

// The audio up to now is rendered before anything changes what plays, so a
// volume change or a free takes effect exactly at the simulated moment it is made.
void SimulatedShow::render_to_now()
{
    const std::int64_t due = time / per_audio_frame;
    while (rendered < due) {
        int count = int(std::min<std::int64_t>(render_chunk, due - rendered));
        if (ahead.running()) {   // nobody listens: the worker renders the same read later
            ahead.render(count);
            rendered += count;
            continue;
        }
        if (playing)
            player.render(mix.data(), count, volume);
        else
            std::fill(mix.begin(), mix.begin() + 2 * count, 0.0f);
        if (listener)
            listener->audio(mix.data(), count, rendered);
        rendered += count;
    }
}

void SimulatedShow::wait_vertical_blank()
{
    reads_in_a_row = 0;
    advance_to((time / per_refresh + 1) * per_refresh);
}

void SimulatedShow::before_present()
{
    reads_in_a_row = 0;
    const SimTime refresh = time / per_refresh;
    if (presented && refresh == last_present_refresh)
        advance_to((refresh + 1) * per_refresh);
}

void SimulatedShow::after_present()
{
    reads_in_a_row = 0;
    presented = true;
    last_present_refresh = time / per_refresh;
}

void SimulatedShow::count_down_step()
{
    reads_in_a_row = 0;
    advance_to(time + per_sample);
}

std::uint32_t SimulatedShow::ticks_ms()
{
    reads_in_a_row = 0;
    return std::uint32_t(time * 1000 / per_second);
}

void SimulatedShow::music_set_volume(int v)
{
    volume = std::clamp(v, 0, 100);
}

void SimulatedShow::music_load(const std::uint8_t* bytes, std::size_t size)
{
    ++modules_loaded;
    playing = false;
    ahead.stop();
    if (initialised && player.load(bytes, size)) {
        image.assign(bytes, bytes + size);
    } else {
        player.unload();
        image.clear();
    }
}

// Where nobody listens the worker takes the module over: the show then only counts
// the frames heard. It stays in lockstep where the worker cannot start.
void SimulatedShow::music_play()
{
    playing = initialised && module_loaded();
    if (playing && !ahead.running() && !(listener && listener->wants_audio()))
        ahead.start(player, image.data(), image.size());
}

void SimulatedShow::music_free()
{
    playing = false;
    initialised = false;
    ahead.stop();
    player.unload();
    image.clear();
}

std::uint32_t SimulatedShow::music_position() const
{
    if (!playing)
        return position_nothing;
    return ahead.running() ? ahead.position() : player.position();
}

std::uint32_t SimulatedShow::music_position_read()
{
    if (reads_in_a_row < reads_before_busy_wait)
        ++reads_in_a_row;
    else   // the next instant at which the position can change
        advance_to((time / per_audio_frame + 1) * per_audio_frame);
    return music_position();
}

ModulePlayer SimulatedShow::take_music()
{
    if (ahead.running())
        player = ahead.finish();
    ModulePlayer taken = std::move(player);
    player = ModulePlayer();
    playing = false;
    return taken;
}

} // namespace mirelo
