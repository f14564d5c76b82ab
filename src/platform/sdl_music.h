// The interactive music layer: libopenmpt played through an SDL audio device,
// with the position reported as it is heard; a silent real-time sink when no
// device opens.
#pragma once

#include <SDL.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <vector>

#include "platform/module_player.h"

namespace mirelo {

class LiveMusic {
public:
    ~LiveMusic() { free(); }

    // The device named (nullptr: the system's default) is opened once, by the first
    // init; when it cannot be, one line says why and the silent sink plays instead.
    void choose_device(const char* name) { device_name = name; }
    void init();                      // opens the device (or the silent sink)
    // Stops and resumes the sound and the position together, so nothing jumps on resume.
    void pause(bool paused);
    void set_volume(int volume) { gain.store(volume, std::memory_order_relaxed); }
    void load(const std::uint8_t* image, std::size_t size);
    void start();
    void play();
    // Plays on from a module that was rendered up to now elsewhere (the show run
    // unheard up to --from): position, effects and all, as if it had been heard.
    void take_over(ModulePlayer&& running);
    std::uint32_t position();
    void free();                      // also when nothing is initialised

private:
    static void callback(void* self, Uint8* stream, int bytes);
    void fill(float* out, int frames);
    void publish_event(std::int64_t frame, std::uint32_t raw);
    std::int64_t heard_frame();       // the module frame the speaker plays now (an estimate)
    std::int64_t latency_frames() const { return device_frames + device_frames / 2; }
    std::uint32_t heard_position();
    std::uint32_t silent_sink_position();
    std::uint32_t current_position() { return silent_sink ? silent_sink_position() : heard_position(); }

    // Owned by the audio callback while the device runs: the main thread touches
    // these only between SDL_LockAudioDevice and SDL_UnlockAudioDevice.
    ModulePlayer player;
    bool callback_playing = false;
    std::uint32_t last_event_raw = position_nothing;

    // Read by the main thread without the lock. buffer_start packs the first module
    // frame of the buffer being filled (high 32 bits) and the microsecond clock at
    // that moment (low 32 bits), so both always belong together.
    std::atomic<int> gain{100};
    std::atomic<std::uint64_t> buffer_start{0};
    // Row changes as (frame << 24 | order << 12 | row), single producer: slot
    // n % ring_size holds event n; event_count is published after the slot.
    static constexpr int ring_size = 64;
    std::atomic<std::uint64_t> events[ring_size] = {};
    std::atomic<std::uint64_t> event_count{0};

    // The main thread's own.
    const char* device_name = nullptr;
    SDL_AudioDeviceID device = 0;
    int device_frames = 0;            // frames per device buffer
    bool initialised = false, playing = false, silent_sink = false;
    std::chrono::steady_clock::time_point play_started;
    bool paused = false;
    std::uint32_t paused_position = 0;   // what position() reports while paused
    std::int64_t paused_heard_frame = 0;
    std::chrono::steady_clock::time_point paused_at;
    std::int64_t sink_frames = 0;       // rendered by the silent sink, counted from the module's start
    std::int64_t sink_first_frame = 0;  // where the silent sink's clock started
    std::vector<float> scratch;
};

} // namespace mirelo
