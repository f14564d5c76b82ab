// The two embedded XM module images, compiled at build time from the sources in
// data/music/, and the table of where each module's sample slots lie in them.
// Patch i of a module's patch set renders into slot i of the same module.
#pragma once

#include <cstddef>
#include <cstdint>

namespace mirelo {

constexpr int module1_sample_count = 19, module2_sample_count = 16;

// Writable: synthesize_module_samples fills the sample slots in place at start-up.
extern std::uint8_t Module1Image[];
extern const std::size_t module1_image_size;
extern std::uint8_t Module2Image[];
extern const std::size_t module2_image_size;

// Byte offset, from the image's first byte, of the data area of each sample slot.
extern const std::uint32_t Module1SampleOffsets[module1_sample_count];
extern const std::uint32_t Module2SampleOffsets[module2_sample_count];

// The sample length (in 16-bit values) each slot was laid out for; the slot holds
// 2 * length + 2 bytes.
extern const std::int32_t Module1SampleLengths[module1_sample_count];
extern const std::int32_t Module2SampleLengths[module2_sample_count];

} // namespace mirelo
