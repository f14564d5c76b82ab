// The browser backend: every call of platform.h, built with emscripten for the page
// in web/. The core's loops block and the page must not, so under Asyncify each
// present, vertical-blank wait, count-down step and (now and then) position read
// hands control back to the browser and resumes when it has painted or waited.
//
// Two clocks. Live: the browser's animation clock paces a 60 Hz refresh grid and the
// music plays in an AudioWorklet, the position read being the one heard. Simulated
// (the page's deterministic mode): the clock and the offline music of the headless
// backend, so that the screen at a music position equals the native tools' frame.
//
// platform.cpp's virtual dispatch is left out of this build on purpose: Asyncify has
// to unwind through every call that can reach a yield, and direct calls let it ignore
// indirect ones (the core makes none on those paths).
#include <emscripten.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <deque>
#include <vector>

#include "platform/platform.h"
#include "platform/web/web_host.h"

namespace mirelo {

namespace {

constexpr int music_rate = 44100;
constexpr std::uint32_t position_nothing = 0xFFFFFFFFu;

// Simulated time as the headless backend keeps it at 60 frames a second: units of
// 1 / (44100 * 60 * 60) s, so that a refresh and an audio frame are both whole.
using SimTime = std::int64_t;
constexpr int refresh_rate = 60;
constexpr SimTime units_per_second = SimTime(music_rate) * refresh_rate * refresh_rate;
constexpr SimTime units_per_refresh = SimTime(music_rate) * refresh_rate;
constexpr SimTime units_per_audio_frame = SimTime(refresh_rate) * refresh_rate;
// Only a loop that reads the position more often than this with nothing else in
// between is a busy wait; from then on each read lets one audio frame pass.
constexpr int reads_before_busy_wait = 8;
constexpr int render_chunk = 4096;

// The part of the screen the presenter writes (the line-doubled 320 x 200 frame).
constexpr int picture_left = 80, picture_top = 100, picture_width = 640, picture_height = 400;

// How long the live core may run between two yields before the page's own events
// (keys, the worklet's position messages) are kept waiting noticeably.
constexpr double live_yield_ms = 2.0;
// The simulated run never waits; it yields this often so the page stays responsive.
constexpr double simulated_yield_ms = 50.0;

enum class CaptureState : unsigned char { waiting, armed, written };

struct Capture {
    int module;         // 1 or 2
    int position;       // order * 256 + row
    CaptureState state;
};

struct WebPlatform {
    bool simulated = false;
    int bpp = 0;
    bool surface = false;
    std::vector<std::uint8_t> screen = std::vector<std::uint8_t>(std::size_t(screen_width) * screen_height * 4);
    std::vector<std::uint8_t> rgba = std::vector<std::uint8_t>(std::size_t(picture_width) * picture_height * 4, 255);
    std::deque<WindowMessage> queue;
    double last_yield_ms = 0;
    int last_present_tick = -1;

    bool music_initialised = false;
    bool playing = false;
    int volume = 100;

