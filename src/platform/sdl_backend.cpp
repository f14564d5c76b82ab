// The interactive backend: an SDL window (desktop full screen or a resizable
// 800 x 600 one) showing the 800 x 600 screen letterboxed, keys and closes as
// messages, frames paced to --fps, the music heard through SDL audio.
#include <SDL.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <deque>
#include <string>
#include <vector>

#include "platform/cpu.h"
#include "platform/platform_local.h"
#include "platform/sdl_music.h"
#include "platform/text.h"

namespace mirelo {

namespace {

constexpr int vertical_blank_rate = 60;   // the rate the original's display ran at

// Tick n of a grid of rate ticks a second starts at the first nanosecond t with
// t * rate >= n * 10^9, so the grid never drifts from whole seconds.
constexpr std::int64_t grid_tick(std::int64_t ns, int rate) { return ns * rate / 1000000000; }
constexpr std::int64_t grid_time(std::int64_t tick, int rate) { return (tick * 1000000000 + rate - 1) / rate; }

std::int64_t monotonic_ns()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return std::int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

class SdlBackend final : public StoppableBackend {
public:
    explicit SdlBackend(const PlatformOptions& o) : options(o) {}
    ~SdlBackend() override { stop(); }
    void stop() override;

    void window_create() override;
    void window_destroy() override;
    bool cpu_has_mmx() override { return cpu_reports_mmx(); }
    void show_message_box(const char* text) override;

    bool message_waiting() override;
    bool message_take(WindowMessage* message) override;
    void message_post(int kind, std::uint32_t wparam) override;

    bool display_open() override;
    bool display_set_mode(int bpp) override;
    bool display_create_surface() override;
    void display_close() override;
    LockResult display_lock(ScreenLock* lock) override;
    void display_restore() override {}
    void display_unlock() override;
    void display_wait_vertical_blank() override;
    void display_measure_text(const char* text, int length, int* width, int* height) override;
    void display_draw_text(int x, int y, const char* text, int length, std::uint8_t grey) override;

    std::uint32_t clock_ticks_ms() override { return SDL_GetTicks(); }
    int clock_utc_seconds() override;

    void music_init() override { music.init(); }
    void music_set_volume(int volume) override { music.set_volume(volume); }
    void music_load(const std::uint8_t* image, std::size_t size) override { music.load(image, size); }
    void music_start() override { music.start(); }
    void music_play() override { music.play(); }
    std::uint32_t music_position_raw() override { return music.position(); }
    void music_free() override { music.free(); }

private:
    void pump_events();
    void translate(const SDL_Event& e);
    void show_screen();                 // uploads the buffer and presents it
    std::int64_t now_ns() const;
    void wait_until(std::int64_t due_ns);
    void pace_present();
    int bytes_per_pixel() const { return bpp / 8; }

    PlatformOptions options;
    bool video = false;
    bool no_display = false;
    std::string display_error;          // why the display could not be set up
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    bool vsync = false;                 // presenting waits for the display, which runs at --fps
    int bpp = 0;
    std::vector<std::uint8_t> screen;
    bool repaint = false;

    std::deque<WindowMessage> queue;

    // The refresh grid and the present grid (1/fps) both count from clock_origin,
    // in CLOCK_MONOTONIC nanoseconds, the clock the sleeps are timed on.
    std::int64_t clock_origin = 0;
    bool presented = false;             // a paced present has happened, in tick last_present_tick
    std::int64_t last_present_tick = 0;

    LiveMusic music;
    bool stopped = false;
};

void SdlBackend::window_create()
{
    clock_origin = monotonic_ns();
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");   // keeps the line structure crisp
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        display_error = SDL_GetError();
        no_display = true;
        return;
    }
    // Without a display server SDL falls back to drawing off screen; nobody would
    // see the demo, so treat it as no display at all.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0) {
        display_error = std::string("no display (SDL video driver ") + (driver ? driver : "none") + ")";
        no_display = true;
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return;
    }
    video = true;
    if (options.windowed) {
        window = SDL_CreateWindow("Mirelo", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, screen_width,
                                  screen_height, SDL_WINDOW_RESIZABLE);
    } else {
        // Created at the desktop's size at 0,0: without a window manager a
        // full-screen request alone leaves the X window at its created size.
        SDL_DisplayMode desktop{};
        if (SDL_GetDesktopDisplayMode(0, &desktop) != 0)
            desktop.w = screen_width, desktop.h = screen_height;
        window = SDL_CreateWindow("Mirelo", 0, 0, desktop.w, desktop.h,
                                  SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_BORDERLESS);
    }
    if (!window)
        display_error = SDL_GetError();
    SDL_ShowCursor(SDL_DISABLE);
}

