// SDL audio behind the interactive music calls.
#include "platform/sdl_music.h"

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/platform.h"

namespace mirelo {

namespace {

// The callback renders in slices this long and records a row change after each,
// so an event is at most 1.5 ms late.
constexpr int slice_frames = 64;
constexpr int device_buffer_frames = 512;
constexpr std::uint32_t event_position_mask = 0xFFF;

std::uint32_t clock_us()
{
    using namespace std::chrono;
    return std::uint32_t(duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count());
}

bool sink_notice_given = false;

// alsa-lib reports every failed probe of a missing sound card on stderr, some
// sixteen lines before SDL gives up; our own one line says it all. SDL loads
// the library itself, so it is reached the same way: where it is not installed
// there is nothing to quieten.
void quiet_alsa_error(const char*, int, const char*, int, const char*, ...) {}

void quieten_alsa()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
    if (!alsa)
        return;
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    auto set_handler = reinterpret_cast<int (*)(Handler)>(dlsym(alsa, "snd_lib_error_set_handler"));
    if (set_handler)
        set_handler(&quiet_alsa_error);
    // Kept loaded: the handler must stay installed while SDL uses the library.
}

bool start_audio()
{
    quieten_alsa();
    return SDL_WasInit(SDL_INIT_AUDIO) || SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
}

} // namespace

bool list_audio_devices()
{
    if (!start_audio()) {
        std::fprintf(stderr, "mirelo: no audio: %s\n", SDL_GetError());
        return false;
    }
    int count = SDL_GetNumAudioDevices(0);
    for (int i = 0; i < count; ++i)
        if (const char* name = SDL_GetAudioDeviceName(i, 0))
            std::printf("%s\n", name);
    // To stderr, so that the list alone can be piped: it depends on SDL's driver.
    const char* driver = SDL_GetCurrentAudioDriver();
    std::fprintf(stderr, "mirelo: %d output device%s through SDL's %s driver (SDL_AUDIODRIVER chooses another)\n",
                 count, count == 1 ? "" : "s", driver ? driver : "no");
    return true;
}

void LiveMusic::init()
{
    if (initialised)
        return;
    initialised = true;
    silent_sink = false;
    device = 0;
    if (start_audio()) {
        SDL_AudioSpec want{}, have{};
        want.freq = music_rate;
        want.format = AUDIO_F32SYS;
        want.channels = 2;
        want.samples = device_buffer_frames;
        want.callback = &LiveMusic::callback;
        want.userdata = this;
        // No changes allowed: SDL converts for the device, and the callback always
        // gets 44100 Hz float stereo in 512-frame buffers.
        device = SDL_OpenAudioDevice(device_name, 0, &want, &have, 0);
        device_frames = have.samples ? have.samples : device_buffer_frames;
    }
    if (device == 0) {
        silent_sink = true;
        if (!sink_notice_given && device_name)
            std::fprintf(stderr, "mirelo: cannot open the audio device '%s' (%s); the music plays silently\n",
                         device_name, SDL_GetError());
        else if (!sink_notice_given)
            std::fprintf(stderr, "mirelo: no audio device (%s); the music plays silently\n", SDL_GetError());
        sink_notice_given = true;
        return;
    }
    SDL_PauseAudioDevice(device, 0);
}

void LiveMusic::load(const std::uint8_t* image, std::size_t size)
{
    playing = false;
    if (device)
        SDL_LockAudioDevice(device);
    callback_playing = false;
    bool ok = initialised && player.load(image, size);
    if (!ok)
        player.unload();
    if (device)
        SDL_UnlockAudioDevice(device);
}

void LiveMusic::start()
{
    if (device)
        SDL_PauseAudioDevice(device, 0);
}

void LiveMusic::play()
{
    if (!initialised || !player.loaded())
        return;
    if (device)
        SDL_LockAudioDevice(device);
    std::uint32_t first = player.position();
    std::int64_t first_frame = player.frames_rendered();
    event_count.store(0, std::memory_order_relaxed);
    publish_event(first_frame, first);
    last_event_raw = first;
    buffer_start.store(std::uint64_t(std::uint32_t(first_frame)) << 32 | clock_us(), std::memory_order_release);
    callback_playing = true;
    if (device)
        SDL_UnlockAudioDevice(device);
    playing = true;
    play_started = std::chrono::steady_clock::now();
    sink_frames = sink_first_frame = first_frame;
}

void LiveMusic::take_over(ModulePlayer&& running)
{
    if (!initialised)
        return;
    if (device)
        SDL_LockAudioDevice(device);
    callback_playing = false;
    player = std::move(running);
    if (device)
        SDL_UnlockAudioDevice(device);
    play();
}

