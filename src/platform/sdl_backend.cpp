// The interactive backend: an SDL window (desktop full screen or a resizable one)
// showing the 640 x 400 picture at the largest whole factor that fits (or the whole
// 800 x 600 screen fitted, with --screen), keys and closes as messages, frames paced
// to --fps, the music heard through SDL audio; beyond the original's keys, full
// screen, pause, screenshot and a key help of its own.
#include <SDL.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/cpu.h"
#include "platform/desktop.h"
#include "platform/files.h"
#include "platform/platform_local.h"
#include "platform/screen_upload.h"
#include "platform/sdl_music.h"
#include "platform/sdl_overlay.h"
#include "platform/simulated_show.h"
#include "platform/text.h"

namespace mirelo {

namespace {

constexpr int vertical_blank_rate = 60;   // the rate the original's display ran at
constexpr Uint32 message_box_wait_ms = 10000;   // then the program ends without an answer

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

// The byte order a renderer keeps its textures in, so that uploads are copies. SDL's
// OpenGL renderer asks for RGBA8 storage; Mesa's drivers then store R, G, B, A and
// swap every B, G, R, X upload pixel by pixel (a sixth of the player's main thread
// under its software GL), while other drivers and renderers take B, G, R, X as it is.
TexelOrder stored_texel_order(SDL_Renderer* renderer)
{
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(renderer, &info) != 0 || !info.name || std::strcmp(info.name, "opengl") != 0)
        return TexelOrder::bgrx;
    // The renderer's context is current on this thread once it is created.
    using GetString = const unsigned char* (*)(unsigned);
    auto get_string = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    constexpr unsigned gl_version = 0x1F02;
    const char* version = get_string ? reinterpret_cast<const char*>(get_string(gl_version)) : nullptr;
    return version && std::strstr(version, "Mesa") ? TexelOrder::rgbx : TexelOrder::bgrx;
}

class SdlBackend final : public StoppableBackend {
public:
    explicit SdlBackend(const PlatformOptions& o) : options(o)
    {
        music.choose_device(o.audio_device);
        if (o.from.kind != ShowMark::none)
            rehearsal = std::make_unique<SimulatedShow>(o.fps > 0 ? o.fps : refresh_rate);
    }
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

    std::uint32_t clock_ticks_ms() override;
    int clock_utc_seconds() override;

    // Up to --from the show runs on the simulated clock with its music rendered
    // unheard (rehearsal); from there on the music is live.
    // Every call the headless backend tells its show about is told here too, so the
    // rehearsal reaches --from exactly as a headless run does.
    void music_init() override;
    void music_set_volume(int volume) override;
    void music_load(const std::uint8_t* image, std::size_t size) override;
    void music_start() override;
    void music_play() override;
    std::uint32_t music_position_raw() override;
    void music_free() override;

private:
    void pump_events();
    void translate(const SDL_Event& e);
    void show_screen();                 // uploads the shown part of the buffer and presents it
    void set_paused(bool pause);
    void toggle_full_screen();
    void write_screenshot();
    void window_size_for(int factor, int* width, int* height) const;
    bool mark_passed(const ShowMark& mark, std::uint32_t raw);
    void check_marks(std::uint32_t raw);
    void go_live();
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
    SDL_Texture* texture = nullptr;     // the shown part only: the picture area, or all with --screen
    ViewRect shown = picture_area;
    bool vsync = false;                 // presenting waits for the display, which runs at --fps
    int bpp = 0;
    std::vector<std::uint8_t> screen;
    bool repaint = false;
    bool full_screen = false;
    TexelOrder texel_order = TexelOrder::bgrx;     // the texture's, chosen with the renderer
    PackPath upload_path = pack_path_supported();   // the widest path that converts the screen for it

    bool paused = false;
    // The tick clock counts nanoseconds from ticks_origin (moved on by every pause and
    // by the jump to --from), so it can continue from a simulated reading exactly.
    std::int64_t ticks_origin = 0;
    std::int64_t pause_began_ns = 0;

