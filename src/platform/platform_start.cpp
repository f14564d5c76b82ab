// Chooses the backend from the options and checks every output before anything
// runs; catches the signals that end a headless run through the Escape path.
#include "platform/platform_local.h"

#include <signal.h>

#include <cerrno>
#include <cstring>

#include "platform/files.h"
#include "platform/headless_local.h"

namespace mirelo {

namespace {
// Deliberately never destroyed at exit: when the X server goes away, Xlib calls
// exit() from inside an SDL call, and tearing the window down from a static
// destructor would then wait forever on the dead connection. platform_stop is
// the one place that releases the backend.
Backend* running = nullptr;

volatile sig_atomic_t signal_received = 0;
bool output_failed = false;

void on_signal(int number)
{
    signal_received = number;
}

// The first signal ends the run cleanly at the next moment of the simulated clock;
// the handler is reset as it runs, so a second one ends the program at once.
void catch_signals()
{
    struct sigaction action {};
    action.sa_handler = on_signal;
    action.sa_flags = SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (int number : {SIGINT, SIGTERM, SIGHUP})
        sigaction(number, &action, nullptr);
    signal(SIGPIPE, SIG_IGN);   // a closed pipe is a failed write, reported as such
}
} // namespace

bool headless_signal_received() { return signal_received != 0; }
void headless_note_failure() { output_failed = true; }
bool platform_output_failed() { return output_failed; }
int platform_interrupting_signal() { return int(signal_received); }

bool platform_start(const PlatformOptions& options)
{
    if (running)
        platform_stop();
    output_failed = false;
    signal_received = 0;
    if (options.headless) {
        if (options.frames_dir && !prepare_frames_folder(options.frames_dir, options.overwrite))
            return false;
        auto backend = make_headless_backend(options);
        if (!backend)
            return false;
        running = backend.release();
        catch_signals();
    } else {
        if (options.frames_dir || options.audio_path || options.video_path || options.capture_count > 0) {
            std::fputs("mirelo: --frames, --audio, --video and captures need --headless\n", stderr);
            return false;
        }
        running = make_sdl_backend(options).release();
    }
    platform_use_backend(running);
    return true;
}

void platform_stop()
{
    if (!running)
        return;
    if (auto* stoppable = dynamic_cast<StoppableBackend*>(running))
        stoppable->stop();
    platform_use_backend(nullptr);
    delete running;
    running = nullptr;
}

} // namespace mirelo
