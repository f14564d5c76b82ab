// The four scan-line triangle rasterizers: one edge walker, four span fillers.
//
// The walker is written once over a Kind: Dynamic reads the member, its attributes and
// the span mode from the state and divides plainly (the reference, with the plain pixel
// loops); Fixed<...> makes one copy per member and mode, with no switch and no attribute
// loop left per span, and divides by a multiply. Where the processor has AVX2 a second
// walker, Wide<...>, keeps depth and attributes packed in one register (see below).
//
// Edges and attributes are fixed point (16.16, or 24.8 for x, u, v and the colours of
// the tinted member; depth always 16.16). Per pixel the attributes are stepped as 8.8
// values in 16-bit lanes, so texture coordinates wrap at 256 for free: the loops keep
// them in uint32 and mask, which gives the same low 16 bits.
#include <algorithm>
#include <utility>
#if defined(__SSE2__)
#include <immintrin.h>
#endif

#include "common/simd.h"
#include "display/display.h"
#include "engine3d/engine3d_local.h"

namespace mirelo {

namespace {

constexpr int max_attributes = 5;

enum class Member { textured, envmapped, tinted, flat };

struct EdgePoint { std::int32_t x, z, a[max_attributes]; };    // fixed point
struct Edge { EdgePoint at, step; };

// What the span fillers need besides the row itself; set by the triangle entry point.
struct RasterState {
    Member member;
    int shift;                       // of x and the attributes; depth is always 16
    int attributes;
    const Pixel* texture;
    const Pixel* env_texture;
    Pixel colour;
    std::uint32_t span_mode;
    bool reference;                  // the plain per-pixel loops, for the tests
};

// What the walker asks of its Kind: member, span mode, attributes, shift, how to divide.
struct Dynamic {
    static constexpr bool reference = true;
    static Member member(const RasterState& s) { return s.member; }
    static std::uint32_t span_mode(const RasterState& s) { return s.span_mode; }
    static int attributes(const RasterState& s) { return s.attributes; }
    static int shift(const RasterState& s) { return s.shift; }
    static std::int32_t divide(std::int32_t n, std::int32_t d) { return n / d; }
};

template <Member M, std::uint32_t Mode, int Attributes, int Shift>
struct Fixed {
    static constexpr bool reference = false;
    static constexpr int attribute_count = Attributes;
    static constexpr Member member(const RasterState&) { return M; }
    static constexpr std::uint32_t span_mode(const RasterState&) { return Mode; }
    static constexpr int attributes(const RasterState&) { return Attributes; }
    static constexpr int shift(const RasterState&) { return Shift; }
    static std::int32_t divide(std::int32_t n, const Divisor& d) { return d.divide(n); }
};

// f(i) for every attribute: a plain loop for Dynamic, spelled out for Fixed so that
// the edge and span attributes stay in registers.
template <class K, class F>
[[gnu::always_inline]] inline void for_attributes(const RasterState& state, F f)
{
    if constexpr (K::reference) {
        for (int i = 0; i < K::attributes(state); ++i)
            f(i);
    } else {
        [&]<int... I>(std::integer_sequence<int, I...>) __attribute__((always_inline)) { (f(I), ...); }(
            std::make_integer_sequence<int, K::attribute_count>{});
    }
}

// The divisor as a Kind keeps it: as it stands, or with its reciprocal looked up once.
template <class K> using DivisorOf = std::conditional_t<K::reference, std::int32_t, Divisor>;

// Shifts on the unsigned pattern: left shifts of negative edges wrap in 32 bits, as the original's did.
constexpr std::int32_t shift_up(std::int32_t v, int s) { return std::int32_t(std::uint32_t(v) << s); }

template <class K>
[[gnu::always_inline]] inline void gather_attributes(const RasterState& state, const TriangleVertex& p, std::int32_t (&a)[max_attributes])
{
    switch (K::member(state)) {
    case Member::textured: a[0] = p.u; a[1] = p.v; a[2] = p.shade; break;
    case Member::envmapped: a[0] = p.u; a[1] = p.v; a[2] = p.eu; a[3] = p.ev; break;
    case Member::tinted: a[0] = p.u; a[1] = p.v; a[2] = p.c0; a[3] = p.c1; a[4] = p.c2; break;
    case Member::flat: a[0] = p.shade; break;
    }
}

// An edge from p toward q over rows rows: starts exactly at p, no sub-pixel pre-step.
template <class K>
[[gnu::always_inline]] inline Edge make_edge(const RasterState& state, const TriangleVertex& p,
                                             const TriangleVertex& q, std::int32_t rows)
{
    std::int32_t ap[max_attributes], aq[max_attributes];
    gather_attributes<K>(state, p, ap);
    gather_attributes<K>(state, q, aq);
    const int s = K::shift(state);
    Edge e;
    e.at.x = shift_up(p.x, s);
    e.at.z = shift_up(p.z, 16);
    for_attributes<K>(state, [&](int i) __attribute__((always_inline)) { e.at.a[i] = shift_up(ap[i], s); });
    const DivisorOf<K> by(rows);
    e.step.x = K::divide(shift_up(q.x - p.x, s), by);
    e.step.z = K::divide(shift_up(q.z - p.z, 16), by);
    for_attributes<K>(state, [&](int i) __attribute__((always_inline)) { e.step.a[i] = K::divide(shift_up(aq[i] - ap[i], s), by); });
    return e;
}

template <class K>   // rows * step wraps like rows additions
[[gnu::always_inline]] inline void advance(const RasterState& state, Edge& e, std::int32_t rows)
{
    e.at.x += rows * e.step.x;
    e.at.z += rows * e.step.z;
    for_attributes<K>(state, [&](int i) __attribute__((always_inline)) { e.at.a[i] += rows * e.step.a[i]; });
}

// 8.8 lane of a fixed-point value: bits 8-23 of 16.16, bits 0-15 of 24.8 (upper bits are masked off).
constexpr std::uint32_t lane(std::int32_t v, int s) { return std::uint32_t(v) >> (s - 8); }

constexpr std::uint32_t texel_index(std::uint32_t row_lane, std::uint32_t column_lane)
{
    return (row_lane & 0xFF00) | ((column_lane >> 8) & 0xFF);
}

// One span after clipping: count pixels from pixels / depth on, with the depth and the
// 8.8 lanes of the attributes (in the order gather_attributes gives them) at the first.
struct SpanPixels {
    Pixel* pixels;
    std::int32_t* depth;
    int column;                      // of pixels[0] in its row
    int count;
    std::int32_t z, z_step;
    std::uint32_t a[max_attributes], a_step[max_attributes];   // only the low 16 bits count
};

// The plain loops: one pixel at a time, the depth test before any texel is read.
// Inlined into fill_span, which calls it for short spans and the ends of long ones.
template <class K>
[[gnu::always_inline]] inline void fill_pixels_reference(const RasterState& state, const SpanPixels& span)
{
    Pixel* pixels = span.pixels;
    std::int32_t* depth = span.depth;
    const int count = span.count;
    std::int32_t z = span.z;
    const std::int32_t z_step = span.z_step;
    const Pixel* texture = state.texture;

    switch (K::member(state)) {
    case Member::textured: {
        std::uint32_t u = span.a[0], v = span.a[1], shade = span.a[2];
        const std::uint32_t du = span.a_step[0], dv = span.a_step[1], dshade = span.a_step[2];
        if (K::span_mode(state) == 0) {
            for (int i = 0; i < count; ++i, z += z_step, u += du, v += dv)
                if (z >= depth[i]) {
                    pixels[i] = texture[texel_index(u, v)];
                    depth[i] = z;
                }
        } else if (K::span_mode(state) == 1) {
            for (int i = 0; i < count; ++i, z += z_step, u += du, v += dv, shade += dshade)
                if (z >= depth[i]) {
                    pixels[i] = mix_bytes(texture[texel_index(u, v)], pixels[i], (shade >> 8) & 0xFF);
                    depth[i] = z;
                }
        } else {
            for (int i = 0; i < count; ++i, z += z_step, u += du, v += dv)
                if (z >= depth[i])
                    pixels[i] = add_bytes_saturating(texture[texel_index(u, v)], pixels[i]);
        }
        break;
    }
    case Member::envmapped: {
        std::uint32_t u = span.a[0], v = span.a[1], eu = span.a[2], ev = span.a[3];
        const std::uint32_t du = span.a_step[0], dv = span.a_step[1];
        const std::uint32_t deu = span.a_step[2], dev = span.a_step[3];
        const Pixel* env = state.env_texture;
        for (int i = 0; i < count; ++i, z += z_step, u += du, v += dv, eu += deu, ev += dev)
            if (z >= depth[i]) {
                pixels[i] = add_bytes_saturating(texture[texel_index(v, u)], env[texel_index(ev, eu)]);
                depth[i] = z;
            }
        break;
    }
    case Member::tinted: {
        std::uint32_t u = span.a[0], v = span.a[1];
        std::uint32_t k0 = span.a[2], k1 = span.a[3], k2 = span.a[4];
        const std::uint32_t du = span.a_step[0], dv = span.a_step[1];
        const std::uint32_t dk0 = span.a_step[2], dk1 = span.a_step[3], dk2 = span.a_step[4];
        for (int i = 0; i < count; ++i, z += z_step, u += du, v += dv, k0 += dk0, k1 += dk1, k2 += dk2)
            if (z >= depth[i]) {
                const Pixel t = texture[texel_index(v, u)];
                // 128 is neutral; the fourth byte is carried through unscaled.
                const std::uint32_t b = std::min(255u, ((t & 0xFF) * ((k0 >> 8) & 0xFF)) >> 7);
                const std::uint32_t g = std::min(255u, (((t >> 8) & 0xFF) * ((k1 >> 8) & 0xFF)) >> 7);
                const std::uint32_t r = std::min(255u, (((t >> 16) & 0xFF) * ((k2 >> 8) & 0xFF)) >> 7);
                pixels[i] = (t & 0xFF000000u) | (r << 16) | (g << 8) | b;
                depth[i] = z;
            }
        break;
    }
    case Member::flat: {
        const Pixel colour = state.colour;
        if (K::span_mode(state) == 0) {
            for (int i = 0; i < count; ++i, z += z_step)
                if (z >= depth[i]) {
                    pixels[i] = colour;
                    depth[i] = z;
                }
        } else {
            std::uint32_t shade = span.a[0];
            const std::uint32_t dshade = span.a_step[0];
            for (int i = 0; i < count; ++i, z += z_step, shade += dshade)
                if (z >= depth[i])
                    pixels[i] = mix_bytes(colour, pixels[i], (shade >> 8) & 0xFF);
        }
        break;
    }
    }
}

#if defined(__SSE2__)
// Four pixels at a time in 32-bit lanes; the bytes of two pixels at a time in 16-bit
// lanes. Every texel of a group is read, passed or not (the index is always inside the
// texture); a pixel that fails the depth test, or lies outside the span, keeps its
// bytes and its depth.

[[gnu::always_inline]] inline __m128i lanes4(std::uint32_t first, std::uint32_t step)    // first + i * step in lane i, wrapping
{
    const __m128i s = _mm_set1_epi32(std::int32_t(step));
    const __m128i s01 = _mm_add_epi32(_mm_slli_si128(s, 4), _mm_slli_si128(s, 8));   // 0, s, 2s, 2s
    return _mm_add_epi32(_mm_set1_epi32(std::int32_t(first)), _mm_add_epi32(s01, _mm_slli_si128(s, 12)));
}

// An attribute over the four pixels of a group: steps on by a group, or back by a few pixels.
struct Lane4 {
    __m128i at, group_step;
    std::uint32_t step;

