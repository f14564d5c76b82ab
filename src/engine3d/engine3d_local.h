// Internals shared by the engine's files: the generator scratch buffers that tests
// inspect and the packed-byte helpers of the pixel loops.
#pragma once

#include <cstdint>

#include "engine3d/engine3d.h"

namespace mirelo {

// ---------------------------------------------------------------- generator scratch

struct FloatPoint { float x, y, z; };

constexpr int subdivision_a_capacity = 5000, subdivision_b_capacity = 1536;
constexpr int raw_vertex_capacity = 9000, welded_capacity = 3333;

inline FloatPoint SubdivisionA[subdivision_a_capacity];   // faces of the current pass, 3 points each
inline FloatPoint SubdivisionB[subdivision_b_capacity];   // faces the pass makes; never cleared
inline MeshVertex RawVertices[raw_vertex_capacity];       // scaled sphere points before welding; zero tail

// ---------------------------------------------------------------- packed bytes
// A Pixel's four bytes spread into the four 16-bit lanes of a uint64 so that sums
// and products of bytes cannot carry into the next byte.

constexpr std::uint64_t lane_low_bytes = 0x00FF00FF00FF00FFull;
constexpr std::uint64_t lane_ones = 0x0001000100010001ull;

constexpr std::uint64_t spread_bytes(Pixel p)
{
    std::uint64_t v = p;
    v = (v | (v << 16)) & 0x0000FFFF0000FFFFull;
    return (v | (v << 8)) & lane_low_bytes;
}

constexpr Pixel pack_lanes(std::uint64_t v)   // the low byte of each lane
{
    v &= lane_low_bytes;
    v = (v | (v >> 8)) & 0x0000FFFF0000FFFFull;
    return Pixel(v | (v >> 16));
}

constexpr Pixel add_bytes_saturating(Pixel a, Pixel b)     // min(255, a + b) per byte
{
    std::uint64_t sum = spread_bytes(a) + spread_bytes(b);
    std::uint64_t carry = (sum >> 8) & lane_ones;
    return pack_lanes(sum | (carry * 0xFF));
}

constexpr Pixel subtract_bytes_saturating(Pixel a, Pixel b)   // max(0, a - b) per byte
{
    std::uint64_t diff = (spread_bytes(a) | (lane_ones << 8)) - spread_bytes(b);   // 0x100 + a - b per lane
    std::uint64_t kept = (diff >> 8) & lane_ones;
    return pack_lanes(diff & (kept * 0xFF));
}

// (source * (256 - s) + destination * s) >> 8 per byte, s in 0..255: exact, no lane overflows.
constexpr Pixel mix_bytes(Pixel source, Pixel destination, std::uint32_t s)
{
    std::uint64_t sum = spread_bytes(source) * (256 - s) + spread_bytes(destination) * s;
    return pack_lanes(sum >> 8);
}

} // namespace mirelo