    SDL_Texture* key_help = nullptr;    // made on first use, for the output height it was made for
    int key_help_height = 0;
    bool key_help_shown = false;

    PresentStats stats;

    std::unique_ptr<SimulatedShow> rehearsal;   // until --from is reached
    int modules_loaded = 0;
    bool end_mark_reached = false;
    bool pause_at_first_picture = false;
    bool rehearsal_blacked = false;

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
    clock_origin = ticks_origin = monotonic_ns();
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
    shown = options.show_whole_screen ? whole_screen : picture_area;
    full_screen = !options.windowed;
    if (options.windowed) {
        int w, h;
        window_size_for(options.scale, &w, &h);
        window = SDL_CreateWindow("Mirelo", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                                  SDL_WINDOW_RESIZABLE);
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
    SDL_ShowCursor(full_screen ? SDL_DISABLE : SDL_ENABLE);   // a window shows the cursor, as desktops do
}

// A window of the shown part at factor (0: the largest that leaves a tenth of the
// desktop free, at least 1).
void SdlBackend::window_size_for(int factor, int* width, int* height) const
{
    if (factor <= 0) {
        SDL_Rect usable{};
        if (SDL_GetDisplayUsableBounds(0, &usable) != 0)
            usable = {0, 0, shown.w, shown.h};
        factor = std::max(1, largest_factor(usable.w * 9 / 10, usable.h * 9 / 10, options.show_whole_screen));
    }
    *width = factor * shown.w;
    *height = factor * shown.h;
}

void SdlBackend::toggle_full_screen()
{
    if (!window)
        return;
    full_screen = !full_screen;
    if (full_screen) {
        // As at start: at the desktop's size first, for a desktop without a window manager.
        SDL_DisplayMode desktop{};
        int display = std::max(0, SDL_GetWindowDisplayIndex(window));
        if (SDL_GetDesktopDisplayMode(display, &desktop) == 0) {
            SDL_SetWindowPosition(window, 0, 0);
            SDL_SetWindowSize(window, desktop.w, desktop.h);
        }
        SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP);
    } else {
        SDL_SetWindowFullscreen(window, 0);
        SDL_SetWindowBordered(window, SDL_TRUE);
        SDL_SetWindowResizable(window, SDL_TRUE);
        int w, h;
        window_size_for(options.scale, &w, &h);
        SDL_SetWindowSize(window, w, h);
        SDL_SetWindowPosition(window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
    }
    SDL_ShowCursor(full_screen ? SDL_DISABLE : SDL_ENABLE);
    repaint = true;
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
    if (no_display) {
        std::fputs("mirelo: no screen to show the demo on; --headless renders it without one\n", stderr);
        return;
    }
    if (!window)
        return;   // a box could not appear either
    // The box waits for a click that may never come (a display the program cannot use
    // may show it nowhere), so it waits on a thread of its own; after the time-out, or
    // when a signal asks the program to end, the program goes on to exit without it.
    auto answered = std::make_shared<std::atomic<bool>>(false);
    std::string message = text;
    std::thread([answered, message] {
        SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "Mirelo", message.c_str(), nullptr);
        answered->store(true);
    }).detach();
    for (Uint32 start = SDL_GetTicks(); !answered->load() && SDL_GetTicks() - start < message_box_wait_ms;) {
        SDL_Event e;
        if (SDL_PollEvent(&e) && e.type == SDL_QUIT)
            break;
        SDL_Delay(20);
    }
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
    // Every key-down of the original's keys counts, auto-repeats included, as the
    // keyboard sends them; the player's own keys act once per press. Letters by
    // keycode, so that they follow the keyboard layout.
    SDL_Keycode sym = e.key.keysym.sym;
    Uint16 mod = e.key.keysym.mod;
    bool first_press = !e.key.repeat;
    if (sym == SDLK_F11 || ((sym == SDLK_RETURN || sym == SDLK_KP_ENTER) && (mod & KMOD_ALT))) {
        if (first_press)
            toggle_full_screen();
        return;
    }
    if (sym == SDLK_SPACE || sym == SDLK_p) {
        // Before --from nothing is shown yet: the pause waits for the first picture.
        if (first_press && rehearsal)
            pause_at_first_picture = !pause_at_first_picture;
        else if (first_press)
            set_paused(!paused);
        return;
    }
    if (sym == SDLK_F12) {
        if (first_press)
            write_screenshot();
        return;
    }
    if (sym == SDLK_F1 || sym == SDLK_h) {
        if (first_press)
            key_help_shown = !key_help_shown, repaint = true;
        return;
    }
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
        set_paused(false);
        queue.push_back({message_close, 0, 0});
        return;
    }
    if (key == key_escape)
        set_paused(false);   // Escape ends the show at once, paused or not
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
    // Paused, the core waits here, wherever it presents or reads the keys: the
    // picture and the help stay up, the clock and the music stand still. A pause
    // that begins inside a present shows the picture just written, so the screen
    // shown and the screen F12 writes are the same.
    if (paused)
        show_screen();
    while (paused) {
        if (SDL_WaitEventTimeout(&e, 100))
            translate(e);
        if (repaint)
            show_screen();
    }
}