    Lane4(std::uint32_t first, std::uint32_t pixel_step)
        : at(lanes4(first, pixel_step)), group_step(_mm_set1_epi32(std::int32_t(4 * pixel_step))), step(pixel_step) {}
    void next() { at = _mm_add_epi32(at, group_step); }
    void back(int pixels) { at = _mm_sub_epi32(at, _mm_set1_epi32(std::int32_t(std::uint32_t(pixels) * step))); }
};

// (row lane & 0xFF00) | column lane's high byte, per 32-bit lane.
[[gnu::always_inline]] inline __m128i texel_indices(__m128i row, __m128i column)
{
    return _mm_or_si128(_mm_and_si128(row, _mm_set1_epi32(0xFF00)),
                        _mm_and_si128(_mm_srli_epi32(column, 8), _mm_set1_epi32(0xFF)));
}

[[gnu::always_inline]] inline __m128i gather(const Pixel* texture, __m128i indices)    // indices fit in 16 bits
{
    return _mm_setr_epi32(std::int32_t(texture[_mm_cvtsi128_si32(indices)]),
                          std::int32_t(texture[_mm_extract_epi16(indices, 2)]),
                          std::int32_t(texture[_mm_extract_epi16(indices, 4)]),
                          std::int32_t(texture[_mm_extract_epi16(indices, 6)]));
}

[[gnu::always_inline]] inline __m128i select(__m128i fails, __m128i kept, __m128i drawn)
{
    return _mm_or_si128(_mm_and_si128(fails, kept), _mm_andnot_si128(fails, drawn));
}

// (source * (256 - s) + destination * s) >> 8 per byte; shade lanes hold 8.8 values.
// Each 16-bit sum stays within 255 * 256, so the low halves of the products are exact.
[[gnu::always_inline]] inline __m128i mix4(__m128i source, __m128i destination, __m128i shade)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i s = _mm_and_si128(_mm_srli_epi32(shade, 8), _mm_set1_epi32(0xFF));
    __m128i s_low = _mm_unpacklo_epi32(s, s), s_high = _mm_unpackhi_epi32(s, s);
    s_low = _mm_or_si128(s_low, _mm_slli_epi32(s_low, 16));     // s of pixel 0 in lanes 0-3, pixel 1 in 4-7
    s_high = _mm_or_si128(s_high, _mm_slli_epi32(s_high, 16));
    const __m128i full = _mm_set1_epi16(256);
    const __m128i low = _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(source, zero), _mm_sub_epi16(full, s_low)),
                                      _mm_mullo_epi16(_mm_unpacklo_epi8(destination, zero), s_low));
    const __m128i high = _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(source, zero), _mm_sub_epi16(full, s_high)),
                                       _mm_mullo_epi16(_mm_unpackhi_epi8(destination, zero), s_high));
    return _mm_packus_epi16(_mm_srli_epi16(low, 8), _mm_srli_epi16(high, 8));
}