void SdlBackend::window_destroy()
{
    display_close();
    if (window)
        SDL_DestroyWindow(window);
    window = nullptr;
}

void SdlBackend::show_message_box(const char* text)
{
    std::fprintf(stderr, "mirelo: %s\n", text);
    if (!display_error.empty())
        std::fprintf(stderr, "mirelo: %s\n", display_error.c_str());
    if (no_display)
        std::fputs("mirelo: no screen to show the demo on; --headless renders it without one\n", stderr);
    else if (video)
        SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "Error", text, window);
}

// ---------------------------------------------------------------- messages

void SdlBackend::translate(const SDL_Event& e)
{
    switch (e.type) {
    case SDL_QUIT:   // the close button (after SDL_WINDOWEVENT_CLOSE), SIGINT, SIGTERM
        queue.push_back({message_close, 0, 0});
        return;
    case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
            repaint = true;
        return;
    case SDL_KEYDOWN:
        break;
    default:
        return;
    }
    // Every key-down counts, auto-repeats included, as the keyboard sends them.
    // Letters by keycode, so that they follow the keyboard layout.
    SDL_Keycode sym = e.key.keysym.sym;
    Uint16 mod = e.key.keysym.mod;
    int key = 0;
    if (sym == SDLK_ESCAPE)
        key = key_escape;
    else if (sym == SDLK_m)
        key = key_m;
    else if (sym == SDLK_z)
        key = key_z;
    else if (sym == SDLK_KP_PLUS || sym == SDLK_PLUS || (sym == SDLK_EQUALS && (mod & KMOD_SHIFT)))
        key = key_pad_plus;   // laptops have no keypad: the main "+" (shift and "=") and "-" do too
    else if (sym == SDLK_KP_MINUS || sym == SDLK_MINUS)
        key = key_pad_minus;
    else if (sym == SDLK_F4 && (mod & KMOD_ALT)) {
        // A window manager turns Alt+F4 into a close; without one it arrives as a key.
        queue.push_back({message_close, 0, 0});
        return;
    }
    if (key)
        queue.push_back({message_key_down, key, std::uint32_t(key)});
}

void SdlBackend::pump_events()
{
    if (!video)
        return;
    SDL_Event e;
    while (SDL_PollEvent(&e))
        translate(e);
}

bool SdlBackend::message_waiting()
{
    pump_events();
    if (repaint)
        show_screen();
    return !queue.empty();
}

bool SdlBackend::message_take(WindowMessage* message)
{
    // Like the window system's own queue, taking from an empty one waits.
    while (queue.empty() && video) {
        SDL_Event e;
        if (SDL_WaitEventTimeout(&e, 100))
            translate(e);
        if (repaint)
            show_screen();
    }
    if (queue.empty()) {
        *message = {message_none, 0, 0};
        return true;
    }
    *message = queue.front();
    queue.pop_front();
    return message->kind != message_quit;
}

void SdlBackend::message_post(int kind, std::uint32_t wparam)
{
    queue.push_back({kind, kind == message_key_down ? int(wparam) : 0, wparam});
}

// ---------------------------------------------------------------- display

bool SdlBackend::display_open()
{
    if (!window)
        return false;
    if (renderer)
        return true;
    // Vsync paces the frames only where the display runs at the rate asked for;
    // elsewhere a timer does (refresh_rate 0 means unknown).
    SDL_DisplayMode mode{};
    int display = SDL_GetWindowDisplayIndex(window);
    bool matching = options.fps > 0 && SDL_GetDesktopDisplayMode(display < 0 ? 0 : display, &mode) == 0 &&
                    mode.refresh_rate == options.fps;
    Uint32 flags = SDL_RENDERER_ACCELERATED | (matching ? SDL_RENDERER_PRESENTVSYNC : 0);
    renderer = SDL_CreateRenderer(window, -1, flags);
    if (!renderer)
        renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer) {
        display_error = SDL_GetError();
        return false;
    }
    SDL_RendererInfo info{};
    vsync = SDL_GetRendererInfo(renderer, &info) == 0 && (info.flags & SDL_RENDERER_PRESENTVSYNC) && matching;
    SDL_RenderSetLogicalSize(renderer, screen_width, screen_height);   // letterboxed, black bars
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    SDL_RenderPresent(renderer);
    return true;
}

