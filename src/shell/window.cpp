// The window procedure: the program's only input. Keys and closes reach it only
// when a pump runs (present_frame, and once per patch and texture at start-up).
#include "display/display.h"
#include "shell/shell.h"

namespace mirelo {

namespace {

void request_quit()
{
    quit_requested = 1;
    message_post(message_quit, 0);
}

void handle_key(int key)
{
    switch (key) {
    case key_escape:
        // Free the music first, so every position read after the quit says 65535.
        music_free();
        quit_requested = 1;
        message_post(message_close, 0);
        break;
    case key_m:
        blend_enabled ^= 1;
        fill_history_frame(0);
        break;
    case key_z:
        halftone_enabled ^= 1;
        break;
    case key_pad_plus:
        music_volume += 5;
        if (music_volume > 100)
            music_volume = 100;
        music_set_volume(music_volume);
        break;
    case key_pad_minus:
        music_volume -= 5;
        if (music_volume < 0)
            music_volume = 0;
        music_set_volume(music_volume);
        break;
    default:
        break;
    }
}

} // namespace

void window_procedure(const WindowMessage& message)
{
    switch (message.kind) {
    case message_destroy:
        music_free();
        request_quit();
        break;
    case message_close:
        request_quit();
        // The default handling of a close destroys the window, which reports its destruction at once.
        window_destroy();
        window_procedure({message_destroy, 0, 0});
        break;
    case message_key_down:
        handle_key(message.key);
        break;
    default:
        break;
    }
}

void dispatch_pending_messages()
{
    while (message_waiting()) {
        WindowMessage message;
        if (message_take(&message))    // a quit message taken out here is dropped
            window_procedure(message);
    }
}

} // namespace mirelo