    // simulated clock only
    SimTime now = 0;
    bool presented = false;          // a present has happened, in refresh last_present_refresh
    SimTime last_present_refresh = 0;
    int reads_in_a_row = 0;          // position reads with no other call of the core in between
    std::int64_t audio_frames = 0;
    int module_number = 0;
    bool module_loaded = false;
    std::vector<Capture> captures;
    int captures_left = 0;
    bool quit_queued = false;
};

WebPlatform web;

int bytes_per_pixel() { return web.bpp ? web.bpp / 8 : 4; }

// Live: the next refresh, or the one after a pause; the show stands still in between
// (the page suspends the music and stops the core's clock), and keys still arrive.
int wait_for_refresh(int after)
{
    int tick = web_host_wait_tick(after);
    while (web_host_paused())
        tick = web_host_wait_tick(tick);
    web.last_yield_ms = web_host_now_ms();
    return tick;
}

void yield_to_page()
{
    web_host_yield();
    web.last_yield_ms = web_host_now_ms();
}

void pump_keys()
{
    for (;;) {
        int key = web_host_take_key();
        if (key == 0)
            return;
        if (key < 0)
            web.queue.push_back({message_close, 0, 0});
        else
            web.queue.push_back({message_key_down, key, std::uint32_t(key)});
    }
}

// The canvas shows the picture area, as the desktop player does: the presenter
// writes nothing else, and the count-down's cell lies inside it. The canvas wants
// R, G, B, A; the screen holds B, G, R (, X).
void show_screen()
{
    const int step = bytes_per_pixel();
    std::uint8_t* to = web.rgba.data();
    for (int y = picture_top; y < picture_top + picture_height; ++y) {
        const std::uint8_t* from = web.screen.data() + (std::size_t(y) * screen_width + picture_left) * step;
        for (int x = 0; x < picture_width; ++x, from += step, to += 4) {
            to[0] = from[2];
            to[1] = from[1];
            to[2] = from[0];
        }
    }
    web_host_present(web.rgba.data());
}

// ---------------------------------------------------------------- simulated clock

void render_audio_to_now()
{
    std::int64_t due = web.now / units_per_audio_frame;
    while (web.audio_frames < due) {
        int count = int(std::min<std::int64_t>(render_chunk, due - web.audio_frames));
        if (web.playing)
            web_host_offline_render(count);
        web.audio_frames += count;
    }
}

void advance_to(SimTime until)
{
    web.now = until;
    render_audio_to_now();
    if (web_host_now_ms() - web.last_yield_ms >= simulated_yield_ms) {
        show_screen();
        yield_to_page();
        pump_keys();
    }
}

std::uint32_t simulated_position()
{
    return web.playing ? web_host_offline_position() : position_nothing;
}

// A capture is armed by the first position read that finds its module at or past its
// position, and written at the next present: the first picture a scene drew after
// seeing that position, as the headless backend takes it.
void arm_captures()
{
    if (!web.playing || web.captures_left == 0)
        return;
    std::uint32_t raw = simulated_position();
    int position = int(raw & 0xFF) * 256 + int((raw >> 16) & 0xFF);
    for (Capture& c : web.captures)
        if (c.state == CaptureState::waiting && c.module == web.module_number && position >= c.position)
            c.state = CaptureState::armed;
}

void write_armed_captures()
{
    for (std::size_t i = 0; i < web.captures.size(); ++i) {
        Capture& c = web.captures[i];
        if (c.state != CaptureState::armed)
            continue;
        web_host_capture(int(i), web.screen.data(), bytes_per_pixel());
        c.state = CaptureState::written;
        --web.captures_left;
    }
    if (!web.captures.empty() && web.captures_left == 0 && !web.quit_queued) {
        web.queue.push_back({message_key_down, key_escape, key_escape});
        web.quit_queued = true;
    }
}

} // namespace

// ---------------------------------------------------------------- set-up

bool platform_start(const PlatformOptions&)
{
    web.simulated = web_host_simulated() != 0;
    int count = std::clamp(web_host_capture_count(), 0, max_captures);
    for (int i = 0; i < count; ++i)
        web.captures.push_back({web_host_capture_module(i), web_host_capture_position(i), CaptureState::waiting});
    web.captures_left = count;
    web.last_yield_ms = web_host_now_ms();
    return true;
}

void platform_stop()
{
    music_free();
}

// ---------------------------------------------------------------- window and start-up

void window_create() {}
void window_destroy() {}
bool cpu_has_mmx() { return true; }   // the packed byte arithmetic is portable C++ here
void show_message_box(const char* text) { web_host_message(text); }

// ---------------------------------------------------------------- messages

bool message_waiting()
{
    pump_keys();
    return !web.queue.empty();
}

bool message_take(WindowMessage* message)
{
    pump_keys();
    if (web.queue.empty()) {   // nothing waits here: the page's events arrive only between yields
        *message = {message_none, 0, 0};
        return true;
    }
    *message = web.queue.front();
    web.queue.pop_front();
    return message->kind != message_quit;
}

void message_post(int kind, std::uint32_t wparam)
{
    web.queue.push_back({kind, kind == message_key_down ? int(wparam) : 0, wparam});
}

// ---------------------------------------------------------------- display

bool display_open() { return true; }

bool display_set_mode(int bits)
{
    if (bits != 24 && bits != 32)
        return false;
    web.bpp = bits;
    return true;
}

bool display_create_surface()
{
    std::fill(web.screen.begin(), web.screen.end(), 0);
    web.surface = true;
    show_screen();
    return true;
}

void display_close() { web.surface = false; }

LockResult display_lock(ScreenLock* lock)
{
    web.reads_in_a_row = 0;
    if (!web.surface || web.bpp == 0)
        return LockResult::failed;
    if (web.simulated) {
        // The pacing wait comes before the new picture is in place, as on the headless clock.
        SimTime refresh = web.now / units_per_refresh;
        if (web.presented && refresh == web.last_present_refresh)
            advance_to((refresh + 1) * units_per_refresh);
    }
    lock->pixels = web.screen.data();
    lock->pitch = screen_width * bytes_per_pixel();
    lock->height = screen_height;
    return LockResult::ok;
}

void display_restore() {}

void display_unlock()
{
    web.reads_in_a_row = 0;
    if (web.simulated) {
        web.presented = true;
        web.last_present_refresh = web.now / units_per_refresh;
        write_armed_captures();
        return;
    }
    pump_keys();
    show_screen();
    // Presenting waits for the next refresh only if none has passed since the last present.
    int tick = web_host_tick();
    if (tick == web.last_present_tick || web_host_paused())
        tick = wait_for_refresh(tick);
    web.last_present_tick = tick;
}

void display_wait_vertical_blank()
{
    web.reads_in_a_row = 0;
    if (web.simulated) {
        advance_to((web.now / units_per_refresh + 1) * units_per_refresh);
        return;
    }
    pump_keys();
    wait_for_refresh(web_host_tick());
}

void display_measure_text(const char* text, int length, int* width, int* height)
{
    *width = *height = 0;
    if (length > 0)
        web_host_measure_text(text, length, width, height);
}

void display_draw_text(int x, int y, const char* text, int length, std::uint8_t grey)
{
    if (web.surface && web.bpp && length > 0) {
        // The canvas draws the text's cell as grey levels; copied by hand so the fourth
        // byte stays 0 like the rest of the screen.
        static std::vector<std::uint8_t> cell;
        int w = 0, h = 0;
        web_host_measure_text(text, length, &w, &h);
        cell.assign(std::size_t(std::max(w, 0)) * std::size_t(std::max(h, 0)), 0);
        if (!cell.empty())
            web_host_draw_text(text, length, grey, cell.data(), w, h);
        const int step = bytes_per_pixel();
        int x0 = std::max(x, 0), x1 = std::min(x + w, screen_width);
        int y0 = std::max(y, 0), y1 = std::min(y + h, screen_height);
        for (int sy = y0; sy < y1; ++sy) {
            const std::uint8_t* src = cell.data() + std::size_t(sy - y) * std::size_t(w);
            std::uint8_t* dest = web.screen.data() + std::size_t(sy) * screen_width * step + std::size_t(x0) * step;
            for (int sx = x0; sx < x1; ++sx, dest += step) {
                dest[0] = dest[1] = dest[2] = src[sx - x];
                if (step == 4)
                    dest[3] = 0;
            }
        }
    }
    web.reads_in_a_row = 0;
    if (web.simulated) {
        advance_to(web.now + units_per_refresh);   // each count-down step lasts a frame, as headless counts it
        return;
    }
    show_screen();
    int tick = web_host_tick();
    if (tick == web.last_present_tick || web_host_paused())
        tick = wait_for_refresh(tick);
    web.last_present_tick = tick;
}

// ---------------------------------------------------------------- clocks

std::uint32_t clock_ticks_ms()
{
    web.reads_in_a_row = 0;
    if (web.simulated)
        return std::uint32_t(web.now * 1000 / units_per_second);
    return std::uint32_t(std::int64_t(web_host_clock_ms()));
}

int clock_utc_seconds()
{
    return web.simulated ? 2 : web_host_utc_seconds();
}

// ---------------------------------------------------------------- music

void music_init() { web.music_initialised = true; }

void music_set_volume(int volume)
{
    web.volume = std::clamp(volume, 0, 100);
    if (!web.simulated)
        web_host_music_volume(web.volume);
}

void music_load(const std::uint8_t* image, std::size_t size)
{
    web.playing = false;
    if (web.simulated) {
        ++web.module_number;
        web.module_loaded = web.music_initialised && web_host_offline_load(image, int(size)) != 0;
        if (!web.module_loaded)
            web_host_offline_unload();
        return;
    }
    web.module_loaded = web.music_initialised && image && size > 0;
    if (web.module_loaded)
        web_host_music_load(image, int(size), web.volume);
}

void music_start() {}

void music_play()
{
    web.playing = web.music_initialised && web.module_loaded;
    if (web.playing && !web.simulated)
        web_host_music_play();
}

std::uint32_t music_position_raw()
{
    if (web.simulated) {
        if (web.reads_in_a_row < reads_before_busy_wait)
            ++web.reads_in_a_row;
        else   // the next instant at which the position can change
            advance_to((web.now / units_per_audio_frame + 1) * units_per_audio_frame);
        arm_captures();
        return simulated_position();
    }
    // The worklet's messages arrive only while the page runs: a busy wait must let it.
    if (web_host_now_ms() - web.last_yield_ms >= live_yield_ms) {
        yield_to_page();
        pump_keys();
    }
    return web.playing ? web_host_music_position() : position_nothing;
}

void music_free()
{
    web.playing = false;
    web.music_initialised = false;
    web.module_loaded = false;
    if (web.simulated)
        web_host_offline_unload();
    else
        web_host_music_free();
}

} // namespace mirelo
