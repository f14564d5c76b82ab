// The primitive pixel operations the script interpreter is built from: WorkTexture
// access, additive spans and light spots, byte-wise blending and the neighbour blur.
#include "texture/texture.h"

#include <algorithm>
#include <cstring>
#if defined(__SSE2__)
#include <immintrin.h>
#endif

#include "common/simd.h"
#include "texture/texture_local.h"

namespace mirelo {

void clear_work_texture()
{
    std::memset(WorkTexture, 0, sizeof(Pixel) * std::size_t(texture_pixels));
}

void put_work_gray(int x, int y, std::uint8_t value)
{
    if (x < 0 || x >= texture_width || y < 0 || y >= texture_height)
        return;
    Pixel& p = WorkTexture[y * texture_width + x];
    p = (p & 0xFF000000u) | value * 0x010101u;
}

std::uint8_t get_work_blue(int x, int y)
{
    if (x < 0 || x >= texture_width || y < 0 || y >= texture_height)
        return 0;
    return std::uint8_t(WorkTexture[y * texture_width + x]);
}

void draw_work_span(int x, int y, int b, int g, int r, int n)
{
    // The left column and the top row are refused as well as the right and bottom
    // edges: blocks and random walks leave them black.
    if (x <= 0 || y <= 0 || x + n >= texture_width || y >= texture_height)
        return;
    std::uint8_t* dest = reinterpret_cast<std::uint8_t*>(&WorkTexture[y * texture_width + x]);
    for (int i = 0; i < n; ++i, dest += 4) {
        int vb = dest[0] + b, vg = dest[1] + g, vr = dest[2] + r;
        dest[0] = std::uint8_t(vb > 255 ? 255 : vb);
        dest[1] = std::uint8_t(vg > 255 ? 255 : vg);
        dest[2] = std::uint8_t(vr > 255 ? 255 : vr);
    }
}

namespace {

// The part of a light spot that lands on the texture, with the 16-bit 8.8 LightTable
// counters at its first pixel.
struct LightSpot {
    int left, top, w, h, step, ustart, vstart;
};

bool clip_light_spot(int x, int y, int size, LightSpot& s)
{
    if (size < 1)
        return false;
    const int half = size / 2;
    s.step = 65536 / size;
    s.left = x - half;
    s.top = y - half;
    s.w = s.h = size;
    if (s.left + s.w > texture_width)
        s.w = texture_width - s.left;
    if (s.top + s.h > texture_height)
        s.h = texture_height - s.top;
    s.ustart = s.vstart = 0;
    if (s.left < 0) {
        s.w += s.left;
        s.ustart = s.step * -s.left;
        s.left = 0;
    }
    if (s.top < 0) {
        s.h += s.top;
        s.vstart = s.step * -s.top;
        s.top = 0;
    }
    return s.w > 0 && s.h > 0;
}

#if defined(__SSE2__)
std::uint8_t LightSpotColumns[max_texture_pixels];   // the LightTable column of each pixel column, the same on every row
int LightSpotFirstAt[257];   // [c]: the first pixel column whose LightTable column is c or more (w if none)
#endif

} // namespace

void add_light_spot_reference(int x, int y, int size, int dim_b, int dim_g, int dim_r)
{
    LightSpot s;
    if (!clip_light_spot(x, y, size, s))
        return;
    const int dim[3] = {dim_b, dim_g, dim_r};
    for (int j = 0; j < s.h; ++j) {
        const std::uint8_t* light = &LightTable[(((s.vstart + j * s.step) & 0xFFFF) >> 8) * 256];
        std::uint8_t* dest = reinterpret_cast<std::uint8_t*>(&WorkTexture[(s.top + j) * texture_width + s.left]);
        for (int k = 0, u = s.ustart; k < s.w; ++k, u += s.step, dest += 4) {
            const int t = light[(u & 0xFFFF) >> 8];
            for (int c = 0; c < 3; ++c) {
                int add = t - dim[c];
                if (add > 0) {
                    int v = dest[c] + add;
                    dest[c] = std::uint8_t(v > 255 ? 255 : v);
                }
            }
        }
    }
}

#if defined(__SSE2__)
namespace {

// Eight pixels of a light spot's row at a time, the light values fetched by one gather
// (four bytes at each column's address, the first kept); returns how many it did.
// light must not be the table's last row.
[[gnu::target("avx2")]] int add_light_row_gathered(Pixel* dest, const std::uint8_t* light, const std::uint8_t* columns,
                                                   int w, std::uint32_t dim_pixel, std::uint32_t boost_pixel)
{
    const __m256i dim = _mm256_set1_epi32(std::int32_t(dim_pixel)), boost = _mm256_set1_epi32(std::int32_t(boost_pixel));
    const __m256i spread = _mm256_setr_epi8(0, 0, 0, 0, 4, 4, 4, 4, 8, 8, 8, 8, 12, 12, 12, 12,
                                            0, 0, 0, 0, 4, 4, 4, 4, 8, 8, 8, 8, 12, 12, 12, 12);
    int k = 0;
    for (; k + 8 <= w; k += 8) {
        const __m256i index = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(columns + k)));
        const __m256i t = _mm256_shuffle_epi8(_mm256_i32gather_epi32(reinterpret_cast<const int*>(light), index, 1), spread);
        auto* p = reinterpret_cast<__m256i*>(dest + k);
        const __m256i v = _mm256_adds_epu8(_mm256_loadu_si256(p), _mm256_subs_epu8(t, dim));
        _mm256_storeu_si256(p, _mm256_adds_epu8(v, boost));
    }
    return k;
}

} // namespace
#endif

