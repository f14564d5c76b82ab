// Chooses the backend from the options and checks every output before anything runs.
#include "platform/platform_local.h"

#include <cerrno>
#include <cstring>

#include "platform/files.h"

namespace mirelo {

namespace {
std::unique_ptr<Backend> running;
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
        running = make_headless_backend(options, wav);
    } else {
        if (options.frames_dir || options.audio_path || options.capture_count > 0) {
            std::fputs("mirelo: --frames, --audio and captures need --headless\n", stderr);
            return false;
        }
        running = make_sdl_backend(options);
    }
    platform_use_backend(running.get());
    return true;
}

void platform_stop()
{
    if (!running)
        return;
    if (auto* stoppable = dynamic_cast<StoppableBackend*>(running.get()))
        stoppable->stop();
    platform_use_backend(nullptr);
    running.reset();
}

} // namespace mirelo
