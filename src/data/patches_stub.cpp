// Placeholder until the patch sets land.
#include "data/patches.h"

namespace mirelo {

const std::uint8_t Module1Patches[module1_sample_count][patch_size] = {};
const std::uint8_t Module2Patches[module2_sample_count][patch_size] = {};

} // namespace mirelo