void add_light_spot(int x, int y, int size, int dim_b, int dim_g, int dim_r)
{
#if defined(__SSE2__)
    LightSpot s;
    if (!clip_light_spot(x, y, size, s))
        return;
    // Per channel min(255, dest + max(0, t - dim)). A dim above 255 never adds; a
    // negative one always adds t - dim, which is t and then -dim, both saturating
    // (exact, as every partial sum is at least the true one's clamp). The fourth
    // byte is dimmed by 255: it never changes.
    const auto positive = [](int d) { return std::uint32_t(d < 0 ? 0 : d > 255 ? 255 : d); };
    const auto negative = [](int d) { return std::uint32_t(d > 0 ? 0 : d < -255 ? 255 : -d); };
    const std::uint32_t dim_pixel = 0xFF000000u | positive(dim_r) << 16 | positive(dim_g) << 8 | positive(dim_b);
    const std::uint32_t boost_pixel = negative(dim_r) << 16 | negative(dim_g) << 8 | negative(dim_b);
    const __m128i dim = _mm_set1_epi32(std::int32_t(dim_pixel));
    const __m128i boost = _mm_set1_epi32(std::int32_t(boost_pixel));
    const bool boosted = boost_pixel != 0;
    const bool wide = simd_level >= SimdLevel::avx2;
    // Unboosted, a pixel whose light is at most the smallest dim adds nothing to any
    // channel, so each row runs only over the columns whose light exceeds it (from the
    // tables built with LightTable). The table column rises with the pixel column (the spot's counter stays below 65536),
    // so those pixels are one run.
    // Narrow spots skip nothing: finding the run would cost more than it saves.
    const int least_dim = boosted || s.w < 32 ? -1 : int(std::min({dim_pixel & 0xFF, dim_pixel >> 8 & 0xFF, dim_pixel >> 16 & 0xFF}));
    for (int k = 0, u = s.ustart; k < s.w; ++k, u += s.step)
        LightSpotColumns[k] = std::uint8_t((u & 0xFFFF) >> 8);
    if (least_dim >= 0)
        for (int c = 0, k = 0; c <= 256; ++c) {
            while (k < s.w && LightSpotColumns[k] < c)
                ++k;
            LightSpotFirstAt[c] = k;
        }
    for (int j = 0; j < s.h; ++j) {
        const int table_row = ((s.vstart + j * s.step) & 0xFFFF) >> 8;
        const std::uint8_t* light = &LightTable[table_row * 256];
        int begin = 0, w = s.w;
        if (least_dim >= 0) {
            if (least_dim >= LightRowMax[table_row])
                continue;
            begin = LightSpotFirstAt[LightRowFirst[table_row * 256 + least_dim]];
            w = LightSpotFirstAt[LightRowLast[table_row * 256 + least_dim] + 1] - begin;
        }
        Pixel* dest = &WorkTexture[(s.top + j) * texture_width + s.left + begin];
        const std::uint8_t* columns = LightSpotColumns + begin;
        int k = 0;
        // The gather reads four bytes from each column, so the table's last row stays out.
        if (wide && light != &LightTable[255 * 256])
            k = add_light_row_gathered(dest, light, columns, w, dim_pixel, boost_pixel);
        for (; k + 4 <= w; k += 4) {
            // Four light values, each spread over its pixel's four bytes.
            const std::uint32_t four = std::uint32_t(light[columns[k]]) | std::uint32_t(light[columns[k + 1]]) << 8 |
                                       std::uint32_t(light[columns[k + 2]]) << 16 |
                                       std::uint32_t(light[columns[k + 3]]) << 24;
            __m128i t = _mm_cvtsi32_si128(std::int32_t(four));
            t = _mm_unpacklo_epi8(t, t);
            t = _mm_unpacklo_epi16(t, t);
            auto* p = reinterpret_cast<__m128i*>(dest + k);
            __m128i v = _mm_adds_epu8(_mm_loadu_si128(p), _mm_subs_epu8(t, dim));
            if (boosted)
                v = _mm_adds_epu8(v, boost);
            _mm_storeu_si128(p, v);
        }
        for (; k < w; ++k) {
            __m128i t = _mm_cvtsi32_si128(std::int32_t(light[columns[k]] * 0x01010101u));
            __m128i v = _mm_adds_epu8(_mm_cvtsi32_si128(std::int32_t(dest[k])), _mm_subs_epu8(t, dim));
            if (boosted)
                v = _mm_adds_epu8(v, boost);
            dest[k] = Pixel(_mm_cvtsi128_si32(v));
        }
    }
#else
    add_light_spot_reference(x, y, size, dim_b, dim_g, dim_r);
#endif
}

