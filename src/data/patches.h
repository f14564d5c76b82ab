// The two synthesizer patch sets as stored 694-byte little-endian records,
// serialized at compile time from the readable descriptions in patches*.cpp.
#pragma once

#include <cstdint>

#include "data/modules.h"
#include "synth/synth.h"

namespace mirelo {

// References to the compile-time serialized records (patches.cpp); they index and
// decay to const std::uint8_t* like the arrays they name.
extern const std::uint8_t (&Module1Patches)[module1_sample_count][patch_size];
extern const std::uint8_t (&Module2Patches)[module2_sample_count][patch_size];

} // namespace mirelo
