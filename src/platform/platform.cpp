// Forwards every call of platform.h to the active backend.
#include "platform/backend.h"

#include <cstdio>
#include <cstdlib>

namespace mirelo {

namespace {
// Borrowed, not owned: nothing here deletes it. Null means no backend is installed, the state
// backend() tests for.
Backend* active = nullptr;

// Each forwarder below fetches the backend through here at every call, so a switch takes effect
// from the next call on.
Backend& backend()
{
    if (!active)
    {
        std::fputs("mirelo: fatal: a platform call before platform_start or test_backend_install\n", stderr);
        // There is no backend to supply a return value, so the process ends here; abort runs no
        // atexit handlers or static destructors.
        std::abort();
    }
    return *active;
}
} // namespace

// The previous backend is neither stopped nor freed here. Passing null makes the forwarders abort
// again.
void platform_use_backend(Backend* b) { active = b; }
// Gives null instead of aborting, so it can be called before a backend is installed.
Backend* platform_active_backend() { return active; }

void window_create() { backend().window_create(); }
void window_destroy() { backend().window_destroy(); }
bool cpu_has_mmx() { return backend().cpu_has_mmx(); }
void show_message_box(const char* text) { backend().show_message_box(text); }
bool message_waiting() { return backend().message_waiting(); }
bool message_take(WindowMessage* message) { return backend().message_take(message); }
void message_post(int kind, std::uint32_t wparam) { backend().message_post(kind, wparam); }
bool display_open() { return backend().display_open(); }
bool display_set_mode(int bpp) { return backend().display_set_mode(bpp); }
bool display_create_surface() { return backend().display_create_surface(); }
void display_close() { backend().display_close(); }
LockResult display_lock(ScreenLock* lock) { return backend().display_lock(lock); }
void display_restore() { backend().display_restore(); }
void display_unlock() { backend().display_unlock(); }
void display_wait_vertical_blank() { backend().display_wait_vertical_blank(); }
void display_measure_text(const char* text, int length, int* width, int* height) { backend().display_measure_text(text, length, width, height); }
void display_draw_text(int x, int y, const char* text, int length, std::uint8_t grey) { backend().display_draw_text(x, y, text, length, grey); }
std::uint32_t clock_ticks_ms() { return backend().clock_ticks_ms(); }
int clock_utc_seconds() { return backend().clock_utc_seconds(); }
void music_init() { backend().music_init(); }
void music_set_volume(int volume) { backend().music_set_volume(volume); }
void music_load(const std::uint8_t* image, std::size_t size) { backend().music_load(image, size); }
void music_start() { backend().music_start(); }
void music_play() { backend().music_play(); }
// Order 3, row 16 reads as 0x00100003, whereas a Capture or ShowMark position writes the same
// place as 3 * 256 + 16 = 784.
std::uint32_t music_position_raw() { return backend().music_position_raw(); }
// May come before music_init, but still needs an installed backend.
void music_free() { backend().music_free(); }

} // namespace mirelo
