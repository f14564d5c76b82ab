// Byte-parallel arithmetic on the four bytes of a Pixel, eight bytes at a time:
// what the original did with packed byte instructions, in portable C++.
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

// Each byte := byte >> 2 (the blur's quarter weights).
constexpr std::uint32_t packed_quarter(std::uint32_t a) { return (a >> 2) & 0x3F3F3F3Fu; }

} // namespace mirelo
