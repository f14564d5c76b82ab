// The sample synthesizer: patch records, the voice renderer and the filling of
// the modules' sample slots.
#pragma once

#include <cstdint>

namespace mirelo {

constexpr int patch_size = 694;

// Renders one stored 694-byte patch record; MixBuffer[0, length) holds the sample afterwards.
void render_patch(const std::uint8_t* patch);

// For each of count patches: render (unless a quit was requested), delta-code into the
// module image at offsets[i], pump messages and step the count-down.
void synthesize_module_samples(const std::uint32_t* offsets, std::uint8_t* image,
                               const std::uint8_t* patches, int count);

} // namespace mirelo