namespace {

// One pass over n bytes with the combination chosen once, outside the loop.
template <typename Combine>
void blend_bytes(std::uint8_t* dest, const std::uint8_t* source, int n, Combine combine)
{
    for (int i = 0; i < n; ++i)
        dest[i] = std::uint8_t(combine(int(source[i]), int(dest[i])));
}

#if defined(__SSE2__)
// The same pass sixteen bytes at a time, combine(source, dest) on packed bytes; the
// last few bytes through plain, which must give the same bytes.
template <typename Packed, typename Combine>
void blend_bytes(std::uint8_t* dest, const std::uint8_t* source, int n, Packed packed, Combine combine)
{
    int i = 0;
    for (; i + 16 <= n; i += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dest + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dest + i), packed(a, b));
    }
    blend_bytes(dest + i, source + i, n - i, combine);
}

__m128i average_floor(__m128i a, __m128i b)   // the rounding average less the dropped half
{
    return _mm_sub_epi8(_mm_avg_epu8(a, b), _mm_and_si128(_mm_xor_si128(a, b), _mm_set1_epi8(1)));
}

__m128i multiply_high(__m128i a, __m128i b)   // (a * b) >> 8 per byte
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i low = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero)), 8);
    const __m128i high = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero)), 8);
    return _mm_packus_epi16(low, high);
}
#endif

} // namespace

void blend_texture_reference(std::uint8_t mode, const Pixel* source)
{
    std::uint8_t* d = reinterpret_cast<std::uint8_t*>(texture_destination);
    const std::uint8_t* s = reinterpret_cast<const std::uint8_t*>(source);
    const int n = texture_pixels * 4;
    switch (mode) {
    case blend_average:  blend_bytes(d, s, n, [](int a, int b) { return (a + b) >> 1; }); break;
    case blend_add:      blend_bytes(d, s, n, [](int a, int b) { return a + b > 255 ? 255 : a + b; }); break;
    case blend_subtract: blend_bytes(d, s, n, [](int a, int b) { return a - b < 0 ? 0 : a - b; }); break;
    case blend_xor:      blend_bytes(d, s, n, [](int a, int b) { return a ^ b; }); break;
    case blend_and:      blend_bytes(d, s, n, [](int a, int b) { return a & b; }); break;
    case blend_or:       blend_bytes(d, s, n, [](int a, int b) { return a | b; }); break;
    case blend_multiply: blend_bytes(d, s, n, [](int a, int b) { return (a * b) >> 8; }); break;
    case blend_light:    blend_bytes(d, s, n, [](int a, int b) { return int(BlendTable[a * 256 + b]); }); break;
    case blend_max:      blend_bytes(d, s, n, [](int a, int b) { return a > b ? a : b; }); break;
    case blend_min:      blend_bytes(d, s, n, [](int a, int b) { return a < b ? a : b; }); break;
    default:
        if (d != s)
            std::memmove(d, s, std::size_t(n));
        break;
    }
}

