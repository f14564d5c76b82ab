// The only door between the core and the outside world: window and messages,
// the 800 x 600 screen, the count-down text, the clocks and the music.
// The core calls these functions and nothing else of the system; each backend
// (sdl, headless, test) implements them behind platform.cpp.
#pragma once

#include <cstddef>
#include <cstdint>

namespace mirelo {

// ---------------------------------------------------------------- set-up (main, tools, tests)

constexpr int max_scripted_presses = 64;
constexpr int max_captures = 128;

struct ScriptedPress {
    int key;          // one of the key_* codes below
    double seconds;   // simulated time at which the key goes down
};

struct Capture {      // headless: write the screen when module's position is first reached
    int module;       // 1 or 2
    int position;     // order * 256 + row
    char path[512];   // PNG of the 800 x 600 screen
};

// A moment of the show for --from and --to: simulated seconds since the start, or
// the first time a module's position (order * 256 + row) is read.
struct ShowMark {
    enum Kind { none, seconds, music } kind = none;
    double at_seconds = 0;
    int module = 0;   // 1 or 2
    int position = 0;
};

struct PlatformOptions {
    bool headless = false;
    bool windowed = false;       // SDL only: a resizable window instead of desktop full screen
    bool refuse_24_bits = false; // --depth 32: the display accepts only the 32-bit mode
    int fps = 60;                // presented frames per second; 0 = unpaced (SDL only)
    const char* frames_dir = nullptr;   // headless: DIR/000000.png ... at every 1/fps boundary
    const char* audio_path = nullptr;   // headless: the music as heard, 16-bit stereo WAV
    const char* video_path = nullptr;   // headless: pictures and sound as one .mp4 or .mkv
    bool video_screen = false;          // the 800 x 600 screen, not the scaled picture
    int video_scale = 3;                // the 640 x 400 picture times this (1..8)
    ScriptedPress presses[max_scripted_presses] = {};
    int press_count = 0;
    Capture captures[max_captures] = {};
    int capture_count = 0;
    bool quit_after_captures = false;   // headless: press Escape once every capture is written
    // Headless: only the stretch from --from to --to is written (frame 0 is the first
    // sampled at or after from); the show before it runs on the simulated clock all
    // the same, and reaching to takes the Escape path.
    ShowMark from, to;
    bool overwrite = false;             // --frames may replace the frames already in its folder
    bool quiet = false;                 // no progress line on stderr
    double expected_seconds = 0;        // the whole show's simulated length, for the progress line
    // The window player (SDL only).
    int scale = 0;                      // --scale N: the window's whole factor; 0 = the largest that fits
    bool show_whole_screen = false;     // --screen: the 800 x 600 screen fitted, not the picture area scaled
    const char* audio_device = nullptr; // --audio-device NAME; nullptr = the system's default
    bool stats = false;                 // --stats: presents and late intervals on stderr at exit
};

// True when a --video name ends in an extension videos are made in (.mp4, .mkv).
bool video_container_known(const char* path);

// Chooses and starts the backend. False, with the reason on stderr, when an
// output file or folder cannot be written; nothing of the core has run then.
bool platform_start(const PlatformOptions& options);
// Flushes the sinks (frames, WAV header) and releases everything. Called once at exit.
void platform_stop();
// After platform_stop: an output could not be written (the reason was printed once;
// the run was cut short through the Escape path). The program then exits 1.
bool platform_output_failed();
// The signal (SIGINT, SIGTERM, SIGHUP) that cut a headless run short through the
// Escape path, or 0. The program then exits 128 + the signal.
int platform_interrupting_signal();
// --list-audio-devices: SDL's output devices on stdout, one name a line; false with
// the reason on stderr when audio cannot start.
bool list_audio_devices();
// The largest whole factor at which a window of the shown part fits the desktop, to
// check --scale before anything starts; 0 when there is no display to ask.
int largest_window_scale(bool show_whole_screen);

// ---------------------------------------------------------------- window and start-up

void window_create();                 // the window titled "Mirelo", cursor hidden; not checked
void window_destroy();                // the window goes away; later display calls may fail
bool cpu_has_mmx();                   // processor-identification bit; true on non-x86 processors
void show_message_box(const char* text);   // stderr, and a message box where one can be shown

// ---------------------------------------------------------------- messages
// One queue, as the window system keeps it: keys and closes arrive from outside,
// the core posts its own close and quit requests.

enum MessageKind : int {
    message_none = 0,
    message_key_down,   // key holds a key_* code; wparam holds it too
    message_close,      // the window is asked to close (the close button, Alt+F4, Escape's post)
    message_destroy,    // the window has been destroyed
    message_quit,       // posted by the core after a quit request; taken out, it is dropped
};

constexpr int key_escape = 0x1B, key_m = 0x4D, key_z = 0x5A, key_pad_plus = 0x6B, key_pad_minus = 0x6D;

struct WindowMessage {
    int kind;
    int key;
    std::uint32_t wparam;
};

bool message_waiting();                    // a message is queued; nothing is taken out
bool message_take(WindowMessage* message); // takes the oldest; false when it is the quit message
void message_post(int kind, std::uint32_t wparam);   // appends a message the core makes

// ---------------------------------------------------------------- display

constexpr int screen_width = 800, screen_height = 600;

enum class LockResult { ok, surface_lost, failed };

struct ScreenLock {
    std::uint8_t* pixels;   // first byte of line 0
    int pitch;              // bytes per line
    int height;             // lines
};

bool display_open();                  // the display object and exclusive use of the screen
bool display_set_mode(int bpp);       // 800 x 600 at 24 or 32 bits; false when refused
bool display_create_surface();        // the visible surface; false on failure
void display_close();                 // releases what display_open and create_surface made
LockResult display_lock(ScreenLock* lock);  // a writable view of the visible screen
void display_restore();               // after surface_lost: the next lock works again
void display_unlock();                // what was written since the lock is shown (paced to fps)
void display_wait_vertical_blank();   // returns at the start of the next vertical blank

// The count-down text: 250 pixels high, anti-aliased, proportional sans serif, drawn
// straight onto the visible screen in an opaque black cell and shown at once.
void display_measure_text(const char* text, int length, int* width, int* height);
void display_draw_text(int x, int y, const char* text, int length, std::uint8_t grey);

// ---------------------------------------------------------------- clocks

std::uint32_t clock_ticks_ms();   // milliseconds since an arbitrary start; wraps at 2^32
int clock_utc_seconds();          // the seconds field (0..59) of the time of day, UTC

// ---------------------------------------------------------------- music
// One XM module at a time, 44100 Hz stereo, looping. Calls that find nothing to
// act on do nothing; none reports an error.

void music_init();
void music_set_volume(int volume);    // 0..100, also while nothing is loaded
void music_load(const std::uint8_t* image, std::size_t size);   // image stays valid while it plays
void music_start();
void music_play();
std::uint32_t music_position_raw();   // order in bits 0-15, row in 16-31, as heard; all ones when nothing plays
void music_free();                    // also when nothing is initialised

} // namespace mirelo