bool SdlBackend::display_set_mode(int bits)
{
    if (!renderer || (bits == 24 && options.refuse_24_bits) || (bits != 24 && bits != 32))
        return false;
    bpp = bits;
    return true;
}

bool SdlBackend::display_create_surface()
{
    if (!renderer || !bpp)
        return false;
    Uint32 format = bpp == 24 ? SDL_PIXELFORMAT_BGR24 : SDL_PIXELFORMAT_XRGB8888;   // bytes B, G, R (, X)
    texture = SDL_CreateTexture(renderer, format, SDL_TEXTUREACCESS_STREAMING, screen_width, screen_height);
    if (!texture) {
        display_error = SDL_GetError();
        return false;
    }
    screen.assign(std::size_t(screen_width) * screen_height * bytes_per_pixel(), 0);
    text_open();
    show_screen();
    return true;
}

void SdlBackend::display_close()
{
    if (texture)
        SDL_DestroyTexture(texture);
    if (renderer)
        SDL_DestroyRenderer(renderer);
    texture = nullptr;
    renderer = nullptr;
}

LockResult SdlBackend::display_lock(ScreenLock* lock)
{
    if (!texture)
        return LockResult::failed;
    lock->pixels = screen.data();
    lock->pitch = screen_width * bytes_per_pixel();
    lock->height = screen_height;
    return LockResult::ok;
}

void SdlBackend::show_screen()
{
    repaint = false;
    if (!texture)
        return;
    SDL_UpdateTexture(texture, nullptr, screen.data(), screen_width * bytes_per_pixel());
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    SDL_RenderCopy(renderer, texture, nullptr, nullptr);
    SDL_RenderPresent(renderer);
}

std::int64_t SdlBackend::now_ns() const
{
    return monotonic_ns() - clock_origin;
}

void SdlBackend::wait_until(std::int64_t due)
{
    // Sleep to just short of the deadline, then spin the rest: the kernel wakes a
    // sleeper up to a few tenths of a millisecond late, so the spin stays short and
    // the player leaves the processor idle between frames.
    constexpr std::int64_t spin_ns = 300000;
    std::int64_t wake = due - spin_ns;
    if (now_ns() < wake) {
        std::int64_t at = wake + clock_origin;
        timespec t{time_t(at / 1000000000), long(at % 1000000000)};
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &t, nullptr) == EINTR) {
        }
    }
    while (now_ns() < due) {
    }
}

// A present shows at once; only when no tick of the 1/fps grid has passed since the
// previous present does it first wait for the next one. So "wait for the vertical
// blank, then present" costs one refresh, a scene that never waits runs at fps
// presents a second, and a late frame is shown at once instead of a burst of them.
void SdlBackend::pace_present()
{
    if (options.fps <= 0)
        return;
    std::int64_t tick = grid_tick(now_ns(), options.fps);
    if (presented && tick == last_present_tick)
        wait_until(grid_time(++tick, options.fps));
    presented = true;
    last_present_tick = tick;
}

void SdlBackend::display_unlock()
{
    pump_events();
    pace_present();
    show_screen();
}

// The next tick of a 60 Hz grid, whatever --fps says; nothing is shown, as on the
// display the original waited on.
void SdlBackend::display_wait_vertical_blank()
{
    pump_events();
    wait_until(grid_time(grid_tick(now_ns(), vertical_blank_rate) + 1, vertical_blank_rate));
}

void SdlBackend::display_measure_text(const char* text, int length, int* width, int* height)
{
    text_measure(text, length, width, height);
}

void SdlBackend::display_draw_text(int x, int y, const char* text, int length, std::uint8_t grey)
{
    if (!texture)
        return;
    text_draw(screen.data(), screen_width * bytes_per_pixel(), bytes_per_pixel(), screen_width, screen_height, x, y,
              text, length, grey);
    show_screen();
}

int SdlBackend::clock_utc_seconds()
{
    std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    return std::min(utc.tm_sec, 59);   // a leap second reads 60
}

void SdlBackend::stop()
{
    if (stopped)
        return;
    stopped = true;
    music.free();
    text_close();
    window_destroy();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    // Video stays initialised until the process ends, right after this: quitting
    // it only unloads the X11 helper libraries SDL opened, and what they still
    // hold then shows up as leaks from unknown modules under LeakSanitizer.
    // The window is gone already and the desktop mode was never changed.
}

} // namespace

std::unique_ptr<Backend> make_sdl_backend(const PlatformOptions& options)
{
    return std::make_unique<SdlBackend>(options);
}

} // namespace mirelo