void SdlBackend::set_paused(bool pause)
{
    if (pause == paused)
        return;
    paused = pause;
    music.pause(pause);
    if (pause) {
        pause_began_ns = monotonic_ns();
        return;
    }
    ticks_origin += monotonic_ns() - pause_began_ns;
    clock_origin += monotonic_ns() - pause_began_ns;   // the refresh grid skips the pause too
    presented = false;
    stats.skip_gap();
}

// F12: the screen as the demo made it (without the key help), next to the others.
void SdlBackend::write_screenshot()
{
    if (screen.empty() || rehearsal)
        return;   // before --from nothing is on the screen
    char path[1024];
    if (!screenshot_path(path, sizeof path, std::getenv("XDG_PICTURES_DIR"), std::time(nullptr))) {
        std::fputs("mirelo: no free screenshot name\n", stderr);
        return;
    }
    if (write_png_bgr(path, screen_width, screen_height, screen.data(), screen_width * bytes_per_pixel(),
                      bytes_per_pixel())) {
        std::printf("mirelo: screenshot %s\n", path);
        std::fflush(stdout);
    }
}

bool SdlBackend::message_waiting()
{
    if (rehearsal)
        rehearsal->other_call();
    pump_events();
    if (repaint)
        show_screen();
    return !queue.empty();
}

bool SdlBackend::message_take(WindowMessage* message)
{
    if (rehearsal)
        rehearsal->other_call();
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
    // Four bytes a texel whatever the screen's depth, in the order the renderer keeps
    // (show_screen widens a 24-bit screen itself).
    texel_order = stored_texel_order(renderer);
    Uint32 format = texel_order == TexelOrder::bgrx ? SDL_PIXELFORMAT_XRGB8888 : SDL_PIXELFORMAT_XBGR8888;
    texture = SDL_CreateTexture(renderer, format, SDL_TEXTUREACCESS_STREAMING, shown.w, shown.h);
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
    if (key_help)
        SDL_DestroyTexture(key_help);
    key_help = nullptr;
    if (texture)
        SDL_DestroyTexture(texture);
    if (renderer)
        SDL_DestroyRenderer(renderer);
    texture = nullptr;
    renderer = nullptr;
}

LockResult SdlBackend::display_lock(ScreenLock* lock)
{
    if (rehearsal)
        rehearsal->other_call();
    if (!texture)
        return LockResult::failed;
    if (rehearsal)
        rehearsal->before_present();   // where the headless backend waits for the refresh
    lock->pixels = screen.data();
    lock->pitch = screen_width * bytes_per_pixel();
    lock->height = screen_height;
    return LockResult::ok;
}

