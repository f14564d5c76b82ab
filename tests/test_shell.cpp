// The shell's clocks, window procedure, count-down, start-up and timeline, driven
// through the scripted test backend.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "display/display.h"
#include "platform/test_backend.h"
#include "shell/shell.h"

using namespace mirelo;

namespace {

// The shell keeps its state in globals, as the program does; every test starts
// from the values the program starts with.
struct Shell : ::testing::Test {
    TestBackend* backend = nullptr;

    void SetUp() override
    {
        backend = &test_backend_install();
        reset_run_state();
        fade_colour = 0;
    }

    void TearDown() override { reset_run_state(); }

    int count_calls(const std::string& name) const
    {
        return int(std::count(backend->music_calls.begin(), backend->music_calls.end(), name));
    }

    void press(int key) { backend->queue.push_back({message_key_down, key, std::uint32_t(key)}); }
};

std::uint32_t raw_position(int order, int row) { return std::uint32_t(order) | std::uint32_t(row) << 16; }

} // namespace

TEST_F(Shell, MusicPositionTakesTheLowBytesOfOrderAndRow)
{
    struct { std::uint32_t raw; int position; } const cases[] = {
        {raw_position(2, 56), 568},  {raw_position(3, 0), 768},   {raw_position(0, 0), 0},
        {raw_position(20, 0), 5120}, {0x01030104u, 4 * 256 + 3}, {0xFFFFFFFFu, 65535},
    };
    for (const auto& c : cases) {
        backend->position_of = [&](long) { return c.raw; };
        start_music(nullptr, 0);
        EXPECT_EQ(music_position(), c.position) << std::hex << c.raw;
        music_free();
    }
    EXPECT_EQ(music_position(), music_position_none);
}

TEST_F(Shell, WaitForMusicSetsTheParameterAndReturnsAtOnceWithNothingPlaying)
{
    wait_for_music(5120, 77);
    EXPECT_EQ(scene_parameter, 77);
    EXPECT_EQ(backend->position_reads, 1);

    backend->position_of = [](long read) { return raw_position(int(read / 10), 0); };
    start_music(nullptr, 0);
    wait_for_music(music_position_of(3, 0), 20);
    EXPECT_EQ(scene_parameter, 20);
    EXPECT_EQ(music_position(), 768);
    EXPECT_EQ(backend->position_reads, 1 + 31 + 1);
}

TEST_F(Shell, SceneTimeIsZeroWithTheTimerOffAndAbout45PerSecond)
{
    backend->ticks_ms = 123456;
    start_scene_timer();
    backend->ticks_ms += 5000;
    update_scene_time();
    EXPECT_EQ(SceneTime, 0.0f);
    EXPECT_EQ(scene_timer_start, 0.0f);

    timer_enabled = 1;
    backend->ticks_ms = 1000;
    start_scene_timer();
    backend->ticks_ms += 1000;
    update_scene_time();
    EXPECT_NEAR(SceneTime, 45.0597, 0.001);

    // After days of uptime the single-precision start leaves a few milliseconds of slack.
    backend->ticks_ms = 300000000u;
    start_scene_timer();
    update_scene_time();
    EXPECT_NE(SceneTime, 0.0f);
    EXPECT_LT(std::abs(SceneTime), 2.0f);
}

TEST_F(Shell, VolumeKeysStepByFiveWithinTheRange)
{
    for (int expected : {80, 85, 90, 95, 100, 100}) {
        press(key_pad_plus);
        dispatch_pending_messages();
        EXPECT_EQ(music_volume, expected);
        EXPECT_EQ(backend->volume, expected);      // passed on even with nothing loaded
    }
    music_volume = 75;
    for (int i = 0; i < 16; ++i) {
        press(key_pad_minus);
        dispatch_pending_messages();
    }
    EXPECT_EQ(music_volume, 0);
    EXPECT_EQ(backend->volume, 0);
}

TEST_F(Shell, MTwiceRestoresBlendingWithABlackHistory)
{
    fill_history_frame(0x00FFFFFF);
    press(key_m);
    press(key_m);
    press(key_z);
    dispatch_pending_messages();
    EXPECT_EQ(blend_enabled, 1);
    EXPECT_EQ(halftone_enabled, 1);
    EXPECT_EQ(HistoryFrame[1000], 0u);
    halftone_enabled = 0;
}

TEST_F(Shell, EscapeFreesTheMusicThenCloseAndDestroyFollow)
{
    backend->position_of = [](long) { return raw_position(1, 2); };
    start_music(nullptr, 0);
    backend->window_create();
    press(key_escape);
    press(key_m);
    // One pump: Escape posts a close, which is taken in the same pump and destroys the window.
    dispatch_pending_messages();
    EXPECT_EQ(quit_requested, 1);
    EXPECT_EQ(music_position(), music_position_none);
    EXPECT_FALSE(backend->window_exists);
    EXPECT_EQ(count_calls("free"), 2);             // Escape, then the destruction: the second has nothing to free
    EXPECT_TRUE(backend->queue.empty());           // the quit messages were taken out and dropped
    EXPECT_EQ(blend_enabled, 0);                   // keys after Escape still act
}

TEST_F(Shell, CloseFromTheWindowSystemActsLikeEscape)
{
    backend->queue.push_back({message_close, 0, 0});
    dispatch_pending_messages();
    EXPECT_EQ(quit_requested, 1);
    EXPECT_EQ(count_calls("free"), 1);
}

