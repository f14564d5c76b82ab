// The pixel kit: byte-parallel arithmetic on the bytes of Pixels, four at a time on
// one Pixel and eight on a pair, in portable C++ (what the original did with packed
// byte instructions). Every layer that combines pixels uses these; the SIMD paths
// are checked against them.
#pragma once

#include <cstdint>
#include <cstring>

#include "common/common.h"

namespace mirelo {

constexpr std::uint64_t high_bits = 0x8080808080808080ull;
constexpr std::uint64_t low7_bits = 0x7F7F7F7F7F7F7F7Full;

// Two neighbouring Pixels as one 64-bit group, through memcpy so no aliasing rule is bent.
inline std::uint64_t load_pair(const Pixel* p)
{
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}

inline void store_pair(Pixel* p, std::uint64_t v) { std::memcpy(p, &v, 8); }

// Each byte := (a >> 1) + (b >> 1); the low bits are dropped, so nothing overflows.
constexpr std::uint64_t packed_average_floor(std::uint64_t a, std::uint64_t b)
{
    return ((a >> 1) & low7_bits) + ((b >> 1) & low7_bits);
}

// Each byte := min(a + b, 255).
constexpr std::uint64_t packed_add_saturate(std::uint64_t a, std::uint64_t b)
{
    std::uint64_t sum = ((a & low7_bits) + (b & low7_bits)) ^ ((a ^ b) & high_bits);
    std::uint64_t carry = ((a & b) | ((a | b) & ~sum)) & high_bits;
    return sum | ((carry >> 7) * 0xFF);
}

// Each byte := max(a - b, 0).
constexpr std::uint64_t packed_sub_saturate(std::uint64_t a, std::uint64_t b)
{
    std::uint64_t diff = ((a | high_bits) - (b & low7_bits)) ^ ((a ^ ~b) & high_bits);
    std::uint64_t borrow = ((~a & b) | (~(a ^ b) & diff)) & high_bits;
    return diff & ~((borrow >> 7) * 0xFF);
}

// Each byte := byte >> 2 (the blur's quarter weights), of one Pixel or of a pair.
constexpr std::uint32_t packed_quarter(std::uint32_t a) { return (a >> 2) & 0x3F3F3F3Fu; }
constexpr std::uint64_t packed_quarter_pair(std::uint64_t a) { return (a >> 2) & 0x3F3F3F3F3F3F3F3Full; }

// ---------------------------------------------------------------- one Pixel
// Sums keep bit 7 of each byte out of the add so no carry crosses into the next byte.

constexpr std::uint32_t byte_high_bits = 0x80808080u;

constexpr Pixel add_bytes_saturating(Pixel a, Pixel b)       // min(255, a + b) per byte
{
    const std::uint32_t low = (a & ~byte_high_bits) + (b & ~byte_high_bits);
    const std::uint32_t carry = ((a & b) | ((a ^ b) & low)) & byte_high_bits;   // out of each bit 7
    return (low ^ ((a ^ b) & byte_high_bits)) | ((carry >> 7) * 0xFF);
}

constexpr Pixel subtract_bytes_saturating(Pixel a, Pixel b)  // max(0, a - b) per byte
{
    const std::uint32_t diff = ((a | byte_high_bits) - (b & ~byte_high_bits)) ^ ((a ^ ~b) & byte_high_bits);
    const std::uint32_t borrow = ((~a & b) | (~(a ^ b) & diff)) & byte_high_bits;
    return diff & ~((borrow >> 7) * 0xFF);
}

// The sum of four Pixels' quarters per byte: four quarters of bytes up to 255 stay
// below 256, so nothing carries into the next byte.
constexpr Pixel quarter_sum(Pixel a, Pixel b, Pixel c, Pixel d)
{
    return packed_quarter(a) + packed_quarter(b) + packed_quarter(c) + packed_quarter(d);
}

// (source * (256 - s) + destination * s) >> 8 per byte, s in 0..255: exact, as each
// 16-bit lane holds at most 255 * 256.
constexpr Pixel mix_bytes(Pixel source, Pixel destination, std::uint32_t s)
{
    const std::uint32_t t = 256 - s;
    const std::uint32_t even = (source & 0x00FF00FFu) * t + (destination & 0x00FF00FFu) * s;
    const std::uint32_t odd = ((source >> 8) & 0x00FF00FFu) * t + ((destination >> 8) & 0x00FF00FFu) * s;
    return ((even >> 8) & 0x00FF00FFu) | (odd & 0xFF00FF00u);
}

static_assert(add_bytes_saturating(0x00FF6400u, 0x00FF6400u) == 0x00FFC800u);
static_assert(add_bytes_saturating(0x80017F00u, 0x80FF8101u) == 0xFFFFFF01u);
static_assert(subtract_bytes_saturating(0x10FF0080u, 0x2001FF7Fu) == 0x00FE0001u);

} // namespace mirelo