void blend_texture(std::uint8_t mode, const Pixel* source)
{
#if defined(__SSE2__)
    std::uint8_t* d = reinterpret_cast<std::uint8_t*>(texture_destination);
    const std::uint8_t* s = reinterpret_cast<const std::uint8_t*>(source);
    const int n = texture_pixels * 4;
    using V = __m128i;
    switch (mode) {
    case blend_average:
        blend_bytes(d, s, n, [](V a, V b) { return average_floor(a, b); }, [](int a, int b) { return (a + b) >> 1; });
        return;
    case blend_add:
        blend_bytes(d, s, n, [](V a, V b) { return _mm_adds_epu8(a, b); },
                    [](int a, int b) { return a + b > 255 ? 255 : a + b; });
        return;
    case blend_subtract:
        blend_bytes(d, s, n, [](V a, V b) { return _mm_subs_epu8(a, b); },
                    [](int a, int b) { return a - b < 0 ? 0 : a - b; });
        return;
    case blend_xor:
        blend_bytes(d, s, n, [](V a, V b) { return _mm_xor_si128(a, b); }, [](int a, int b) { return a ^ b; });
        return;
    case blend_and:
        blend_bytes(d, s, n, [](V a, V b) { return _mm_and_si128(a, b); }, [](int a, int b) { return a & b; });
        return;
    case blend_or:
        blend_bytes(d, s, n, [](V a, V b) { return _mm_or_si128(a, b); }, [](int a, int b) { return a | b; });
        return;
    case blend_multiply:
        blend_bytes(d, s, n, [](V a, V b) { return multiply_high(a, b); }, [](int a, int b) { return (a * b) >> 8; });
        return;
    case blend_max:
        blend_bytes(d, s, n, [](V a, V b) { return _mm_max_epu8(a, b); }, [](int a, int b) { return a > b ? a : b; });
        return;
    case blend_min:
        blend_bytes(d, s, n, [](V a, V b) { return _mm_min_epu8(a, b); }, [](int a, int b) { return a < b ? a : b; });
        return;
    default:
        break;   // the light table and the copy take the plain loop
    }
#endif
    blend_texture_reference(mode, source);   // the plain loop is the reference
}

namespace {

void black_texture_border()
{
    const int w = texture_width, h = texture_height;
    Pixel* dest = texture_destination;
    for (int x = 0; x < w; ++x)
        dest[x] = dest[(h - 1) * w + x] = 0;
    for (int y = 0; y < h; ++y)
        dest[y * w] = dest[y * w + w - 1] = 0;
}

// The four bytes of a Pixel in the four 16-bit lanes of a 64-bit group.
constexpr std::uint64_t spread_bytes(Pixel p)
{
    return (p & 0xFFull) | (p & 0xFF00ull) << 8 | (p & 0xFF0000ull) << 16 | (p & 0xFF000000ull) << 24;
}

constexpr Pixel gather_bytes(std::uint64_t lanes)
{
    return Pixel((lanes & 0xFF) | (lanes >> 8 & 0xFF00) | (lanes >> 16 & 0xFF0000) | (lanes >> 24 & 0xFF000000));
}

std::uint64_t BlurSums[max_texture_pixels];   // per pixel of a row: right + below + above, in 16-bit lanes

} // namespace

void blur_texture_reference(std::uint8_t passes)
{
    const int w = texture_width, h = texture_height, stride = texture_stride;
    black_texture_border();
    std::uint8_t* bytes = reinterpret_cast<std::uint8_t*>(texture_destination);
    for (int pass = 0; pass < passes; ++pass)
        for (int y = 1; y < h - 1; ++y) {
            std::uint8_t* row = bytes + y * stride;
            // Left and above already hold this pass's values: the blur runs in place.
            for (int i = 4; i < 4 * (w - 1); ++i)
                row[i] = std::uint8_t((row[i - 4] + row[i + 4] + row[i + stride] + row[i - stride]) / 4);
        }
}