// The groups of a span: body(first pixel of the group, stored depths, lanes that keep
// their pixel, depth lanes, attribute lanes...) where any lane draws, then the depth
// and attribute lanes step on. The last few pixels go as one more group with the lanes
// past the span kept; where that group would leave the row it starts further left,
// over pixels of the row that it keeps as well, so every access stays inside the row.
// The lanes are taken and handed on by value, so that they live in registers.
template <class Body, class... Lanes>
[[gnu::always_inline]] inline void for_each_group(const SpanPixels& span, Lane4 z, Body body, Lanes... lanes)
{
    const int full = span.count / 4, rest = span.count % 4;
    for (int at = 0; at < 4 * full; at += 4) {
        const __m128i stored = _mm_loadu_si128(reinterpret_cast<const __m128i*>(span.depth + at));
        const __m128i fails = _mm_cmpgt_epi32(stored, z.at);
        if (_mm_movemask_epi8(fails) != 0xFFFF)
            body(at, stored, fails, z.at, lanes...);
        z.next();
        (lanes.next(), ...);
    }
    if (rest == 0)
        return;
    int at = 4 * full;
    const int back = std::max(0, span.column + at + 4 - frame_width);
    if (back > 0) {
        at -= back;
        z.back(back);
        (lanes.back(back), ...);
    }
    // The span's pixels are lanes back .. back + rest - 1.
    const __m128i index = _mm_setr_epi32(0, 1, 2, 3);
    const __m128i outside = _mm_or_si128(_mm_cmplt_epi32(index, _mm_set1_epi32(back)),
                                         _mm_cmpgt_epi32(index, _mm_set1_epi32(back + rest - 1)));
    const __m128i stored = _mm_loadu_si128(reinterpret_cast<const __m128i*>(span.depth + at));
    const __m128i fails = _mm_or_si128(_mm_cmpgt_epi32(stored, z.at), outside);
    if (_mm_movemask_epi8(fails) != 0xFFFF)
        body(at, stored, fails, z.at, lanes...);
}