void SdlBackend::show_screen()
{
    repaint = false;
    if (!texture || (rehearsal && rehearsal_blacked))
        return;   // the screen stays black from the count-down's end to --from
    // Only the part shown goes up: outside the picture area the screen stays black.
    const int pitch = screen_width * bytes_per_pixel();
    const std::uint8_t* first = screen.data() + std::size_t(shown.y) * pitch + std::size_t(shown.x) * bytes_per_pixel();
    if (bpp == 32 && texel_order == TexelOrder::bgrx) {
        SDL_UpdateTexture(texture, nullptr, first, pitch);
    } else {
        void* texels = nullptr;
        int texel_pitch = 0;
        if (SDL_LockTexture(texture, nullptr, &texels, &texel_pitch) == 0) {
            pack_screen(first, pitch, bytes_per_pixel(), static_cast<std::uint8_t*>(texels), texel_pitch, shown.w,
                        shown.h, texel_order, upload_path);
            SDL_UnlockTexture(texture);
        }
    }
    int output_w = 0, output_h = 0;
    SDL_GetRendererOutputSize(renderer, &output_w, &output_h);
    View view = fit_view(output_w, output_h, options.show_whole_screen);
    SDL_Rect target{view.target.x, view.target.y, view.target.w, view.target.h};
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    SDL_RenderCopy(renderer, texture, nullptr, &target);
    if (key_help_shown) {
        if (key_help && key_help_height != output_h)
            SDL_DestroyTexture(key_help), key_help = nullptr;
        if (!key_help && key_help_height != output_h) {
            key_help = make_key_overlay(renderer, output_h);
            key_help_height = output_h;
        }
        if (key_help) {
            SDL_Rect place = key_overlay_place(key_help, output_h);
            SDL_RenderCopy(renderer, key_help, nullptr, &place);
        }
    }
    SDL_RenderPresent(renderer);
    if (options.stats)
        stats.add(std::uint64_t(monotonic_ns() / 1000));
}

std::int64_t SdlBackend::now_ns() const
{
    return monotonic_ns() - clock_origin;
}

void SdlBackend::wait_until(std::int64_t due)
{
    // One sleep to the deadline itself, never a spin: the kernel wakes a sleeper a
    // tenth of a millisecond or two late (0.15 ms on average on the test machine, a
    // hundredth of a refresh), while spinning that away cost a tenth of the player's
    // main thread. A deadline on the grid does not carry lateness to the next one.
    std::int64_t at = due + clock_origin;
    timespec t{time_t(at / 1000000000), long(at % 1000000000)};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &t, nullptr) == EINTR) {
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
    if (rehearsal) {   // nothing shown before --from; display_lock waited for the refresh
        if (!rehearsal_blacked) {   // the count-down goes, a black screen waits for the mark
            rehearsal_blacked = true;
            SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
            SDL_RenderClear(renderer);
            SDL_RenderPresent(renderer);
        }
        rehearsal->after_present();
        check_marks(position_nothing);
        return;
    }
    pace_present();
    show_screen();
    if (pause_at_first_picture) {
        pause_at_first_picture = false;
        set_paused(true);
        pump_events();
    }
    check_marks(position_nothing);
}

// The next tick of a 60 Hz grid, whatever --fps says; nothing is shown, as on the
// display the original waited on.
void SdlBackend::display_wait_vertical_blank()
{
    pump_events();
    if (rehearsal) {
        rehearsal->wait_vertical_blank();
        check_marks(position_nothing);
        return;
    }
    wait_until(grid_time(grid_tick(now_ns(), vertical_blank_rate) + 1, vertical_blank_rate));
    check_marks(position_nothing);
}

