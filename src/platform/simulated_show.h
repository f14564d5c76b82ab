// The simulated clock and the music rendered offline in lockstep with it: the
// refresh model on simulated time. The headless backend runs on it from start to
// end; a live player can run on it up to a --from instant, nothing shown or heard,
// and then carry on from its clock reading and its music (take_music). When nobody
// listens, the music is rendered on a thread of its own (MusicWorker), with the
// same reads and the same positions.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/module_player.h"
#include "platform/music_worker.h"

namespace mirelo {

// Units of 1 / (44100 * 60 * fps) s, so that a refresh (44100 * fps units), a
// sampled frame (44100 * 60) and an audio frame (60 * fps) are all whole. Even at
// 1000 fps a five-minute show is under 10^12 units.
using SimTime = std::int64_t;

constexpr int refresh_rate = 60;   // the display the original ran on

class SimulatedShow {
public:
    // Told as the clock passes; every call comes from the thread that drives the show.
    class Listener {
    public:
        virtual ~Listener() = default;
        // The clock passes sample boundary n (n / fps s): the screen as it is now is frame n.
        virtual void frame_boundary(long n) = 0;
        // frames of sound (L, R floats) starting at audio frame first, as heard.
        virtual void audio(const float* lr, int frames, std::int64_t first) = 0;
        // After every move of the clock.
        virtual void clock_moved() {}
        // False when audio() does nothing with what it is given: the sound need not
        // be ready as the clock moves, and audio() is not called while music plays.
        // Asked when the music starts playing; the answer must hold while it plays.
        virtual bool wants_audio() const { return true; }
    };

    explicit SimulatedShow(int fps, Listener* listener = nullptr);

    int fps() const { return rate; }
    SimTime now() const { return time; }
    SimTime units_per_second() const { return per_second; }
    SimTime units_per_sample() const { return per_sample; }
    SimTime units_per_audio_frame() const { return per_audio_frame; }
    std::int64_t audio_frames() const { return rendered; }   // heard up to now
    SimTime seconds_to_time(double seconds) const;

    // ---- the refresh model (see the README's section on timing)
    void wait_vertical_blank();         // to the next refresh
    void before_present();              // waits for the next refresh if none passed since the last present
    void after_present();               // the picture is on the screen now
    void count_down_step();             // one sampled frame
    void other_call() { reads_in_a_row = 0; }   // any call of the core but a position read
    std::uint32_t ticks_ms();           // milliseconds of simulated time
    void advance_to(SimTime until);     // moves the clock on (never back)

    // ---- the music, rendered as the clock moves
    void music_init() { initialised = true; }
    void music_set_volume(int volume);
    void music_load(const std::uint8_t* image, std::size_t size);
    void music_play();
    void music_free();
    // The position as heard now; a busy wait lets one audio frame pass per read.
    std::uint32_t music_position_read();
    std::uint32_t music_position() const;
    bool music_playing() const { return playing; }
    bool music_on_worker() const { return ahead.running(); }   // rendered off this thread now
    int music_volume() const { return volume; }
    int module_number() const { return modules_loaded; }   // 1 once the first module is loaded, 2 ...

    // Hands the module over to a live player, which goes on from exactly here; the
    // show plays silence afterwards.
    ModulePlayer take_music();

private:
    void render_to_now();
    bool module_loaded() const { return ahead.running() || player.loaded(); }

    Listener* listener;
    int rate;
    SimTime per_second, per_refresh, per_sample, per_audio_frame;
    SimTime time = 0;
    long next_boundary = 0;
    std::int64_t rendered = 0;
    bool presented = false;             // a present has happened, in refresh last_present_refresh
    SimTime last_present_refresh = 0;
    int reads_in_a_row = 0;

    bool initialised = false, playing = false;
    int volume = 100;
    int modules_loaded = 0;
    ModulePlayer player;                // the module loaded; the worker's while it runs
    std::vector<std::uint8_t> image;    // what it was loaded from, for the worker's own copies
    // Renders the music while it plays unheard: no listener, or one that wants no
    // audio. Not running otherwise, and never while nothing plays.
    mutable MusicWorker ahead;
    std::vector<float> mix;
};

} // namespace mirelo
