// Internals shared by the engine's files: the generator scratch buffers that tests
// inspect, the packed-byte helpers of the pixel loops and the reference loops.
#pragma once

#include <cstdint>
#if defined(__SSE2__)
#include <immintrin.h>
#endif

#include "common/pixels.h"
#include "engine3d/engine3d.h"

namespace mirelo {

// ---------------------------------------------------------------- generator scratch

struct FloatPoint { float x, y, z; };

constexpr int subdivision_a_capacity = 5000, subdivision_b_capacity = 1536;
constexpr int raw_vertex_capacity = 9000, welded_capacity = 3333;

inline FloatPoint SubdivisionA[subdivision_a_capacity];   // faces of the current pass, 3 points each
inline FloatPoint SubdivisionB[subdivision_b_capacity];   // faces the pass makes; never cleared
inline MeshVertex RawVertices[raw_vertex_capacity];       // scaled sphere points before welding; zero tail

// The packed and per-byte pixel operations are the pixel kit's (common/pixels.h).

// ---------------------------------------------------------------- division by a multiply
// The rasterizers divide every edge and span by its height or width, and for small
// triangles those divisions cost more than the pixels. For a divisor below
// reciprocal_limit, ceil(2^63 / d) times twice the magnitude, high 64 bits, is the exact
// quotient of any int32 (63 bits are at least 32 for the numerator plus 10 for d); the
// sign is put back after, which truncates toward zero as the division instruction does.

constexpr int reciprocal_limit = 1024;

struct ReciprocalTable { std::uint64_t m[reciprocal_limit]; };

constexpr ReciprocalTable make_reciprocal_table()
{
    ReciprocalTable t{};
    for (std::uint64_t d = 1; d < std::uint64_t(reciprocal_limit); ++d)
        t.m[d] = ((std::uint64_t(1) << 63) + d - 1) / d;
    return t;
}

inline constexpr ReciprocalTable Reciprocals = make_reciprocal_table();   // [d]; [0] unused

struct Divisor {
    std::int32_t d;
    std::uint64_t m;   // 0: outside the table, the division instruction does it

    explicit Divisor(std::int32_t divisor)
        : d(divisor), m(divisor > 0 && divisor < reciprocal_limit ? Reciprocals.m[divisor] : 0) {}

    std::int32_t divide(std::int32_t n) const   // n / d
    {
        if (m == 0)
            return n / d;
        const std::uint32_t sign = std::uint32_t(n >> 31);
        const std::uint64_t magnitude = (std::uint32_t(n) ^ sign) - sign;   // 2^31 for INT32_MIN
        const auto q = std::uint32_t((unsigned __int128)m * (magnitude << 1) >> 64);
        return std::int32_t((q ^ sign) - sign);
    }
};

// The same quotients in doubles, several at once where the lanes are packed. With r the
// reciprocal of d > 0 raised by about 2^-40, n * r truncated toward zero is n / d for
// every int32 n: the product's error stays below 2^31 / d * 2^-39 = 2^-8 / d, while a
// quotient that is not whole lies at least 1 / d from the next integer above it (and
// below it, in magnitude), and a whole quotient k comes out as k (1 + e), e > 0, which
// never truncates below k. So any positive int32 divisor is exact, not only the table's.

constexpr double raised_reciprocal(std::int32_t d) { return 1.0 / double(d) * (1.0 + 0x1p-40); }

struct RaisedReciprocalTable { double r[reciprocal_limit]; };

constexpr RaisedReciprocalTable make_raised_reciprocal_table()
{
    RaisedReciprocalTable t{};
    for (std::int32_t d = 1; d < reciprocal_limit; ++d)
        t.r[d] = raised_reciprocal(d);
    return t;
}

inline constexpr RaisedReciprocalTable RaisedReciprocals = make_raised_reciprocal_table();   // [d]; [0] unused

inline double reciprocal_for_division(std::int32_t d)   // d > 0
{
    return d < reciprocal_limit ? RaisedReciprocals.r[d] : raised_reciprocal(d);
}

constexpr std::int32_t divide_by_reciprocal(std::int32_t n, double r)   // n / d, r from reciprocal_for_division(d)
{
    return std::int32_t(double(n) * r);   // |n / d| < 2^31 + 1: always in range
}

#if defined(__SSE2__)
// n / d in every 32-bit lane (the high four only when high_lanes); r as above. The
// conversion truncates toward zero like the scalar one.
template <bool high_lanes = true>
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i divide_lanes(__m256i n, double r)
{
    const __m256d by = _mm256_set1_pd(r);
    const __m128i low = _mm256_cvttpd_epi32(_mm256_mul_pd(_mm256_cvtepi32_pd(_mm256_castsi256_si128(n)), by));
    if constexpr (!high_lanes)
        return _mm256_zextsi128_si256(low);
    const __m128i high = _mm256_cvttpd_epi32(_mm256_mul_pd(_mm256_cvtepi32_pd(_mm256_extracti128_si256(n, 1)), by));
    return _mm256_set_m128i(high, low);
}
#endif

// ---------------------------------------------------------------- reference pixel loops
// The plain one-pixel-at-a-time loops that the fast ones must match byte for byte.
// Only the tests call these; they draw like the public functions of the same name.

void draw_textured_triangle_reference(const Pixel* texture, std::uint32_t span_mode);
void draw_envmapped_triangle_reference(const Pixel* texture, const Pixel* env_texture);
void draw_tinted_triangle_reference(const Pixel* texture);
void draw_flat_triangle_reference(Pixel colour, std::uint32_t span_mode);
void draw_sprite_reference(std::int32_t centre_x, std::int32_t centre_y, std::int16_t size, std::int32_t depth,
                           Pixel subtract, const Pixel* texture);

} // namespace mirelo