// Every pixel of the span in groups of four.
template <class K>
[[gnu::always_inline]] inline void fill_pixel_groups(const RasterState& state, const SpanPixels& span)
{
    Pixel* pixels = span.pixels;
    std::int32_t* depth = span.depth;
    Lane4 z(std::uint32_t(span.z), std::uint32_t(span.z_step));
    const Pixel* texture = state.texture;
    const auto load = [&](int at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels + at)); };
    const auto store = [&](int at, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(pixels + at), v); };
    const auto store_depth = [&](int at, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(depth + at), v); };
    switch (K::member(state)) {
    case Member::textured: {
        Lane4 u(span.a[0], span.a_step[0]), v(span.a[1], span.a_step[1]);
        if (K::span_mode(state) == 0) {
            for_each_group(span, z, [&](int at, __m128i stored, __m128i fails, __m128i z, Lane4 u, Lane4 v) {
                const __m128i t = gather(texture, texel_indices(u.at, v.at));
                store(at, select(fails, load(at), t));
                store_depth(at, select(fails, stored, z));
            }, u, v);
        } else if (K::span_mode(state) == 1) {
            Lane4 shade(span.a[2], span.a_step[2]);
            for_each_group(span, z, [&](int at, __m128i stored, __m128i fails, __m128i z, Lane4 u, Lane4 v, Lane4 shade) {
                const __m128i t = gather(texture, texel_indices(u.at, v.at));
                const __m128i d = load(at);
                store(at, select(fails, d, mix4(t, d, shade.at)));
                store_depth(at, select(fails, stored, z));
            }, u, v, shade);
        } else {
            for_each_group(span, z, [&](int at, __m128i, __m128i fails, __m128i, Lane4 u, Lane4 v) {
                const __m128i t = _mm_andnot_si128(fails, gather(texture, texel_indices(u.at, v.at)));
                store(at, _mm_adds_epu8(load(at), t));
            }, u, v);
        }
        break;
    }
    case Member::envmapped: {
        Lane4 u(span.a[0], span.a_step[0]), v(span.a[1], span.a_step[1]);
        Lane4 eu(span.a[2], span.a_step[2]), ev(span.a[3], span.a_step[3]);
        const Pixel* env = state.env_texture;
        for_each_group(span, z, [&](int at, __m128i stored, __m128i fails, __m128i z, Lane4 u, Lane4 v, Lane4 eu, Lane4 ev) {
            const __m128i t = _mm_adds_epu8(gather(texture, texel_indices(v.at, u.at)), gather(env, texel_indices(ev.at, eu.at)));
            store(at, select(fails, load(at), t));
            store_depth(at, select(fails, stored, z));
        }, u, v, eu, ev);
        break;
    }
    case Member::tinted: {
        Lane4 u(span.a[0], span.a_step[0]), v(span.a[1], span.a_step[1]);
        // The colour lanes in 16 bits, B G R and a neutral 128.0 for the fourth byte,
        // for pixels 0 and 1 of the group in low and pixels 2 and 3 in high.
        struct ColourLanes {
            __m128i low, high, group_step, pixel_step;
            void next() { low = _mm_add_epi16(low, group_step); high = _mm_add_epi16(high, group_step); }
            void back(int pixels)
            {
                const __m128i by = _mm_mullo_epi16(pixel_step, _mm_set1_epi16(std::int16_t(pixels)));
                low = _mm_sub_epi16(low, by);
                high = _mm_sub_epi16(high, by);
            }
        };
        const std::uint32_t k0 = span.a[2], k1 = span.a[3], k2 = span.a[4];
        const std::uint32_t dk0 = span.a_step[2], dk1 = span.a_step[3], dk2 = span.a_step[4];
        const auto lane16 = [](std::uint32_t v) { return std::int16_t(std::uint16_t(v)); };
        const __m128i dk_pixel = _mm_setr_epi16(lane16(dk0), lane16(dk1), lane16(dk2), 0, lane16(dk0), lane16(dk1),
                                                lane16(dk2), 0);
        const __m128i dk_pair = _mm_add_epi16(dk_pixel, dk_pixel);
        ColourLanes k;
        k.low = _mm_setr_epi16(lane16(k0), lane16(k1), lane16(k2), lane16(0x8000), lane16(k0 + dk0), lane16(k1 + dk1),
                               lane16(k2 + dk2), lane16(0x8000));
        k.high = _mm_add_epi16(k.low, dk_pair);
        k.group_step = _mm_add_epi16(dk_pair, dk_pair);
        k.pixel_step = dk_pixel;
        const __m128i zero = _mm_setzero_si128();
        for_each_group(span, z, [&](int at, __m128i stored, __m128i fails, __m128i z, Lane4 u, Lane4 v, ColourLanes k) {
            // Byte times factor fits 16 bits; the pack saturates the >> 7 at 255.
            const __m128i t = gather(texture, texel_indices(v.at, u.at));
            const __m128i low = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(t, zero), _mm_srli_epi16(k.low, 8)), 7);
            const __m128i high = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(t, zero), _mm_srli_epi16(k.high, 8)), 7);
            store(at, select(fails, load(at), _mm_packus_epi16(low, high)));
            store_depth(at, select(fails, stored, z));
        }, u, v, k);
        break;
    }
    case Member::flat: {
        const __m128i colour = _mm_set1_epi32(std::int32_t(state.colour));
        if (K::span_mode(state) == 0) {
            for_each_group(span, z, [&](int at, __m128i stored, __m128i fails, __m128i z) {
                store(at, select(fails, load(at), colour));
                store_depth(at, select(fails, stored, z));
            });
        } else {
            Lane4 shade(span.a[0], span.a_step[0]);
            for_each_group(span, z, [&](int at, __m128i, __m128i fails, __m128i, Lane4 shade) {
                const __m128i d = load(at);
                store(at, select(fails, d, mix4(colour, d, shade.at)));
            }, shade);
        }
        break;
    }
    }
}

// Below this the plain loop is quicker than setting up the lanes.
constexpr int min_grouped_span = 3;
constexpr bool groups_compiled = true;
#else
constexpr int min_grouped_span = frame_width + 1;   // never: the plain loop does all
constexpr bool groups_compiled = false;
template <class K>
void fill_pixel_groups(const RasterState&, const SpanPixels&) {}
#endif

