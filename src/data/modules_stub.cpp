// Placeholder until the module compiler lands: no playable image, so the music
// layer reports nothing playing and the timeline runs straight through.
#include "data/modules.h"

namespace mirelo {

std::uint8_t Module1Image[1];
const std::size_t module1_image_size = 0;
std::uint8_t Module2Image[1];
const std::size_t module2_image_size = 0;
const std::uint32_t Module1SampleOffsets[module1_sample_count] = {};
const std::uint32_t Module2SampleOffsets[module2_sample_count] = {};
const std::int32_t Module1SampleLengths[module1_sample_count] = {};
const std::int32_t Module2SampleLengths[module2_sample_count] = {};

} // namespace mirelo
