// Chooses the backend from the options and checks every output before anything runs.
#include "platform/platform_local.h"

#include <cerrno>
#include <cstring>

#include "platform/files.h"

namespace mirelo {

namespace {
// Deliberately never destroyed at exit: when the X server goes away, Xlib calls
// exit() from inside an SDL call, and tearing the window down from a static
// destructor would then wait forever on the dead connection. platform_stop is
// the one place that releases the backend.
Backend* running = nullptr;
}

bool platform_start(const PlatformOptions& options)
{
    if (running)
        platform_stop();
    std::FILE* wav = nullptr;
    if (options.headless) {
        if (options.frames_dir && !prepare_output_folder(options.frames_dir))
            return false;
        if (options.audio_path) {
            wav = std::fopen(options.audio_path, "wb");
            if (!wav) {
                std::fprintf(stderr, "mirelo: cannot write %s: %s\n", options.audio_path, std::strerror(errno));
                return false;
            }
        }
        running = make_headless_backend(options, wav).release();
    } else {
        if (options.frames_dir || options.audio_path || options.capture_count > 0) {
            std::fputs("mirelo: --frames, --audio and captures need --headless\n", stderr);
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
