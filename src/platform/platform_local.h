// What the files of src/platform share beyond backend.h: the two real backends'
// constructors, for platform_start.
#pragma once

#include <cstdio>
#include <memory>

#include "platform/backend.h"

namespace mirelo {

std::unique_ptr<Backend> make_sdl_backend(const PlatformOptions& options);

// Opens the sinks; nullptr, with the reason on stderr, when one cannot be written.
std::unique_ptr<Backend> make_headless_backend(const PlatformOptions& options);

// Called by platform_stop before the backend goes: flush sinks, patch headers.
class StoppableBackend : public Backend {
public:
    virtual void stop() = 0;
};

} // namespace mirelo