// Reads TriangleSetup's sorted copy only through its arguments; writes render_rows[y] and
// render_depth_rows[y] in columns [xl, xr).
template <class K>
[[gnu::always_inline]] inline void fill_span(const RasterState& state, int y, const EdgePoint& left,
                                             const EdgePoint& right)
{
    if (y < 0)
        return;
    const int s = K::shift(state);
    int xl = left.x >> s, xr = right.x >> s;
    const int w = xr - xl;
    // An empty span (w == 0 among them) draws nothing: no division for it.
    const int count = std::min(xr, frame_width) - std::max(xl, 0);
    if (count <= 0)
        return;
    std::int32_t z = left.z, z_step = 0, a[max_attributes], a_step[max_attributes] = {};
    for_attributes<K>(state, [&](int i) __attribute__((always_inline)) { a[i] = left.a[i]; });
    const DivisorOf<K> by(w);
    z_step = K::divide(right.z - left.z, by);
    for_attributes<K>(state, [&](int i) __attribute__((always_inline)) { a_step[i] = K::divide(right.a[i] - left.a[i], by); });
    if (xl < 0) {
        z += -xl * z_step;
        for_attributes<K>(state, [&](int i) __attribute__((always_inline)) { a[i] += -xl * a_step[i]; });
        xl = 0;
    }
    if (xr > frame_width)
        xr = frame_width;
#if MIRELO_RANGECHECK
    if (y >= frame_height || xl < 0 || xr > frame_width)
        fatal("fill_span: row %d columns %d..%d outside the target", y, xl, xr);
#endif
    SpanPixels span = {render_rows[y] + xl, render_depth_rows[y] + xl, xl, count, z, z_step, {}, {}};
    for_attributes<K>(state, [&](int i) __attribute__((always_inline)) {
        span.a[i] = lane(a[i], s);
        span.a_step[i] = lane(a_step[i], s);
    });
    if (K::reference || !groups_compiled || count < min_grouped_span || simd_level < SimdLevel::sse2) {
        fill_pixels_reference<K>(state, span);
        return;
    }
    fill_pixel_groups<K>(state, span);
}

// Rows [y, end) between the long and the short edge; false once row 200 is reached.
template <class K>
[[gnu::always_inline]] inline bool walk_rows(const RasterState& state, Edge& long_edge, Edge& short_edge, int y, int end)
{
    if (y < 0) {   // rows above the screen are only stepped: jump over them at once
        const int skipped = std::min(end, 0) - y;
        advance<K>(state, long_edge, skipped);
        advance<K>(state, short_edge, skipped);
        y += skipped;
    }
    for (; y < end; ++y) {
        if (y >= frame_height)
            return false;
        if (short_edge.at.x < long_edge.at.x)
            fill_span<K>(state, y, short_edge.at, long_edge.at);
        else
            fill_span<K>(state, y, long_edge.at, short_edge.at);
        advance<K>(state, long_edge, 1);
        advance<K>(state, short_edge, 1);
    }
    return true;
}

struct SetupOrder { const TriangleVertex *a, *b, *c; };

// TriangleSetup's corners by y, as pointers to its records.
[[gnu::always_inline]] inline SetupOrder setup_by_y()
{
    const TriangleVertex *a = &TriangleSetup[0], *b = &TriangleSetup[1], *c = &TriangleSetup[2];
    if (a->y > b->y)
        std::swap(a, b);
    if (b->y > c->y)
        std::swap(b, c);
    if (a->y > b->y)
        std::swap(a, b);
    return {a, b, c};
}

// The records moved into that order. The next face sees them so: draw_object leaves
// the fields it does not set as they were.
[[gnu::always_inline]] inline void put_setup_in_order(const SetupOrder& order)
{
    if (order.a == &TriangleSetup[0] && order.b == &TriangleSetup[1])
        return;
    const TriangleVertex first = *order.a, second = *order.b, third = *order.c;
    TriangleSetup[0] = first;
    TriangleSetup[1] = second;
    TriangleSetup[2] = third;
}

template <class K>
void draw_triangle(const RasterState& state)
{
    put_setup_in_order(setup_by_y());
    const TriangleVertex *a = &TriangleSetup[0], *b = &TriangleSetup[1], *c = &TriangleSetup[2];
    const std::int32_t height = c->y - a->y;
    if (height == 0)
        return;
    Edge long_edge = make_edge<K>(state, *a, *c, height);
    if (b->y != a->y) {
        Edge upper = make_edge<K>(state, *a, *b, b->y - a->y);
        if (!walk_rows<K>(state, long_edge, upper, a->y, b->y))
            return;
    }
    if (c->y != b->y) {
        Edge lower = make_edge<K>(state, *b, *c, c->y - b->y);
        walk_rows<K>(state, long_edge, lower, b->y, c->y);
    }
}

#if defined(__SSE2__)
// ---------------------------------------------------------------- the AVX2 walker
// Where the processor has AVX2, one more copy of the walker per member and mode keeps
// an edge's or a span's depth and attributes together in one register, lanes z, a0 .. a4
// (as gather_attributes orders them), two unused. Stepping an edge is one add, a span's
// steps one packed division (divide_lanes), and every span from two pixels on goes in
// groups of eight, the last one with the lanes past the span kept, as for_each_group
// does with four. It must draw what the walker above draws, byte for byte.

template <Member M, std::uint32_t Mode, int Attributes, int Shift>
struct Wide {
    using Plain = Fixed<M, Mode, Attributes, Shift>;   // for the shortest spans
    static constexpr Member member = M;
    static constexpr std::uint32_t mode = Mode;
    static constexpr int shift = Shift;
    static constexpr bool high_lanes = Attributes > 3;   // lanes 4 and up are divided too
    // Pixel lanes the span filler steps: depth, then the attributes it reads.
    static constexpr int pixel_lanes = 1 + (M == Member::textured ? (Mode == 1 ? 3 : 2) : Attributes);
};

struct WideEdge {
    __m256i at, step;             // fixed point, lanes z, a0 .. a4
    std::int32_t x, x_step;
};

template <class W>
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i vertex_lanes(const TriangleVertex& p)
{
    switch (W::member) {
    case Member::textured: return _mm256_setr_epi32(p.z, p.u, p.v, p.shade, 0, 0, 0, 0);
    case Member::envmapped: return _mm256_setr_epi32(p.z, p.u, p.v, p.eu, p.ev, 0, 0, 0);
    case Member::tinted: return _mm256_setr_epi32(p.z, p.u, p.v, p.c0, p.c1, p.c2, 0, 0);
    case Member::flat: return _mm256_setr_epi32(p.z, p.shade, 0, 0, 0, 0, 0, 0);
    }
    return _mm256_setzero_si256();
}

