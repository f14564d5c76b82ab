// The simulated show's music where nobody listens, rendered on the worker thread:
// the positions scenes read, the instants busy waits end at and the module handed
// over to a live player must be exactly those of the lockstep render, whatever the
// worker has done ahead or left behind. The real libopenmpt plays a small module
// whose timing keeps moving.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

#include "platform/module_player.h"
#include "platform/simulated_show.h"

namespace mirelo {
namespace {

// ---------------------------------------------------------------- fixture

struct Cell { int row, note, effect, param; };
constexpr int fx_break = 0x0D, fx_extended = 0x0E, fx_speed = 0x0F, fx_global_volume = 0x10, fx_global_slide = 0x11;

// A 1-channel XM, one looping sine, orders 0, 1, 0. The timing moves: speed 3 and 1
// (rows of one tick, 432 frames at tempo 255), tempo changes, a pattern loop
// played three times, a row delayed, a break into the middle of the next pattern,
// the song looping back. The global volume is set and slid, which makes the sound
// depend on where the reads are cut.
std::vector<std::uint8_t> make_module()
{
    const std::vector<Cell> patterns[2] = {
        {{0, 49, fx_speed, 3}, {2, 0, fx_global_slide, 0x04}, {3, 0, fx_global_slide, 0x04},
         {4, 0, fx_speed, 0x50}, {6, 0, fx_global_volume, 0x30}, {8, 54, fx_extended, 0x60},
         {9, 0, fx_global_slide, 0x20}, {11, 0, fx_extended, 0x62}, {12, 0, fx_extended, 0xE2},
         {14, 0, fx_speed, 1}, {15, 0, fx_speed, 0xFF}, {17, 52, 0, 0}, {20, 0, fx_speed, 2},
         {21, 0, fx_speed, 0x7D}, {22, 0, fx_global_volume, 0x40}, {24, 0, fx_break, 0x04}},
        {{0, 56, fx_speed, 6}, {1, 0, fx_extended, 0x92}, {2, 0, fx_extended, 0x91}, {3, 0, 0, 0x47},
         {4, 61, fx_global_slide, 0x01}, {5, 0, fx_extended, 0x91}, {8, 49, fx_global_volume, 0x20},
         {9, 0, fx_extended, 0x92}, {12, 54, fx_speed, 0x78}, {13, 0, fx_extended, 0x91}},
    };
    const int rows[2] = {32, 16};
    std::vector<std::uint8_t> m;
    auto u8 = [&](unsigned v) { m.push_back(std::uint8_t(v)); };
    auto u16 = [&](unsigned v) { u8(v & 0xFF); u8(v >> 8); };
    auto u32 = [&](unsigned v) { u16(v & 0xFFFF); u16(v >> 16); };
    auto text = [&](const char* s, std::size_t n) { for (std::size_t i = 0; i < n; ++i) u8(i < std::strlen(s) ? s[i] : 0); };
    text("Extended Module: ", 17);
    text("moving timing", 20);
    u8(0x1A);
    text("mirelo tests", 20);
    u16(0x0104);
    u32(276);
    u16(3); u16(0); u16(1); u16(2); u16(1); u16(1); u16(3); u16(130);
    const int orders[3] = {0, 1, 0};
    for (int i = 0; i < 256; ++i)
        u8(i < 3 ? orders[i] : 0);
    for (int p = 0; p < 2; ++p) {
        std::vector<std::uint8_t> packed;
        std::size_t next = 0;
        for (int row = 0; row < rows[p]; ++row) {
            if (next == patterns[p].size() || patterns[p][next].row != row) {
                packed.push_back(0x80);
                continue;
            }
            const Cell& c = patterns[p][next++];
            packed.push_back(std::uint8_t(0x80 | (c.note ? 3 : 0) | (c.effect || c.param ? 0x18 : 0)));
            if (c.note) {
                packed.push_back(std::uint8_t(c.note));
                packed.push_back(1);
            }
            if (c.effect || c.param) {
                packed.push_back(std::uint8_t(c.effect));
                packed.push_back(std::uint8_t(c.param));
            }
        }
        u32(9); u8(0); u16(unsigned(rows[p])); u16(unsigned(packed.size()));
        m.insert(m.end(), packed.begin(), packed.end());
    }
    u32(263);
    text("sine", 22); u8(0); u16(1);
    u32(40);
    for (int i = 0; i < 96 + 48 + 48 + 10 + 4; ++i)
        u8(0);
    u16(0);
    for (int i = 0; i < 22; ++i)
        u8(0);
    u32(128); u32(0); u32(0);     // one-shot: the channel stops on a peak
    u8(64); u8(0); u8(0x10); u8(128); u8(0); u8(0);
    text("sine", 22);
    int previous = 0;
    for (int i = 0; i < 64; ++i) {
        int s = int(std::lround(12000 * std::sin(2 * std::numbers::pi * (i + 17) / 64)));
        u16(std::uint16_t(std::int16_t(s - previous)));
        previous = s;
    }
    return m;
}

const std::vector<std::uint8_t>& module()
{
    static const std::vector<std::uint8_t> m = make_module();
    return m;
}

int position_key(std::uint32_t raw) { return int(raw & 0xFFFF) * 256 + int(raw >> 16); }

// Takes the sound as heard: the lockstep render.
struct Ears final : SimulatedShow::Listener {
    bool listening = true;
    std::vector<float> heard;
    void frame_boundary(long) override {}
    void audio(const float* lr, int frames, std::int64_t) override { heard.insert(heard.end(), lr, lr + 2 * frames); }
    bool wants_audio() const override { return listening; }
};

void start_music(SimulatedShow& show, int volume = 100)
{
    show.music_init();
    show.music_set_volume(volume);
    show.music_load(module().data(), module().size());
    show.music_play();
}

// Busy-waits for the next row as a scene waits for its cue.
std::uint32_t wait_for_next_row(SimulatedShow& show)
{
    const std::uint32_t from = show.music_position_read();
    std::uint32_t raw = from;
    while (raw == from)
        raw = show.music_position_read();
    return raw;
}

// ---------------------------------------------------------------- positions

// Frame by frame through two rounds of the song: the worker's answer is the row a
// plain player reaches rendering one frame at a time.
TEST(SimulatedMusic, WorkerPositionsEqualLockstepAtEveryFrame)
{
    if (!MusicWorker::worth_starting())   // on one processor the music stays in lockstep
        GTEST_SKIP() << "a single processor: no worker";
    ModulePlayer reference;
    ASSERT_TRUE(reference.load(module().data(), module().size()));
    SimulatedShow show(60);
    start_music(show);
    ASSERT_TRUE(show.music_on_worker());
    float lr[2];
    std::uint32_t last = reference.position();
    EXPECT_EQ(show.music_position(), last);
    long changes = 0, backwards = 0;
    const long frames = 12L * music_rate;
    for (long k = 1; k <= frames; ++k) {
        show.advance_to(SimTime(k) * show.units_per_audio_frame());
        reference.render(lr, 1, 100);
        const std::uint32_t raw = reference.position();
        ASSERT_EQ(show.music_position(), raw) << "after " << k << " frames";
        changes += raw != last;
        backwards += position_key(raw) < position_key(last);
        last = raw;
    }
    // The fixture did what it is for: many rows, the loop and the song going back.
    EXPECT_GT(changes, 150);
    EXPECT_GE(backwards, 4);
}

// A scene waiting for each next row, with refreshes in between: every wait ends at
// the same audio frame, on the same row, as in lockstep.
TEST(SimulatedMusic, BusyWaitsEndWhereTheyEndInLockstep)
{
    if (!MusicWorker::worth_starting())   // on one processor the music stays in lockstep
        GTEST_SKIP() << "a single processor: no worker";
    Ears ears;
    SimulatedShow lockstep(60, &ears), worker(60);
    start_music(lockstep);
    start_music(worker);
    ASSERT_FALSE(lockstep.music_on_worker());
    ASSERT_TRUE(worker.music_on_worker());
    for (int cue = 0; cue < 120; ++cue) {
        for (int i = 0; i < cue % 3; ++i) {
            lockstep.wait_vertical_blank();
            worker.wait_vertical_blank();
        }
        const std::uint32_t expected = wait_for_next_row(lockstep);
        EXPECT_EQ(wait_for_next_row(worker), expected) << "cue " << cue;
        ASSERT_EQ(worker.audio_frames(), lockstep.audio_frames()) << "cue " << cue;
    }
}

// A show that goes on for a long while without a read (a scene timed by the clock)
// and then reads: rows passed unread do not hold the worker back.
TEST(SimulatedMusic, ReadAfterLongUnreadStretch)
{
    ModulePlayer reference;
    ASSERT_TRUE(reference.load(module().data(), module().size()));
    SimulatedShow show(60);
    start_music(show);
    std::vector<float> scratch(2 * 735);
    for (int n = 0; n < 80 * 60; ++n) {   // 80 s: well over a thousand rows
        show.wait_vertical_blank();
        reference.render(scratch.data(), 735, 100);
    }
    EXPECT_EQ(show.music_position(), reference.position());
}

// ---------------------------------------------------------------- hand-over

// The same show played twice, once heard (lockstep) and once unheard (worker):
// count-down, refreshes, busy waits, volume changes; then the module goes to a live
// player while the worker is ahead of the show and behind with the sound. Both
// players must be one and the same from there on, sound, frames and position.
TEST(SimulatedMusic, HandOverWhileAheadGivesTheLockstepPlayer)
{
    if (!MusicWorker::worth_starting())   // on one processor the music stays in lockstep
        GTEST_SKIP() << "a single processor: no worker";
    // Cut differently, the reads up to some instants leave another state behind
    // (after 107676 frames, for one): else this test could not tell reads merged
    // from reads as made.
    auto after_reads_of = [](long frames) {
        ModulePlayer player;
        player.load(module().data(), module().size());
        std::vector<float> lr(2 * 4096);
        for (long k = 0; k < 107676; k += frames)
            player.render(lr.data(), int(std::min(frames, 107676 - k)), 100);
        player.render(lr.data(), 4096, 100);
        return lr;
    };
    ASSERT_NE(after_reads_of(64), after_reads_of(4096)) << "the fixture's state no longer depends on the reads' cuts";
    Ears ears;
    SimulatedShow lockstep(60, &ears), worker(60);
    for (SimulatedShow* show : {&lockstep, &worker}) {
        for (int step = 0; step < 5; ++step)
            show->count_down_step();
        start_music(*show, 80);
        for (int scene = 0; scene < 24; ++scene) {
            for (int i = 0; i < scene % 4; ++i)
                show->wait_vertical_blank();
            wait_for_next_row(*show);
            show->before_present();
            show->after_present();
            if (scene % 7 == 3)
                show->music_set_volume(20 + scene);
        }
        // Then frame by frame, as a busy wait reads, up to an instant after which
        // reads cut otherwise would have left another state.
        const std::int64_t start = 5 * 735;
        ASSERT_LT(show->audio_frames(), start + 100000);
        while (show->audio_frames() < start + 100000)
            show->wait_vertical_blank();
        while (show->audio_frames() < start + 107676)
            show->music_position_read();
    }
    ASSERT_TRUE(worker.music_on_worker());
    EXPECT_EQ(worker.music_volume(), lockstep.music_volume());
    EXPECT_EQ(worker.music_position(), lockstep.music_position());
    ModulePlayer heard = lockstep.take_music(), unheard = worker.take_music();
    EXPECT_FALSE(worker.music_on_worker());
    EXPECT_FALSE(worker.music_playing());
    EXPECT_EQ(worker.music_position(), position_nothing);
    ASSERT_TRUE(unheard.loaded());
    ASSERT_EQ(unheard.frames_rendered(), heard.frames_rendered());
    ASSERT_GT(heard.frames_rendered(), 2 * music_rate);
    // The live player goes on in callback slices.
    std::vector<float> a(2 * 64), b(a.size());
    for (int slice = 0; slice < 2 * music_rate / 64; ++slice) {
        heard.render(a.data(), 64, 80);
        unheard.render(b.data(), 64, 80);
        ASSERT_EQ(a, b) << "slice " << slice;
        ASSERT_EQ(unheard.position(), heard.position()) << "slice " << slice;
    }
}

// ---------------------------------------------------------------- where the worker runs

TEST(SimulatedMusic, WorkerOnlyWhileMusicPlaysUnheard)
{
    const std::uint8_t junk[64] = {1, 2, 3};
    struct Case { const char* name; bool listener, listening, play, good_image; bool worker; };
    const Case cases[] = {
        {"no listener", false, false, true, true, true},
        {"a listener wanting no audio", true, false, true, true, true},
        {"a listener wanting audio", true, true, true, true, false},
        {"loaded, not played", false, false, false, true, false},
        {"a bad image", false, false, true, false, false},
    };
    for (const Case& c : cases) {
        Ears ears;
        ears.listening = c.listening;
        SimulatedShow show(60, c.listener ? &ears : nullptr);
        show.music_init();
        c.good_image ? show.music_load(module().data(), module().size()) : show.music_load(junk, sizeof junk);
        if (c.play)
            show.music_play();
        show.wait_vertical_blank();
        EXPECT_EQ(show.music_on_worker(), c.worker && MusicWorker::worth_starting()) << c.name;
        if (c.listener) {   // audio() is called while the sound is there to be had
            EXPECT_EQ(ears.heard.size(), show.music_on_worker() ? 0u : 2u * 735) << c.name;
        }
    }
}

// Loads and frees while the worker is ahead: each load starts the song afresh, a
// free stops it, and a later play goes on from the player's own frames.
TEST(SimulatedMusic, LoadAndFreeWhileTheWorkerIsAhead)
{
    SimulatedShow show(60);
    ModulePlayer reference;
    std::vector<float> scratch(2 * 735);
    auto play_and_compare = [&](int refreshes) {
        for (int n = 0; n < refreshes; ++n) {
            show.wait_vertical_blank();
            reference.render(scratch.data(), 735, 100);
            ASSERT_EQ(show.music_position(), reference.position()) << "refresh " << n;
        }
    };
    start_music(show);
    ASSERT_TRUE(reference.load(module().data(), module().size()));
    play_and_compare(90);
    show.music_load(module().data(), module().size());   // ahead by then: dropped
    EXPECT_FALSE(show.music_on_worker());
    EXPECT_EQ(show.music_position(), position_nothing);
    show.music_play();
    ASSERT_TRUE(reference.load(module().data(), module().size()));
    play_and_compare(150);
    show.music_free();
    EXPECT_FALSE(show.music_on_worker());
    EXPECT_EQ(show.music_position(), position_nothing);
    show.music_play();                                    // freed: nothing to play
    EXPECT_FALSE(show.music_playing());
    start_music(show);
    ASSERT_TRUE(reference.load(module().data(), module().size()));
    play_and_compare(60);
}

} // namespace
} // namespace mirelo