#if defined(__SSE2__)
namespace {

std::uint64_t BlurSumsBelow[max_texture_pixels];   // the second row of a pair: right + below
std::uint64_t BlurRows[2][max_texture_pixels];      // a pair's new pixels in 16-bit lanes, before packing

// sums[x] = right[x + 1] + b[x] (+ c[x]) for x in [1, w - 1), each byte in a 16-bit lane.
void sum_neighbours(std::uint64_t* sums, const Pixel* right, const Pixel* b, const Pixel* c, int w)
{
    const auto load2 = [](const Pixel* p) {
        return _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), _mm_setzero_si128());
    };
    int x = 1;
    for (; x + 2 <= w - 1; x += 2) {
        __m128i sum = _mm_add_epi16(load2(right + x + 1), load2(b + x));
        if (c)
            sum = _mm_add_epi16(sum, load2(c + x));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(sums + x), sum);
    }
    for (; x < w - 1; ++x)
        sums[x] = spread_bytes(right[x + 1]) + spread_bytes(b[x]) + (c ? spread_bytes(c[x]) : 0);
}

// row[x] := the bytes of lanes[x] for x in [1, w - 1).
void pack_row(Pixel* row, const std::uint64_t* lanes, int w)
{
    int x = 1;
    for (; x + 4 <= w - 1; x += 4) {
        const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(lanes + x));
        const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(lanes + x + 2));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row + x), _mm_packus_epi16(low, high));
    }
    for (; x < w - 1; ++x)
        row[x] = gather_bytes(lanes[x]);
}

} // namespace
#endif

void blur_texture(std::uint8_t passes)
{
    // The same sums as the reference. Of each pixel's four neighbours only the left
    // one is this row's new value, so the other three are summed for the whole row
    // first, several pixels at a time; what is left is one add and shift per pixel,
    // all four bytes together in 16-bit lanes (a sum is at most 1020, and the shift's
    // spill from the next lane lands in bits the mask drops).
    const int w = texture_width, h = texture_height;
    black_texture_border();
    Pixel* pixels = texture_destination;
    constexpr std::uint64_t mask = 0x00FF00FF00FF00FFull;
    for (int pass = 0; pass < passes; ++pass) {
        int y = 1;
#if defined(__SSE2__)
        // Two rows at once: the second row's pixel x takes the first row's new pixel x
        // as its upper neighbour straight from the register, so the two chains of adds
        // overlap. Neither row is written back before both are done, so every other
        // neighbour read is the old value, as in the reference's order.
        for (; y + 1 < h - 1; y += 2) {
            Pixel* first = pixels + y * w;
            Pixel* second = first + w;
            sum_neighbours(BlurSums, first, second, first - w, w);
            sum_neighbours(BlurSumsBelow, second, second + w, nullptr, w);
            std::uint64_t left = spread_bytes(first[0]), left_below = spread_bytes(second[0]);
            std::uint64_t* out = BlurRows[0];
            std::uint64_t* out_below = BlurRows[1];
            for (int x = 1; x < w - 1; ++x) {
                left = ((left + BlurSums[x]) >> 2) & mask;
                left_below = ((left_below + BlurSumsBelow[x] + left) >> 2) & mask;
                out[x] = left;
                out_below[x] = left_below;
            }
            pack_row(first, out, w);
            pack_row(second, out_below, w);
        }
#endif
        for (; y < h - 1; ++y) {
            Pixel* row = pixels + y * w;
            const Pixel* above = row - w;
            const Pixel* below = row + w;
            int x = 1;
#if defined(__SSE2__)
            for (; x + 2 <= w - 1; x += 2) {
                const auto load2 = [](const Pixel* p) {
                    return _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), _mm_setzero_si128());
                };
                const __m128i sum = _mm_add_epi16(_mm_add_epi16(load2(row + x + 1), load2(below + x)), load2(above + x));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(BlurSums + x), sum);
            }
#endif
            for (; x < w - 1; ++x)
                BlurSums[x] = spread_bytes(row[x + 1]) + spread_bytes(below[x]) + spread_bytes(above[x]);
            std::uint64_t left = spread_bytes(row[0]);
            for (x = 1; x < w - 1; ++x) {
                left = ((left + BlurSums[x]) >> 2) & mask;
                row[x] = gather_bytes(left);
            }
        }
    }
}

} // namespace mirelo