template <class W>
[[gnu::target("avx2"), gnu::always_inline]] inline WideEdge make_wide_edge(const TriangleVertex& p, const TriangleVertex& q,
                                                                           std::int32_t rows)
{
    const __m256i shifts = _mm256_setr_epi32(16, W::shift, W::shift, W::shift, W::shift, W::shift, 0, 0);
    const __m256i from = vertex_lanes<W>(p);
    const double r = reciprocal_for_division(rows);
    WideEdge e;
    e.at = _mm256_sllv_epi32(from, shifts);
    e.step = divide_lanes<W::high_lanes>(_mm256_sllv_epi32(_mm256_sub_epi32(vertex_lanes<W>(q), from), shifts), r);
    e.x = shift_up(p.x, W::shift);
    e.x_step = divide_by_reciprocal(shift_up(q.x - p.x, W::shift), r);
    return e;
}

[[gnu::target("avx2"), gnu::always_inline]] inline void advance_wide(WideEdge& e, std::int32_t rows)   // wraps as rows adds
{
    e.at = _mm256_add_epi32(e.at, _mm256_mullo_epi32(e.step, _mm256_set1_epi32(rows)));
    e.x += rows * e.x_step;
}

[[gnu::target("avx2"), gnu::always_inline]] inline __m256i texel_indices8(__m256i row, __m256i column)
{
    return _mm256_or_si256(_mm256_and_si256(row, _mm256_set1_epi32(0xFF00)),
                           _mm256_and_si256(_mm256_srli_epi32(column, 8), _mm256_set1_epi32(0xFF)));
}

// Narrow: only lanes 0 .. 3 can draw, so only they are read, one by one (quicker than a gather here).
template <bool Narrow>
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i gather8(const Pixel* texture, __m256i indices)
{
    if constexpr (Narrow) {
        const __m128i i = _mm256_castsi256_si128(indices);
        return _mm256_zextsi128_si256(_mm_setr_epi32(
            std::int32_t(texture[_mm_cvtsi128_si32(i)]), std::int32_t(texture[_mm_extract_epi32(i, 1)]),
            std::int32_t(texture[_mm_extract_epi32(i, 2)]), std::int32_t(texture[_mm_extract_epi32(i, 3)])));
    }
    return _mm256_i32gather_epi32(reinterpret_cast<const int*>(texture), indices, 4);
}

// mix_bytes on eight pixels: (source * (256 - s) + destination * s) >> 8 per byte, s the
// shade lane's high byte; each 16-bit sum stays within 255 * 256.
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i mix8(__m256i source, __m256i destination, __m256i shade)
{
    const __m256i zero = _mm256_setzero_si256();
    __m256i s = _mm256_and_si256(_mm256_srli_epi32(shade, 8), _mm256_set1_epi32(0xFF));
    s = _mm256_or_si256(s, _mm256_slli_epi32(s, 16));
    const __m256i s_low = _mm256_unpacklo_epi32(s, s), s_high = _mm256_unpackhi_epi32(s, s);   // as the byte unpacks
    const __m256i full = _mm256_set1_epi16(256);
    const __m256i low = _mm256_add_epi16(
        _mm256_mullo_epi16(_mm256_unpacklo_epi8(source, zero), _mm256_sub_epi16(full, s_low)),
        _mm256_mullo_epi16(_mm256_unpacklo_epi8(destination, zero), s_low));
    const __m256i high = _mm256_add_epi16(
        _mm256_mullo_epi16(_mm256_unpackhi_epi8(source, zero), _mm256_sub_epi16(full, s_high)),
        _mm256_mullo_epi16(_mm256_unpackhi_epi8(destination, zero), s_high));
    return _mm256_packus_epi16(_mm256_srli_epi16(low, 8), _mm256_srli_epi16(high, 8));
}

// One group of eight pixels at pixels / depth: lanes[0] the depths, lanes[1 ..] the
// attributes' 8.8 lanes; outside marks lanes that keep their pixel whatever the test
// (with Narrow, lanes 4 .. 7 among them).
template <class W, bool Narrow = false>
[[gnu::target("avx2"), gnu::always_inline]] inline void fill_group8(const RasterState& state, Pixel* pixels,
                                                                     std::int32_t* depth, const __m256i* lanes,
                                                                     __m256i outside)
{
    auto* pixels8 = reinterpret_cast<__m256i*>(pixels);
    auto* depth8 = reinterpret_cast<__m256i*>(depth);
    const __m256i z = lanes[0];
    const __m256i stored = _mm256_loadu_si256(depth8);
    const __m256i fails = _mm256_or_si256(_mm256_cmpgt_epi32(stored, z), outside);
    if (_mm256_movemask_epi8(fails) == -1)
        return;
    const auto draw = [&](__m256i drawn) __attribute__((target("avx2"), always_inline)) {
        _mm256_storeu_si256(pixels8, _mm256_blendv_epi8(drawn, _mm256_loadu_si256(pixels8), fails));
        _mm256_storeu_si256(depth8, _mm256_blendv_epi8(z, stored, fails));
    };
    const Pixel* texture = state.texture;
    if constexpr (W::member == Member::textured) {
        const __m256i t = gather8<Narrow>(texture, texel_indices8(lanes[1], lanes[2]));
        if constexpr (W::mode == 0) {
            draw(t);
        } else if constexpr (W::mode == 1) {
            draw(mix8(t, _mm256_loadu_si256(pixels8), lanes[3]));
        } else {   // additive: a failing pixel gets zero added, and no depth is written
            _mm256_storeu_si256(pixels8, _mm256_adds_epu8(_mm256_loadu_si256(pixels8), _mm256_andnot_si256(fails, t)));
        }
    } else if constexpr (W::member == Member::envmapped) {
        draw(_mm256_adds_epu8(gather8<Narrow>(texture, texel_indices8(lanes[2], lanes[1])),
                              gather8<Narrow>(state.env_texture, texel_indices8(lanes[4], lanes[3]))));
    } else if constexpr (W::member == Member::tinted) {
        // The factors as bytes B, G, R and a neutral 128 per pixel, unpacked like the
        // texel's bytes; byte times factor fits 16 bits and the pack saturates >> 7 at 255.
        const __m256i t = gather8<Narrow>(texture, texel_indices8(lanes[2], lanes[1]));
        const __m256i factors = _mm256_or_si256(
            _mm256_or_si256(_mm256_and_si256(_mm256_srli_epi32(lanes[3], 8), _mm256_set1_epi32(0xFF)),
                            _mm256_and_si256(lanes[4], _mm256_set1_epi32(0xFF00))),
            _mm256_or_si256(_mm256_and_si256(_mm256_slli_epi32(lanes[5], 8), _mm256_set1_epi32(0xFF0000)),
                            _mm256_set1_epi32(std::int32_t(0x80000000u))));
        const __m256i zero = _mm256_setzero_si256();
        const __m256i low = _mm256_srli_epi16(
            _mm256_mullo_epi16(_mm256_unpacklo_epi8(t, zero), _mm256_unpacklo_epi8(factors, zero)), 7);
        const __m256i high = _mm256_srli_epi16(
            _mm256_mullo_epi16(_mm256_unpackhi_epi8(t, zero), _mm256_unpackhi_epi8(factors, zero)), 7);
        draw(_mm256_packus_epi16(low, high));
    } else {
        const __m256i colour = _mm256_set1_epi32(std::int32_t(state.colour));
        if constexpr (W::mode == 0) {
            draw(colour);
        } else {   // translucent: no depth written
            const __m256i d = _mm256_loadu_si256(pixels8);
            _mm256_storeu_si256(pixels8, _mm256_blendv_epi8(mix8(colour, d, lanes[1]), d, fails));
        }
    }
}

