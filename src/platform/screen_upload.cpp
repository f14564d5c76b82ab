// Screen rows put into texels for the window's texture: a plain loop, and byte
// shuffles that place four pixels a 16-byte register (eight a 32-byte one), B and R
// swapped where the texels want R first.
#include "platform/screen_upload.h"

#include <cstddef>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace mirelo {

namespace {

template <int source_bytes, TexelOrder order>
void pack_row_plain(const std::uint8_t* s, std::uint8_t* d, int from, int width)
{
    constexpr int first = order == TexelOrder::bgrx ? 0 : 2;
    for (int x = from; x < width; ++x) {
        const std::uint8_t* p = s + source_bytes * x;
        d[4 * x] = p[first];
        d[4 * x + 1] = p[1];
        d[4 * x + 2] = p[2 - first];
        d[4 * x + 3] = 255;
    }
}

#if defined(__SSE2__)
// Where each texel byte comes from in a register of four source pixels (-1: none,
// the X byte, set afterwards).
template <int source_bytes, TexelOrder order>
[[gnu::target("ssse3")]] __m128i spread_mask()
{
    constexpr int s = source_bytes, b = order == TexelOrder::bgrx ? 0 : 2, r = 2 - b;
    return _mm_setr_epi8(b, 1, r, -1, s + b, s + 1, s + r, -1, 2 * s + b, 2 * s + 1, 2 * s + r, -1,
                         3 * s + b, 3 * s + 1, 3 * s + r, -1);
}

// Four pixels a 16-byte load while the load stays in the row; the 3-byte screen goes
// sixteen pixels from three loads first, realigned so that each shuffle finds its four
// pixels at bytes 0..11. Returns the pixel it stopped at.
template <int source_bytes, TexelOrder order>
[[gnu::target("ssse3")]] int pack_row_ssse3(const std::uint8_t* s, std::uint8_t* d, int from, int width)
{
    const __m128i spread = spread_mask<source_bytes, order>();
    const __m128i opaque = _mm_set1_epi32(int(0xFF000000u));
    int x = from;
    if constexpr (source_bytes == 3) {
        for (; x + 16 <= width; x += 16) {
            const std::uint8_t* p = s + 3 * x;
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
            const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 32));
            __m128i* q = reinterpret_cast<__m128i*>(d + 4 * x);
            _mm_storeu_si128(q, _mm_or_si128(_mm_shuffle_epi8(a, spread), opaque));
            _mm_storeu_si128(q + 1, _mm_or_si128(_mm_shuffle_epi8(_mm_alignr_epi8(b, a, 12), spread), opaque));
            _mm_storeu_si128(q + 2, _mm_or_si128(_mm_shuffle_epi8(_mm_alignr_epi8(c, b, 8), spread), opaque));
            _mm_storeu_si128(q + 3, _mm_or_si128(_mm_shuffle_epi8(_mm_srli_si128(c, 4), spread), opaque));
        }
    }
    for (; source_bytes * x + 16 <= source_bytes * width; x += 4) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + source_bytes * x));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 4 * x), _mm_or_si128(_mm_shuffle_epi8(a, spread), opaque));
    }
    return x;
}

// Eight pixels a step, four in each lane: the 3-byte screen loads bytes 0..15 and
// 12..27 into the two lanes, 4 bytes past the 24 it uses, so that loop stops 28
// bytes short of the row's end; the narrower path finishes the row.
template <int source_bytes, TexelOrder order>
[[gnu::target("avx2")]] int pack_row_avx2(const std::uint8_t* s, std::uint8_t* d, int width)
{
    const __m128i half = spread_mask<source_bytes, order>();
    const __m256i spread = _mm256_inserti128_si256(_mm256_castsi128_si256(half), half, 1);
    const __m256i opaque = _mm256_set1_epi32(int(0xFF000000u));
    constexpr int lane_offset = source_bytes == 3 ? 12 : 16, reach = lane_offset + 16;
    int x = 0;
    for (; source_bytes * x + reach <= source_bytes * width; x += 8) {
        const std::uint8_t* p = s + source_bytes * x;
        const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + lane_offset));
        const __m256i both = _mm256_inserti128_si256(_mm256_castsi128_si256(lo), hi, 1);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + 4 * x),
                            _mm256_or_si256(_mm256_shuffle_epi8(both, spread), opaque));
    }
    return x;
}
#endif

template <int source_bytes, TexelOrder order>
void pack_rows(const std::uint8_t* source, int source_pitch, std::uint8_t* target, int target_pitch, int width,
               int height, PackPath widest)
{
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* s = source + std::ptrdiff_t(y) * source_pitch;
        std::uint8_t* d = target + std::ptrdiff_t(y) * target_pitch;
        int x = 0;
#if defined(__SSE2__)
        if (widest >= PackPath::avx2)
            x = pack_row_avx2<source_bytes, order>(s, d, width);
        if (widest >= PackPath::ssse3)
            x = pack_row_ssse3<source_bytes, order>(s, d, x, width);
#else
        (void)widest;
#endif
        pack_row_plain<source_bytes, order>(s, d, x, width);
    }
}

} // namespace

PackPath pack_path_supported()
{
#if defined(__SSE2__) && (defined(__x86_64__) || defined(__i386__))
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2"))
        return PackPath::avx2;
    if (__builtin_cpu_supports("ssse3"))
        return PackPath::ssse3;
#endif
    return PackPath::plain;
}

void pack_screen(const std::uint8_t* source, int source_pitch, int source_bytes, std::uint8_t* target,
                 int target_pitch, int width, int height, TexelOrder order, PackPath widest)
{
    if (source_bytes == 3 && order == TexelOrder::bgrx)
        pack_rows<3, TexelOrder::bgrx>(source, source_pitch, target, target_pitch, width, height, widest);
    else if (source_bytes == 3)
        pack_rows<3, TexelOrder::rgbx>(source, source_pitch, target, target_pitch, width, height, widest);
    else if (order == TexelOrder::bgrx)
        pack_rows<4, TexelOrder::bgrx>(source, source_pitch, target, target_pitch, width, height, widest);
    else
        pack_rows<4, TexelOrder::rgbx>(source, source_pitch, target, target_pitch, width, height, widest);
}

} // namespace mirelo
