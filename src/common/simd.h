// Which packed-instruction paths the fast pixel loops take. Every path gives the same
// bytes; the wider ones are chosen at start-up by what the processor reports, and the
// tests lower the level to run the others against the plain references.
#pragma once

namespace mirelo {

enum class SimdLevel { portable, sse2, ssse3, avx2 };

SimdLevel simd_level_supported();   // the widest this processor and this build can run

// Read by the picture writers and the rasterizers at every call; set before any frame.
inline SimdLevel simd_level = simd_level_supported();

} // namespace mirelo