// Columns [xl, xr) of row y between two edges' values; writes only inside that row.
template <class W>
[[gnu::target("avx2"), gnu::always_inline]] inline void fill_wide_span(const RasterState& state, int y, const WideEdge& left,
                                                                       const WideEdge& right)
{
    int xl = left.x >> W::shift;
    const int xr = right.x >> W::shift;
    const int w = xr - xl;
    const int count = std::min(xr, frame_width) - std::max(xl, 0);
    if (count <= 0)
        return;
    __m256i at = left.at;
    // One pixel from the left edge itself needs no steps.
    const __m256i step = count == 1 && xl >= 0 ? _mm256_setzero_si256()
                         : divide_lanes<W::high_lanes>(_mm256_sub_epi32(right.at, left.at), reciprocal_for_division(w));
    if (xl < 0) {
        at = _mm256_add_epi32(at, _mm256_mullo_epi32(step, _mm256_set1_epi32(-xl)));
        xl = 0;
    }
#if MIRELO_RANGECHECK
    if (y < 0 || y >= frame_height || xl < 0 || xl + count > frame_width)
        fatal("fill_wide_span: row %d columns %d..%d outside the target", y, xl, xl + count);
#endif
    // Depth as it is, the attributes as 8.8 lanes.
    const __m256i to_lanes = _mm256_setr_epi32(0, W::shift - 8, W::shift - 8, W::shift - 8, W::shift - 8, W::shift - 8, 0, 0);
    at = _mm256_srlv_epi32(at, to_lanes);
    const __m256i pixel_step = _mm256_srlv_epi32(step, to_lanes);
    Pixel* pixels = render_rows[y] + xl;
    std::int32_t* depth = render_depth_rows[y] + xl;
    if (count < 2) {   // one pixel: quicker plainly than through the lanes (measured)
        alignas(32) std::uint32_t first[8], steps[8];
        _mm256_store_si256(reinterpret_cast<__m256i*>(first), at);
        _mm256_store_si256(reinterpret_cast<__m256i*>(steps), pixel_step);
        SpanPixels span = {pixels, depth, xl, count, std::int32_t(first[0]), std::int32_t(steps[0]), {}, {}};
        for (int i = 0; i < max_attributes; ++i) {
            span.a[i] = first[1 + i];
            span.a_step[i] = steps[1 + i];
        }
        fill_pixels_reference<typename W::Plain>(state, span);
        return;
    }
    constexpr int n = W::pixel_lanes;
    const __m256i index = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    __m256i lanes[n], steps[n];   // loops over them unrolled, so that they live in registers
    // Each lane broadcast from memory: a load, where a permutation would wait for the shuffle unit.
    alignas(32) std::int32_t at_lanes[8], step_lanes[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(at_lanes), at);
    _mm256_store_si256(reinterpret_cast<__m256i*>(step_lanes), pixel_step);
#pragma GCC unroll 8
    for (int i = 0; i < n; ++i) {
        steps[i] = _mm256_set1_epi32(step_lanes[i]);
        lanes[i] = _mm256_add_epi32(_mm256_set1_epi32(at_lanes[i]), _mm256_mullo_epi32(steps[i], index));
    }
    int done = 0;
    for (; done + 8 <= count; done += 8) {
        fill_group8<W>(state, pixels + done, depth + done, lanes, _mm256_setzero_si256());
#pragma GCC unroll 8
        for (int i = 0; i < n; ++i)
            lanes[i] = _mm256_add_epi32(lanes[i], _mm256_slli_epi32(steps[i], 3));
    }
    const int rest = count - done;
    if (rest == 0)
        return;
    // The last group starts further left where it would leave the row; the span's
    // pixels are then its lanes back .. back + rest - 1.
    const int back = std::max(0, xl + done + 8 - frame_width);
    if (back > 0)
#pragma GCC unroll 8
        for (int i = 0; i < n; ++i)
            lanes[i] = _mm256_sub_epi32(lanes[i], _mm256_mullo_epi32(steps[i], _mm256_set1_epi32(back)));
    const __m256i outside = _mm256_or_si256(_mm256_cmpgt_epi32(_mm256_set1_epi32(back), index),
                                            _mm256_cmpgt_epi32(index, _mm256_set1_epi32(back + rest - 1)));
    if (back == 0 && rest <= 4)
        fill_group8<W, true>(state, pixels + done, depth + done, lanes, outside);
    else
        fill_group8<W>(state, pixels + done - back, depth + done - back, lanes, outside);
}

