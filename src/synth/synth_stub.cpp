// Placeholder until the voice renderer lands: slots stay silent, the count-down still steps.
#include "synth/synth.h"
#include "shell/shell.h"

namespace mirelo {

void render_patch(const std::uint8_t*) {}

void synthesize_module_samples(const std::uint32_t*, std::uint8_t*, const std::uint8_t*, int count)
{
    for (int i = 0; i < count; ++i) {
        dispatch_pending_messages();
        show_loading_count();
    }
}

} // namespace mirelo
