// A scripted backend for unit tests of the shell and display: the test sets what
// the outside world does (display refusals, lost surfaces, messages, music
// positions, the clock) and reads back what the core did.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/backend.h"

namespace mirelo {

class TestBackend final : public Backend {
public:
    // ---- what the world does (set by the test)
    bool mmx = true;
    bool display_open_fails = false;
    bool refuse_24 = false, refuse_32 = false;
    bool create_surface_fails = false;
    std::deque<LockResult> lock_script;          // results of the next locks; ok once empty
    std::deque<WindowMessage> queue;             // the message queue
    // Messages that arrive just before the n-th present (0-based): the keys a
    // person presses while the frames go by.
    std::vector<std::pair<int, WindowMessage>> messages_at_present;
    // Music position answer for the n-th read since music_play (0-based); called
    // only while a module plays. Default: nothing playing (all ones).
    std::function<std::uint32_t(long read)> position_of;
    // Called at every successful lock, before the picture is written: a test can
    // look at the state of the core or queue a message here.
    std::function<void(TestBackend&)> on_lock;
    std::uint32_t ticks_ms = 0;
    std::uint32_t ms_per_present = 0;            // the clock moves on with every presented frame
    int utc_seconds = 2;

    // ---- what the core did (read by the test)
    std::uint8_t screen[screen_height * screen_width * 4] = {};
    int bpp = 0;                                  // the accepted mode
    int pitch = 0;
    int presents = 0;                             // unlocks after a successful lock
    std::vector<std::uint32_t> presented_centre;  // screen pixel (400, 300) at every unlock
    int locks = 0, restores = 0, vblanks = 0;
    int texts = 0;
    std::string last_text;
    int last_text_x = 0, last_text_y = 0;
    std::uint8_t last_text_grey = 0;
    std::vector<std::string> message_boxes;
    std::vector<std::string> music_calls;        // "init", "volume 75", "load", "start", "play", "free"
    int volume = -1;
    bool window_exists = false;
    long position_reads = 0;

    // ---- Backend
    void window_create() override { window_exists = true; }
    void window_destroy() override { window_exists = false; }
    bool cpu_has_mmx() override { return mmx; }
    void show_message_box(const char* text) override { message_boxes.emplace_back(text); }

    bool message_waiting() override { return !queue.empty(); }
    bool message_take(WindowMessage* message) override;
    void message_post(int kind, std::uint32_t wparam) override;

    bool display_open() override { return !display_open_fails; }
    bool display_set_mode(int bits) override;
    bool display_create_surface() override { return !create_surface_fails; }
    void display_close() override {}
    LockResult display_lock(ScreenLock* lock) override;
    void display_restore() override { ++restores; }
    void display_unlock() override;
    void display_wait_vertical_blank() override { ++vblanks; }
    void display_measure_text(const char* text, int length, int* width, int* height) override;
    void display_draw_text(int x, int y, const char* text, int length, std::uint8_t grey) override;

    std::uint32_t clock_ticks_ms() override { return ticks_ms; }
    int clock_utc_seconds() override { return utc_seconds; }

    void music_init() override { music_calls.emplace_back("init"); initialised = true; }
    void music_set_volume(int v) override;
    void music_load(const std::uint8_t* image, std::size_t size) override;
    void music_start() override { music_calls.emplace_back("start"); }
    void music_play() override;
    std::uint32_t music_position_raw() override;
    void music_free() override;

    // Pixel (x, y) of the screen as the core left it, read as 0x00RRGGBB.
    std::uint32_t screen_pixel(int x, int y) const;

private:
    bool initialised = false, loaded = false, playing = false;
    bool locked = false;
    long reads_since_play = 0;
};

// A fresh test backend, made the active one; valid until the next call.
TestBackend& test_backend_install();

} // namespace mirelo
