// Types and helpers that every subsystem of the core shares: the pixel, the one
// pseudo-random generator, float-to-int conversion and the fatal stop for bugs.
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace mirelo {

// 0x00RRGGBB as a value; bytes B, G, R, X in memory. The fourth byte is carried
// through every per-byte operation and one scene feeds it back into the picture.
using Pixel = std::uint32_t;

constexpr int frame_width = 320, frame_height = 200;
constexpr int frame_pixels = frame_width * frame_height;

// The original's processor produced INT32_MIN for NaN and out-of-range values;
// every float-to-int conversion of the core goes through here so none is UB.
// That is what SSE2's truncating conversion returns too (its "integer indefinite"),
// so there one instruction does it and the range test, a branch in every use, goes.
constexpr std::int32_t truncate_to_int(double v)
{
#if defined(__SSE2__)
    if (!std::is_constant_evaluated())
        return _mm_cvttsd_si32(_mm_set_sd(v));
#endif
    if (!(v > -2147483649.0 && v < 2147483648.0))
        return INT32_MIN;
    return static_cast<std::int32_t>(v);
}

// The shared linear congruential generator. Samples, textures and particles depend
// on the exact order of draws, so nothing else in the core makes random numbers.
inline std::uint32_t random_state = 0;

inline void random_seed(std::uint32_t seed) { random_state = seed; }

inline int random_next()   // 0 .. 32767: bits 16..30 of the new state
{
    random_state = random_state * 1103515245u + 12345u;
    return static_cast<int>((random_state >> 16) & 0x7FFF);
}

// Overflowing a fixed pool or reaching an impossible state is a bug: print the
// message on stderr and stop. Never called inside a frame on valid data.
[[noreturn]] void fatal(const char* format, ...) __attribute__((format(printf, 1, 2)));

} // namespace mirelo
