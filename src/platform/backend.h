// The interface every backend implements; platform.cpp forwards each call of
// platform.h to the active one. Only src/platform sees this header.
#pragma once

#include "platform/platform.h"

namespace mirelo {

class Backend {
public:
    virtual ~Backend() = default;

    virtual void window_create() = 0;
    virtual void window_destroy() = 0;
    virtual bool cpu_has_mmx() = 0;
    virtual void show_message_box(const char* text) = 0;

    virtual bool message_waiting() = 0;
    virtual bool message_take(WindowMessage* message) = 0;
    virtual void message_post(int kind, std::uint32_t wparam) = 0;

    virtual bool display_open() = 0;
    virtual bool display_set_mode(int bpp) = 0;
    virtual bool display_create_surface() = 0;
    virtual void display_close() = 0;
    virtual LockResult display_lock(ScreenLock* lock) = 0;
    virtual void display_restore() = 0;
    virtual void display_unlock() = 0;
    virtual void display_wait_vertical_blank() = 0;
    virtual void display_measure_text(const char* text, int length, int* width, int* height) = 0;
    virtual void display_draw_text(int x, int y, const char* text, int length, std::uint8_t grey) = 0;

    virtual std::uint32_t clock_ticks_ms() = 0;
    virtual int clock_utc_seconds() = 0;

    virtual void music_init() = 0;
    virtual void music_set_volume(int volume) = 0;
    virtual void music_load(const std::uint8_t* image, std::size_t size) = 0;
    virtual void music_start() = 0;
    virtual void music_play() = 0;
    virtual std::uint32_t music_position_raw() = 0;
    virtual void music_free() = 0;
};

// Makes backend the one platform.h talks to (not owned); nullptr detaches.
void platform_use_backend(Backend* backend);
Backend* platform_active_backend();

} // namespace mirelo