void LiveMusic::pause(bool pause)
{
    if (pause == paused)
        return;
    if (pause) {
        if (device)
            SDL_PauseAudioDevice(device, 1);
        if (playing)
            paused_position = current_position();
        paused_heard_frame = heard_frame();
        paused_at = std::chrono::steady_clock::now();
        paused = true;
        return;
    }
    paused = false;
    // The silent sink's clock skips the pause; the device's estimate goes on from
    // the frame heard when it stopped, until the callback's next buffer corrects it.
    play_started += std::chrono::steady_clock::now() - paused_at;
    if (device) {
        buffer_start.store(std::uint64_t(std::uint32_t(paused_heard_frame + latency_frames())) << 32 | clock_us(),
                           std::memory_order_release);
        SDL_PauseAudioDevice(device, 0);
    }
}

void LiveMusic::free()
{
    if (device) {
        SDL_CloseAudioDevice(device);   // waits for the callback, which never runs again
        device = 0;
    }
    player.unload();
    callback_playing = playing = false;
    initialised = silent_sink = paused = false;
}

std::uint32_t LiveMusic::position()
{
    if (!playing)
        return position_nothing;
    return paused ? paused_position : current_position();
}

// No device: the main thread renders what is due by the wall clock and drops it,
// so the position moves at real time with no drift.
std::uint32_t LiveMusic::silent_sink_position()
{
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - play_started).count();
    std::int64_t due = sink_first_frame + std::llround(seconds * music_rate) - sink_frames;
    scratch.resize(2 * 4096);
    while (due > 0) {
        int count = int(std::min<std::int64_t>(due, 4096));
        player.render(scratch.data(), count, gain.load(std::memory_order_relaxed));
        sink_frames += count;
        due -= count;
    }
    return player.position();
}

// What the speaker plays now: the buffer the callback last began was heard about
// one device buffer (the one then playing) plus half a buffer of device and mixer
// delay later. The latency is an estimate; this machine has no sound card to measure.
std::int64_t LiveMusic::heard_frame()
{
    std::uint64_t start = buffer_start.load(std::memory_order_acquire);
    std::int64_t first_frame = std::int64_t(start >> 32);
    std::uint32_t elapsed_us = clock_us() - std::uint32_t(start);   // modulo 2^32: reads are frequent
    return first_frame + std::int64_t(elapsed_us) * music_rate / 1000000 - latency_frames();
}

std::uint32_t LiveMusic::heard_position()
{
    std::int64_t heard = heard_frame();

    std::uint64_t count = event_count.load(std::memory_order_acquire);
    if (count == 0)
        return position_nothing;
    // Look back over the newest events only: the callback adds at most one per slice,
    // far too few to lap a reader that scans a handful of slots.
    std::uint64_t oldest = count > ring_size / 2 ? count - ring_size / 2 : 0;
    std::uint64_t e = 0;
    for (std::uint64_t n = count; n-- > oldest;) {
        e = events[n % ring_size].load(std::memory_order_acquire);
        if (std::int64_t(e >> 24) <= heard)
            break;
    }
    return pack_position(int((e >> 12) & event_position_mask), int(e & event_position_mask));
}

void LiveMusic::publish_event(std::int64_t frame, std::uint32_t raw)
{
    std::uint64_t order = raw & event_position_mask, row = (raw >> 16) & event_position_mask;
    std::uint64_t n = event_count.load(std::memory_order_relaxed);
    events[n % ring_size].store(std::uint64_t(frame) << 24 | order << 12 | row, std::memory_order_release);
    event_count.store(n + 1, std::memory_order_release);
}

void LiveMusic::callback(void* self, Uint8* stream, int bytes)
{
    static_cast<LiveMusic*>(self)->fill(reinterpret_cast<float*>(stream), bytes / int(2 * sizeof(float)));
}

void LiveMusic::fill(float* out, int frames)
{
    if (!callback_playing) {
        std::fill(out, out + 2 * frames, 0.0f);
        return;
    }
    buffer_start.store(std::uint64_t(std::uint32_t(player.frames_rendered())) << 32 | clock_us(),
                       std::memory_order_release);
    int volume = gain.load(std::memory_order_relaxed);
    for (int done = 0; done < frames; done += slice_frames) {
        int count = std::min(slice_frames, frames - done);
        player.render(out + 2 * done, count, volume);
        std::uint32_t raw = player.position();
        if (raw != last_event_raw) {
            publish_event(player.frames_rendered() - 1, raw);
            last_event_raw = raw;
        }
    }
}

} // namespace mirelo