template <class W>
[[gnu::target("avx2"), gnu::always_inline]] inline bool walk_wide_rows(const RasterState& state, WideEdge& long_edge,
                                                                       WideEdge& short_edge, int y, int end)
{
    if (y < 0) {
        const int skipped = std::min(end, 0) - y;
        advance_wide(long_edge, skipped);
        advance_wide(short_edge, skipped);
        y += skipped;
    }
    for (; y < end; ++y) {
        if (y >= frame_height)
            return false;
        if (short_edge.x < long_edge.x)
            fill_wide_span<W>(state, y, short_edge, long_edge);
        else
            fill_wide_span<W>(state, y, long_edge, short_edge);
        long_edge.at = _mm256_add_epi32(long_edge.at, long_edge.step);
        long_edge.x += long_edge.x_step;
        short_edge.at = _mm256_add_epi32(short_edge.at, short_edge.step);
        short_edge.x += short_edge.x_step;
    }
    return true;
}

template <class W>
[[gnu::target("avx2"), gnu::always_inline]] inline void draw_wide_sorted(const RasterState& state, const TriangleVertex* a,
                                                                         const TriangleVertex* b, const TriangleVertex* c)
{
    const std::int32_t height = c->y - a->y;
    if (height == 0 || c->y <= 0 || a->y >= frame_height)
        return;
    // Wholly left or right of the target: every span is empty. Only where no corner's x
    // wraps when shifted, so that the edges' x stays between their corners'.
    const std::int32_t x_min = std::min({a->x, b->x, c->x}), x_max = std::max({a->x, b->x, c->x});
    if (x_min > -(1 << 14) && x_max < (1 << 14) && (x_max <= 0 || x_min >= frame_width))
        return;
    WideEdge long_edge = make_wide_edge<W>(*a, *c, height);
    if (b->y != a->y) {
        WideEdge upper = make_wide_edge<W>(*a, *b, b->y - a->y);
        if (!walk_wide_rows<W>(state, long_edge, upper, a->y, b->y))
            return;
    }
    if (c->y != b->y) {
        WideEdge lower = make_wide_edge<W>(*b, *c, c->y - b->y);
        walk_wide_rows<W>(state, long_edge, lower, b->y, c->y);
    }
}

// The records take their sorted places once the triangle is drawn. Moved first, they
// would be read back whole just after draw_object stored them field by field, and such
// a wide load waits for those stores to reach the cache.
template <class W>
[[gnu::target("avx2")]] void draw_wide_triangle(const RasterState& state)
{
    const SetupOrder order = setup_by_y();
    draw_wide_sorted<W>(state, order.a, order.b, order.c);
    put_setup_in_order(order);
}

// The walker for Kind K, or its AVX2 copy where the processor has AVX2.
template <Member M, std::uint32_t Mode, int Attributes, int Shift>
void draw_fixed_triangle(const RasterState& state)
{
    if (simd_level >= SimdLevel::avx2)
        draw_wide_triangle<Wide<M, Mode, Attributes, Shift>>(state);
    else
        draw_triangle<Fixed<M, Mode, Attributes, Shift>>(state);
}
#else
template <Member M, std::uint32_t Mode, int Attributes, int Shift>
void draw_fixed_triangle(const RasterState& state)
{
    draw_triangle<Fixed<M, Mode, Attributes, Shift>>(state);
}
#endif

} // namespace

void draw_textured_triangle(const Pixel* texture, std::uint32_t span_mode)
{
    // Only the translucent mode reads the shade: the others skip its divisions.
    const RasterState state = {Member::textured, 16, span_mode == 1 ? 3 : 2, texture, nullptr, 0, span_mode, false};
    switch (span_mode) {
    case 0: draw_fixed_triangle<Member::textured, 0, 2, 16>(state); break;
    case 1: draw_fixed_triangle<Member::textured, 1, 3, 16>(state); break;
    case 2: draw_fixed_triangle<Member::textured, 2, 2, 16>(state); break;
    default: break;
    }
}

void draw_envmapped_triangle(const Pixel* texture, const Pixel* env_texture)
{
    draw_fixed_triangle<Member::envmapped, 0, 4, 16>({Member::envmapped, 16, 4, texture, env_texture, 0, 0, false});
}

void draw_tinted_triangle(const Pixel* texture)
{
    draw_fixed_triangle<Member::tinted, 0, 5, 8>({Member::tinted, 8, 5, texture, nullptr, 0, 0, false});
}

void draw_flat_triangle(Pixel colour, std::uint32_t span_mode)
{
    // Every mode but 0 is the translucent one.
    const RasterState state = {Member::flat, 16, span_mode == 0 ? 0 : 1, nullptr, nullptr, colour, span_mode, false};
    if (span_mode == 0)
        draw_fixed_triangle<Member::flat, 0, 0, 16>(state);
    else
        draw_fixed_triangle<Member::flat, 1, 1, 16>(state);
}

void draw_textured_triangle_reference(const Pixel* texture, std::uint32_t span_mode)
{
    if (span_mode > 2)
        return;
    draw_triangle<Dynamic>({Member::textured, 16, 3, texture, nullptr, 0, span_mode, true});
}

void draw_envmapped_triangle_reference(const Pixel* texture, const Pixel* env_texture)
{
    draw_triangle<Dynamic>({Member::envmapped, 16, 4, texture, env_texture, 0, 0, true});
}

void draw_tinted_triangle_reference(const Pixel* texture)
{
    draw_triangle<Dynamic>({Member::tinted, 8, 5, texture, nullptr, 0, 0, true});
}

void draw_flat_triangle_reference(Pixel colour, std::uint32_t span_mode)
{
    draw_triangle<Dynamic>({Member::flat, 16, 1, nullptr, nullptr, colour, span_mode, true});
}

} // namespace mirelo