std::uint32_t SdlBackend::clock_ticks_ms()
{
    if (rehearsal)
        return rehearsal->ticks_ms();
    return std::uint32_t((monotonic_ns() - ticks_origin) / 1000000);   // wraps as the system's tick count does
}

void SdlBackend::music_init()
{
    if (!rehearsal) {
        music.init();
        return;
    }
    rehearsal->other_call();
    rehearsal->music_init();
}

void SdlBackend::music_set_volume(int volume)
{
    if (rehearsal) {
        rehearsal->other_call();
        rehearsal->music_set_volume(volume);
    }
    music.set_volume(volume);
}

void SdlBackend::music_load(const std::uint8_t* image, std::size_t size)
{
    ++modules_loaded;
    if (!rehearsal) {
        music.load(image, size);
        return;
    }
    rehearsal->other_call();
    rehearsal->music_load(image, size);
}

void SdlBackend::music_start()
{
    if (rehearsal)
        rehearsal->other_call();
    else
        music.start();
}

void SdlBackend::music_play()
{
    if (!rehearsal) {
        music.play();
        return;
    }
    rehearsal->other_call();
    rehearsal->music_play();
}

void SdlBackend::music_free()
{
    if (!rehearsal) {
        music.free();
        return;
    }
    rehearsal->other_call();
    rehearsal->music_free();
}

std::uint32_t SdlBackend::music_position_raw()
{
    std::uint32_t raw = rehearsal ? rehearsal->music_position_read() : music.position();
    check_marks(raw);
    return raw;
}

// A music mark is passed when its module plays at or after its position; a seconds
// mark when the show's clock (the count-down included, pauses not) reaches it.
bool SdlBackend::mark_passed(const ShowMark& mark, std::uint32_t raw)
{
    if (mark.kind == ShowMark::seconds)
        return clock_ticks_ms() >= std::uint32_t(mark.at_seconds * 1000.0);
    if (mark.kind != ShowMark::music || raw == position_nothing || modules_loaded != mark.module)
        return false;
    return int(raw & 0xFF) * 256 + int((raw >> 16) & 0xFF) >= mark.position;
}

void SdlBackend::check_marks(std::uint32_t raw)
{
    if (rehearsal && mark_passed(options.from, raw))
        go_live();
    if (!rehearsal && !end_mark_reached && mark_passed(options.to, raw)) {
        end_mark_reached = true;   // ends as Escape does, with status 0
        queue.push_back({message_key_down, key_escape, std::uint32_t(key_escape)});
    }
}

// --from is reached: the clocks go on from the rehearsal's, the music from its module.
void SdlBackend::go_live()
{
    bool playing = rehearsal->music_playing();
    int volume = rehearsal->music_volume();
    ModulePlayer running = rehearsal->take_music();
    // Opening the sound device takes a while; the clocks are joined up after it, so
    // the first live frame sees the time the rehearsal stopped at.
    music.init();
    music.set_volume(volume);
    if (playing)
        music.take_over(std::move(running));
    std::int64_t simulated_ns = std::int64_t(double(rehearsal->now()) * 1e9 / double(rehearsal->units_per_second()));
    ticks_origin = monotonic_ns() - simulated_ns;
    clock_origin = ticks_origin;        // the refresh grid keeps its phase too
    presented = false;
    stats.skip_gap();
    // The wait before the mark can be long (the whole show runs up to it); say when it ends.
    std::fprintf(stderr, "mirelo: live from %.1f s of the show\n", double(simulated_ns) / 1e9);
    rehearsal.reset();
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
    if (rehearsal)
        rehearsal->count_down_step();   // a step is a frame of the simulated clock, as headless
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
    if (options.stats)
        std::fprintf(stderr, "mirelo: %ld presents, %ld intervals over %.0f ms, worst %.1f ms\n", stats.presents,
                     stats.late, PresentStats::late_ms, stats.worst_ms);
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