TEST_F(Shell, CountDownShowsThreeDigitsInTheGreyOfTheNextCount)
{
    struct { int call; const char* text; int grey; } const expected[] = {
        {1, "<100>", 251}, {2, "<098>", 247}, {35, "<050>", 125}, {68, "<002>", 3}, {70, "<000>", 253},
    };
    int call = 0;
    for (const auto& e : expected) {
        while (call < e.call) {
            show_loading_count();
            ++call;
        }
        EXPECT_EQ(backend->last_text, e.text) << e.call;
        EXPECT_EQ(backend->last_text_grey, e.grey) << e.call;
    }
    int width = 0, height = 0;
    backend->display_measure_text("<000>", 5, &width, &height);
    EXPECT_EQ(backend->last_text_x, (800 - width) / 2);
    EXPECT_EQ(backend->last_text_y, (600 - height) / 2);
    EXPECT_EQ(backend->texts, 70);
}

TEST_F(Shell, StartUpFallsBackTo32BitsAndFailsWithTheMessages)
{
    backend->refuse_24 = true;
    EXPECT_TRUE(start_up());
    EXPECT_EQ(screen_bpp, 32);
    EXPECT_EQ(backend->locks, 1);                  // the screen was cleared

    backend = &test_backend_install();
    EXPECT_TRUE(start_up());
    EXPECT_EQ(screen_bpp, 24);

    struct { const char* what; void (*script)(TestBackend&); const char* message; } const failures[] = {
        {"both depths refused", [](TestBackend& b) { b.refuse_24 = b.refuse_32 = true; }, "DirectDraw Init FAILED"},
        {"no display", [](TestBackend& b) { b.display_open_fails = true; }, "DirectDraw Init FAILED"},
        {"no surface", [](TestBackend& b) { b.create_surface_fails = true; }, "DirectDraw Init FAILED"},
        {"no MMX", [](TestBackend& b) { b.mmx = false; }, "MMX Not Found !"},
    };
    for (const auto& f : failures) {
        backend = &test_backend_install();
        f.script(*backend);
        EXPECT_EQ(run_demo(), 1) << f.what;            // a start-up failure is a failure
        ASSERT_EQ(backend->message_boxes.size(), 1u) << f.what;
        EXPECT_EQ(backend->message_boxes[0], f.message);
        EXPECT_EQ(backend->texts, 0) << f.what;    // nothing of the precalculation ran
        EXPECT_TRUE(backend->music_calls.empty()) << f.what;
        EXPECT_FALSE(backend->window_exists) << f.what;
    }
}

TEST_F(Shell, EscapeDuringTheCountDownEndsWithoutMusic)
{
    press(key_escape);
    EXPECT_EQ(run_demo(), 0);
    EXPECT_EQ(quit_requested, 1);
    EXPECT_EQ(backend->texts, 35);                  // every patch still steps the count-down, no texture does
    EXPECT_EQ(count_calls("play"), 0);
    EXPECT_EQ(count_calls("init"), 0);
    EXPECT_EQ(backend->vblanks, 0);
}

TEST_F(Shell, WithoutMusicTheTimelineRunsThroughToTheFiftyTwoFrameFade)
{
    // The music layer never plays: every wait and scene ends at once.
    EXPECT_EQ(run_demo(), 0);
    EXPECT_EQ(count_calls("play"), 2);
    EXPECT_EQ(count_calls("free"), 2);
    EXPECT_GE(backend->vblanks, 150 + 52);          // the held picture, the fade and whatever the scenes wait
    EXPECT_EQ(backend->texts, 68);                  // 35 patches, then 33 textures
    std::vector<std::uint32_t> greys;
    for (int g = 255; g >= 0; g -= 5)
        greys.push_back(std::uint32_t(g) * 0x010101u);
    ASSERT_GE(backend->presented_centre.size(), greys.size());
    std::vector<std::uint32_t> tail(backend->presented_centre.end() - std::ptrdiff_t(greys.size()),
                                    backend->presented_centre.end());
    EXPECT_EQ(tail, greys);
    EXPECT_EQ(backend->music_calls.front(), "init");
    EXPECT_EQ(backend->music_calls[1], "volume 75");
}

TEST_F(Shell, EscapeDuringTheFinalFadeEndsAfterThatFrame)
{
    int fade_frames = 0;
    backend->on_lock = [&](TestBackend& b) {
        if (b.vblanks > 150) {                      // past the held picture: the fade has begun
            ++fade_frames;
            if (fade_frames == 3)
                b.queue.push_back({message_key_down, key_escape, key_escape});
        }
    };
    EXPECT_EQ(run_demo(), 0);
    EXPECT_EQ(fade_frames, 4);                      // the key reaches the pump of the next frame, which is still shown
    EXPECT_EQ(quit_requested, 1);
}

TEST_F(Shell, VolumeChosenInThePrecalculationReachesBothModules)
{
    press(key_pad_minus);
    press(key_pad_minus);
    run_demo();
    EXPECT_EQ(count_calls("volume 65"), 3);        // the key, then each module's start
}

TEST_F(Shell, EscapeDuringTheFirstSceneEndsAfterThatFrameAndSkipsTheRest)
{
    // The music crawls through order 0, so the first scene draws frame after frame.
    backend->position_of = [](long read) { return raw_position(0, int(read / 50 % 64)); };
    backend->messages_at_present.push_back({10, {message_key_down, key_escape, key_escape}});
    int frames_after_quit = 0;
    backend->on_lock = [&](TestBackend&) { frames_after_quit += quit_requested; };
    EXPECT_EQ(run_demo(), 0);
    EXPECT_EQ(frames_after_quit, 1);                // the frame whose pump took the key is still shown
    EXPECT_EQ(backend->vblanks, 0);                 // no held title picture, no closing fade
    EXPECT_EQ(count_calls("play"), 1);              // the second module never starts
}
