// The texture script operations and the interpreter that runs a script into a
// destination texture. Every random draw comes from the shared generator in the
// order written here: the textures depend on that sequence.
#include "texture/texture.h"

#include <cmath>
#include <cstring>
#include <numbers>
#if defined(__SSE2__)
#include <immintrin.h>
#endif

#include "common/simd.h"
#include "texture/texture_local.h"

namespace mirelo {

namespace {

using std::numbers::pi;

// Scripts are fixed data; a zero modulus is a fault in them, found at the first run.
void check_modulus(const char* operation, int value)
{
    // Only 0 is refused. A negative modulus passes, and the remainder then keeps the sign of the
    // value divided.
    if (value == 0)
        fatal("%s: a modulus argument is 0", operation);
}

// On a little-endian machine byte 0 of a pixel is blue, then green, red and the fourth byte. The
// filters that walk these bytes in steps of 4 depend on that order.
std::uint8_t* destination_bytes() { return reinterpret_cast<std::uint8_t*>(texture_destination); }

// Filters that read pixels other than the one they write take them from this copy; reading the
// destination instead would pick up pixels already changed. Whatever WorkTexture held before is
// lost.
void copy_destination_to_work()
{
    std::memcpy(WorkTexture, texture_destination, sizeof(Pixel) * std::size_t(texture_pixels));
}

// ---------------------------------------------------------------- plasma

int plasma_roughness = 0, plasma_max = 1;   // the running plasma's arguments

// get_work_blue and put_work_gray, inlined: the subdivision reads about 30 heights per point.
inline int plasma_height(int x, int y)
{
    // The cast turns a negative coordinate into a huge one, so one comparison per axis covers both
    // ends. Outside the texture the height is 0, the same value that marks a point not yet set.
    if (unsigned(x) >= unsigned(texture_width) || unsigned(y) >= unsigned(texture_height))
        return 0;
    // The blue byte alone stands for the height, since plasma_set writes one value to all three
    // colour bytes.
    return int(WorkTexture[y * texture_width + x] & 0xFF);
}

inline void plasma_set(int x, int y, int value)
{
    if (unsigned(x) >= unsigned(texture_width) || unsigned(y) >= unsigned(texture_height))
        return;
    Pixel& p = WorkTexture[y * texture_width + x];
    // The product copies the value into the three low bytes, so 0x2A becomes 0x2A2A2A, and the top
    // byte stays as it was.
    p = (p & 0xFF000000u) | std::uint32_t(value & 0xFF) * 0x010101u;
}

// Sets the midpoint (x, y) of the edge from (xa, ya) to (xb, yb) to the mean of the two ends plus
// a random offset that grows with the length of the edge.
void plasma_edge_point(int xa, int ya, int x, int y, int xb, int yb)
{
    // Neighbouring cells share their edges, so a midpoint may be set already. It is then left
    // alone and takes no random draw; a change to this test would shift every later draw.
    if (plasma_height(x, y) != 0)
        return;
    // Points on x = W or y = H read as unset: they draw their random value all the
    // same, and put_work_gray drops the result.
    int distance = std::abs(xa - xb) + std::abs(ya - yb);
    // A draw of 0 or more gives r from -5 to 4, so the offsets lean slightly downwards.
    int r = random_next() % 10 - 5;
    // The sum is in hundredths: ends of 100 and 60, a distance of 8, r = 3 and a roughness of 50
    // give (8000 + 1200) / 100 = 92, which is the mean 80 plus 12.
    int v = (50 * (plasma_height(xa, ya) + plasma_height(xb, yb)) + distance * r * plasma_roughness) / 100;
    // A stored 0 would read as unset, and the next cell sharing this point would draw it again.
    if (v < 1)
        v = 1;
    if (v >= plasma_max)
        v = plasma_max;
    plasma_set(x, y, v);
}

// Fills the cell between two opposite corners: first its four edge midpoints, then its centre,
// then the four quarters. The corners must hold their heights on entry, except those on x = W or y
// = H, which read as 0.
void plasma_subdivide(int x0, int y0, int x1, int y1)
{
    // The last quarter continues in this loop; the other three recurse (depth log2 of the size).
    while (x1 - x0 >= 2 || y1 - y0 >= 2) {
        // A side of length 1 gives a midpoint equal to its start: 4 and 5 give 4. The loop still
        // ends, because it halves the longer side until both are below 2.
        const int xm = (x0 + x1) / 2, ym = (y0 + y1) / 2;
        // Top, right, bottom, left: each call may take a draw, so this order is part of the
        // picture.
        plasma_edge_point(x0, y0, xm, y0, x1, y0);
        plasma_edge_point(x1, y0, x1, ym, x1, y1);
        plasma_edge_point(x0, y1, xm, y1, x1, y1);
        plasma_edge_point(x0, y0, x0, ym, x0, y1);
        // The centre is the plain mean of the corners and takes no draw. A centre that is already
        // set stays, which is how the points placed by plasma() before the subdivision survive.
        if (plasma_height(xm, ym) == 0)
            plasma_set(xm, ym, (plasma_height(x0, y0) + plasma_height(x1, y0) + plasma_height(x1, y1) +
                                plasma_height(x0, y1)) / 4);
        // Depth first, upper left, upper right, lower left. Later quarters find the shared edges
        // already set by earlier ones, so another order would change both the heights and the
        // draws.
        plasma_subdivide(x0, y0, xm, ym);
        plasma_subdivide(xm, y0, x1, ym);
        plasma_subdivide(x0, ym, xm, y1);
        // The lower right quarter becomes the cell of the next turn. This must follow the three
        // calls, which still need the old corner.
        x0 = xm;
        y0 = ym;
    }
}

// ---------------------------------------------------------------- hsv

// One pixel's bytes B, G, R as the first, second and third component; singles on entry and exit.
constexpr int hsv_cache_bits = 16;
// Half a megabyte in all (2 x 65536 entries of 4 bytes), kept off the stack. A result counts only
// while the key in the same slot matches its colour.
std::uint32_t HsvCacheKeys[1 << hsv_cache_bits], HsvCacheResults[1 << hsv_cache_bits];   // hsv_adjust's, one call long

// Turns the three bytes into hue, saturation and value, shifts the hue, scales the other two and
// converts back. The fourth byte is neither read nor written.
void hsv_adjust_pixel(std::uint8_t* bytes, double hue_turn, double saturation_scale, double value_scale)
{
    const float c[3] = {float(bytes[0]), float(bytes[1]), float(bytes[2])};
    // v ends as the largest component and m as the smallest.
    double v = c[0], m = c[0];
    for (float ck : c) {
        if (ck > v) v = ck;
        if (ck < m) m = ck;
    }
    // Black has v = 0 and would divide by zero; it gets saturation 0 instead.
    double s = v != 0.0 ? (v - m) / v : 0.0;
    // A grey pixel has no hue. The -1 has no effect on its colour, because a saturation of 0 stays
    // 0 when scaled and takes the grey branch below.
    double h = -1.0;
    if (s != 0.0) {
        const double d = v - m;
        const double e0 = v - c[0], e1 = v - c[1], e2 = v - c[2];
        // The largest component picks the third of the circle, and on a tie the earlier one wins.
        // The hue comes out in sixths: -1 to 1, 1 to 3 or 3 to 5. Bytes 0, 128, 255 give 4 + (127
        // - 255) / 255, about 3.5, or 210 degrees.
        if (c[0] == v)
            h = (e2 - e1) / d;
        else if (c[1] == v)
            h = 2.0 + (e0 - e2) / d;
        else
            h = 4.0 + (e1 - e0) / d;
        h *= 60.0;
        while (h < 0.0) h += 360.0;
        while (h >= 360.0) h -= 360.0;
    }

    // The turn may push the hue past either end. The loops after it add first and subtract second,
    // so a tiny negative hue that rounds up to exactly 360 still ends at 0.
    h += hue_turn;
    s *= saturation_scale;
    if (s > 1.0) s = 1.0;
    v *= value_scale;
    // The cap on v also bounds p, q and t, as long as the saturation is not negative.
    if (v > 255.0) v = 255.0;
    while (h < 0.0) h += 360.0;
    while (h >= 360.0) h -= 360.0;

    float out[3];
    if (s == 0.0) {
        out[0] = out[1] = out[2] = float(v);
    } else {
        const double sector = h / 60.0;
        // With the hue in 0 up to but not including 360, k is 0 to 5 and f is the position inside
        // that sector, from 0 up to 1.
        const int k = int(std::floor(sector));
        const double f = sector - k;
        // p is the low component, q falls and t rises across the sector. The rounding to single
        // comes before the truncation to a byte and can change it: 126.9999999 becomes 127 as a
        // float but would truncate to 126 as a double.
        const float p = float(v * (1.0 - s)), q = float(v * (1.0 - s * f)), t = float(v * (1.0 - s * (1.0 - f)));
        const float vv = float(v);
        switch (k) {
        case 0:  out[0] = vv; out[1] = t;  out[2] = p;  break;
        case 1:  out[0] = q;  out[1] = vv; out[2] = p;  break;
        case 2:  out[0] = p;  out[1] = vv; out[2] = t;  break;
        case 3:  out[0] = p;  out[1] = q;  out[2] = vv; break;
        case 4:  out[0] = t;  out[1] = p;  out[2] = vv; break;
        default: out[0] = vv; out[1] = p;  out[2] = q;  break;
        }
    }
    for (int i = 0; i < 3; ++i)
        bytes[i] = std::uint8_t(truncate_to_int(out[i] > 255.0f ? 255.0 : double(out[i])));
}

#if defined(__SSE2__)
// hsv_adjust_pixel on four pixels at once, one pixel a lane: every operation is the one
// the plain version does, in its order, on the same doubles and floats (the packed
// division, floor and conversions round as the scalar ones do), and each of its loops
// runs on until no lane needs another turn, so every lane takes exactly the steps its
// pixel takes there. The fourth byte of each pixel is kept.
[[gnu::target("avx2")]] inline __m256d single(__m256d x)   // rounded to float and back
{
    // Stands in for the float variables of the plain version; without this step some bytes would
    // truncate to one less.
    return _mm256_cvtps_pd(_mm256_cvtpd_ps(x));
}

[[gnu::target("avx2")]] inline __m128i to_byte(__m256d x)   // the low byte of x (clamped to 255), truncated
{
    const __m256d top = _mm256_set1_pd(255.0);
    return _mm_and_si128(_mm256_cvttpd_epi32(_mm256_blendv_pd(x, top, _mm256_cmp_pd(x, top, _CMP_GT_OQ))),
                         _mm_set1_epi32(0xFF));
}

// Handles whole groups of four and leaves up to three trailing pixels to the caller. It uses AVX2
// instructions, so it may run only after the processor has been checked for them.
[[gnu::target("avx2")]] void hsv_adjust_four(Pixel* pixels, int count, double hue_turn, double saturation_scale,
                                             double value_scale)
{
    const __m128i byte_mask = _mm_set1_epi32(0xFF);
    const __m256d zero = _mm256_setzero_pd(), one = _mm256_set1_pd(1.0), sixty = _mm256_set1_pd(60.0);
    const __m256d full_turn = _mm256_set1_pd(360.0), top = _mm256_set1_pd(255.0);
    const __m256d turn = _mm256_set1_pd(hue_turn), saturation = _mm256_set1_pd(saturation_scale);
    const __m256d value = _mm256_set1_pd(value_scale);
    for (int i = 0; i + 4 <= count; i += 4) {
        const __m128i four = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels + i));
        const __m256d c0 = _mm256_cvtepi32_pd(_mm_and_si128(four, byte_mask));
        const __m256d c1 = _mm256_cvtepi32_pd(_mm_and_si128(_mm_srli_epi32(four, 8), byte_mask));
        const __m256d c2 = _mm256_cvtepi32_pd(_mm_and_si128(_mm_srli_epi32(four, 16), byte_mask));
        __m256d v = _mm256_max_pd(_mm256_max_pd(c0, c1), c2);
        const __m256d m = _mm256_min_pd(_mm256_min_pd(c0, c1), c2);
        // A black lane computes 0 / 0 here. The blend throws that NaN away and puts 0 in its
        // place.
        __m256d s = _mm256_blendv_pd(zero, _mm256_div_pd(_mm256_sub_pd(v, m), v), _mm256_cmp_pd(v, zero, _CMP_NEQ_OQ));
        // All ones in the lanes whose pixel has a hue. It selects the hue below and keeps the grey
        // lanes out of the first wrap.
        const __m256d coloured = _mm256_cmp_pd(s, zero, _CMP_NEQ_OQ);
        const __m256d d = _mm256_sub_pd(v, m);
        const __m256d e0 = _mm256_sub_pd(v, c0), e1 = _mm256_sub_pd(v, c1), e2 = _mm256_sub_pd(v, c2);
        // All three candidates are computed for each lane. In a grey lane d is 0 and they are not
        // usable, but the blend with -1 below replaces them.
        const __m256d from_first = _mm256_div_pd(_mm256_sub_pd(e2, e1), d);
        const __m256d from_second = _mm256_add_pd(_mm256_set1_pd(2.0), _mm256_div_pd(_mm256_sub_pd(e0, e2), d));
        const __m256d from_third = _mm256_add_pd(_mm256_set1_pd(4.0), _mm256_div_pd(_mm256_sub_pd(e1, e0), d));
        // Blending the second form over the third and then the first over both gives the earliest
        // matching component the last word, as the if chain does on ties.
        __m256d h = _mm256_blendv_pd(from_third, from_second, _mm256_cmp_pd(c1, v, _CMP_EQ_OQ));
        h = _mm256_blendv_pd(h, from_first, _mm256_cmp_pd(c0, v, _CMP_EQ_OQ));
        h = _mm256_blendv_pd(_mm256_set1_pd(-1.0), _mm256_mul_pd(h, sixty), coloured);
        // The mask ANDed with 360 adds 360 to the lanes still below zero and 0 to the others. Grey
        // lanes are masked out because the plain version leaves their -1 unwrapped at this point.
        for (__m256d below; _mm256_movemask_pd(below = _mm256_and_pd(coloured, _mm256_cmp_pd(h, zero, _CMP_LT_OQ)));)
            h = _mm256_add_pd(h, _mm256_and_pd(below, full_turn));
        for (__m256d above; _mm256_movemask_pd(above = _mm256_and_pd(coloured, _mm256_cmp_pd(h, full_turn, _CMP_GE_OQ)));)
            h = _mm256_sub_pd(h, _mm256_and_pd(above, full_turn));

        h = _mm256_add_pd(h, turn);
        s = _mm256_mul_pd(s, saturation);
        s = _mm256_blendv_pd(s, one, _mm256_cmp_pd(s, one, _CMP_GT_OQ));
        v = _mm256_mul_pd(v, value);
        v = _mm256_blendv_pd(v, top, _mm256_cmp_pd(v, top, _CMP_GT_OQ));
        // This time the grey lanes wrap too, since the plain version runs its second pair of loops
        // on each pixel.
        for (__m256d below; _mm256_movemask_pd(below = _mm256_cmp_pd(h, zero, _CMP_LT_OQ));)
            h = _mm256_add_pd(h, _mm256_and_pd(below, full_turn));
        for (__m256d above; _mm256_movemask_pd(above = _mm256_cmp_pd(h, full_turn, _CMP_GE_OQ));)
            h = _mm256_sub_pd(h, _mm256_and_pd(above, full_turn));

        const __m256d sector = _mm256_div_pd(h, sixty);
        const __m256d k = _mm256_floor_pd(sector);
        const __m256d f = _mm256_sub_pd(sector, k);
        const __m256d vv = single(v);
        const __m256d p = single(_mm256_mul_pd(v, _mm256_sub_pd(one, s)));
        const __m256d q = single(_mm256_mul_pd(v, _mm256_sub_pd(one, _mm256_mul_pd(s, f))));
        const __m256d t = single(_mm256_mul_pd(v, _mm256_sub_pd(one, _mm256_mul_pd(s, _mm256_sub_pd(one, f)))));
        // Sector by sector (5 and every other value take the last form), then grey where s is 0.
        __m256d out0 = vv, out1 = p, out2 = q;
        // k holds whole numbers as doubles, so comparing for equality is exact. The rows of forms
        // follow cases 0 to 4 of the plain switch.
        const __m256d sectors[5] = {zero, one, _mm256_set1_pd(2.0), _mm256_set1_pd(3.0), _mm256_set1_pd(4.0)};
        const __m256d forms[5][3] = {{vv, t, p}, {q, vv, p}, {p, vv, t}, {p, q, vv}, {t, p, vv}};
        for (int n = 0; n < 5; ++n) {
            const __m256d here = _mm256_cmp_pd(k, sectors[n], _CMP_EQ_OQ);
            out0 = _mm256_blendv_pd(out0, forms[n][0], here);
            out1 = _mm256_blendv_pd(out1, forms[n][1], here);
            out2 = _mm256_blendv_pd(out2, forms[n][2], here);
        }
        // Must come after the sector blends, as it overrides whatever form a grey lane's
        // meaningless hue selected.
        const __m256d grey = _mm256_cmp_pd(s, zero, _CMP_EQ_OQ);
        out0 = _mm256_blendv_pd(out0, vv, grey);
        out1 = _mm256_blendv_pd(out1, vv, grey);
        out2 = _mm256_blendv_pd(out2, vv, grey);
        const __m128i b0 = to_byte(out0), b1 = to_byte(out1), b2 = to_byte(out2);
        const __m128i colour = _mm_or_si128(b0, _mm_or_si128(_mm_slli_epi32(b1, 8), _mm_slli_epi32(b2, 16)));
        // The top byte comes from the pixel as loaded, not from the computed colour.
        const __m128i kept = _mm_and_si128(four, _mm_set1_epi32(std::int32_t(0xFF000000u)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(pixels + i), _mm_or_si128(kept, colour));
    }
}
#endif

} // namespace

// ---------------------------------------------------------------- generators

void plasma(int seed, int roughness, int max, std::uint8_t mode)
{
    check_modulus("plasma", max);
    clear_work_texture();
    // Restarts the shared generator, so the draws of later operations in a script follow from this
    // seed and no longer from the one at the head of the script.
    random_seed(std::uint32_t(seed));
    // The recursion reads both from these globals instead of passing them down, so they must be
    // set before plasma_subdivide runs.
    plasma_roughness = roughness;
    plasma_max = max;
    const int w = texture_width, h = texture_height;
    // Three draws, in this order, written as separate statements so that no compiler
    // may reorder them.
    int v = random_next() % max;
    // The three points are the corner where the subdivision starts, the centre of the whole and
    // the centre of its lower right quarter. A point that draws 0 counts as unset and is filled in
    // by the subdivision after all.
    put_work_gray(0, 0, std::uint8_t(v));
    v = random_next() % max;
    put_work_gray(w / 2, h / 2, std::uint8_t(v));
    v = random_next() % max;
    put_work_gray(w / 2 + w / 4, h / 2 + h / 4, std::uint8_t(v));
    // The far corner is (w, h), not (w - 1, h - 1), so halving a power of two stays exact. The
    // right and bottom edges then lie just outside the texture and read as 0.
    plasma_subdivide(0, 0, w, h);
    blend_texture(mode, WorkTexture);
}

void light_spots(int count, int size_range, int size_min, int red_floor, int green_floor, int blue_floor,
                 std::uint8_t mode)
{
    check_modulus("light_spots", size_range);
    // A floor of 256 leaves no range to draw from and stops here.
    check_modulus("light_spots", 256 - red_floor);
    check_modulus("light_spots", 256 - green_floor);
    check_modulus("light_spots", 256 - blue_floor);
    clear_work_texture();
    for (int i = 0; i < count; ++i) {
        // The floor narrows the range but is not added to the draw: a floor of 200 gives 0 to 55.
        // Per spot the order is blue, green, red, size, y, x.
        int db = random_next() % (256 - blue_floor);
        int dg = random_next() % (256 - green_floor);
        int dr = random_next() % (256 - red_floor);
        // The size wraps to 16 bits: a sum of 40000 becomes -25536.
        int size = std::int16_t(size_min + random_next() % size_range);
        int y = random_next() % texture_height;
        int x = random_next() % texture_width;
        add_light_spot(x, y, size, db, dg, dr);
    }
    blend_texture(mode, WorkTexture);
}

void blocks(int block_w, int block_h, int red_max, int green_max, int blue_max, std::uint8_t mode)
{
    check_modulus("blocks", red_max);
    check_modulus("blocks", green_max);
    check_modulus("blocks", blue_max);
    // A step of 0 or less would keep the loops below from ever reaching the far edge.
    if (block_w <= 0 || block_h <= 0)
        fatal("blocks: block size %d x %d", block_w, block_h);
    clear_work_texture();
    for (int by = 0; by < texture_height; by += block_h)
        for (int bx = 0; bx < texture_width; bx += block_w) {
            // One colour per block, drawn red, green, blue although draw_work_span takes blue
            // first. Blocks go left to right, then down.
            int r = random_next() % red_max;
            int g = random_next() % green_max;
            int b = random_next() % blue_max;
            // The last blocks may reach past the texture: at width 256 and block width 100 the
            // third covers 200 to 299. Those positions are passed on to draw_work_span unclipped.
            for (int y = by; y < by + block_h; ++y)
                for (int x = bx; x < bx + block_w; ++x)
                    draw_work_span(x, y, b, g, r, 1);
        }
    blend_texture(mode, WorkTexture);
}

void random_walks(int count, int steps_max, int spread, int blue_shift, int green_shift, int red_shift,
                  std::uint8_t mode)
{
    check_modulus("random_walks", steps_max);
    check_modulus("random_walks", spread);
    clear_work_texture();
    for (int i = 0; i < count; ++i) {
        int len = random_next() % 5 + 1;
        // May be 0; the walk then paints nothing but has still used its four draws.
        int steps = random_next() % steps_max;
        int y = random_next() % texture_height;
        int x = random_next() % texture_width;
        // 8-bit shifts: the count is taken modulo 32 as the processor does, and
        // anything of 8 or more leaves 0.
        int b = ((i & 255) << (blue_shift & 31)) & 255;
        // The colour follows from the number of the walk, not from a draw. With a shift of 3, walk
        // 5 gives 40 and walk 40 gives 320 & 255 = 64; walk 0 is black.
        int g = ((i & 255) << (green_shift & 31)) & 255;
        int r = ((i & 255) << (red_shift & 31)) & 255;
        for (int s = 0; s < steps; ++s) {
            draw_work_span(x, y, b, g, r, len);
            // Both ranges are drawn anew at each step and before either move, so one step takes
            // four draws: a, c, x, y.
            int a = random_next() % spread + 1;
            int c = random_next() % spread + 1;
            // An even a gives +1 and -1 equal shares. An odd one favours +1: a = 1 always yields
            // +1, and a = 3 does so for two of its three remainders. The walks therefore drift
            // right and down.
            x += random_next() % a + 1 > a / 2 ? 1 : -1;
            y += random_next() % c + 1 > c / 2 ? 1 : -1;
        }
    }
    blend_texture(mode, WorkTexture);
}

// ---------------------------------------------------------------- filters

void mirror4(int x0, int y0)
{
    // The source block is half the texture each way and begins at row y0 + 1, so y0 = -1 names the
    // top row.
    const int w = texture_width, h = texture_height, hw = w / 2, hh = h / 2;
#ifdef MIRELO_RANGECHECK
    // Compiled in only with MIRELO_RANGECHECK; in other builds the script itself must keep the
    // block inside the texture.
    if (x0 < 0 || y0 < -1 || x0 + hw > w || y0 + 1 + hh > h)
        fatal("mirror4: block at (%d, %d) leaves the %d x %d texture", x0, y0 + 1, w, h);
#endif
    // The block is first packed into WorkTexture, hw pixels to a row, because it may overlap the
    // quarters being written.
    Pixel* dest = texture_destination;
    for (int r = 0; r < hh; ++r)
        std::memcpy(&WorkTexture[r * hw], &dest[(y0 + 1 + r) * w + x0], sizeof(Pixel) * std::size_t(hw));
    for (int r = 0; r < hh; ++r)
        for (int c = 0; c < hw; ++c) {
            // Each source pixel lands in all four quarters: at width 8, column 1 goes to columns 1
            // and 6. With an odd width or height the middle column or row keeps its old pixels.
            const Pixel v = WorkTexture[r * hw + c];
            dest[r * w + c] = v;
            dest[r * w + w - 1 - c] = v;
            dest[(h - 1 - r) * w + c] = v;
            dest[(h - 1 - r) * w + w - 1 - c] = v;
        }
}

// The plain form of scale_rgb, one division per byte.
void scale_rgb_reference(int red_pct, int green_pct, int blue_pct)
{
    std::uint8_t* bytes = destination_bytes();
    const int pct[3] = {blue_pct, green_pct, red_pct};
    for (int i = 0; i < texture_pixels; ++i, bytes += 4)
        for (int c = 0; c < 3; ++c) {
            // Integer arithmetic rounding toward zero, capped at the top: 200 at 150 percent is
            // 300 and becomes 255.
            int v = bytes[c] * pct[c] / 100;
            bytes[c] = std::uint8_t(v > 255 ? 255 : v);
        }
}

void scale_rgb(int red_pct, int green_pct, int blue_pct)
{
    // Each channel's 256 results once, already in place in the pixel; then a pixel is
    // three look-ups and one store.
    std::uint32_t scaled[3][256];
    // Blue first, so that index c matches both the byte position in the pixel and the shift by 8 *
    // c.
    const int pct[3] = {blue_pct, green_pct, red_pct};
    for (int c = 0; c < 3; ++c)
        for (int b = 0; b < 256; ++b) {
            int v = b * pct[c] / 100;
            scaled[c][b] = std::uint32_t(std::uint8_t(v > 255 ? 255 : v)) << (8 * c);
        }
    Pixel* pixels = texture_destination;
    for (int i = 0; i < texture_pixels; ++i) {
        const Pixel p = pixels[i];
        // Each table entry occupies its own byte, so the parts combine with OR and the fourth byte
        // passes through.
        pixels[i] = (p & 0xFF000000u) | scaled[0][p & 0xFF] | scaled[1][p >> 8 & 0xFF] | scaled[2][p >> 16 & 0xFF];
    }
}

void invert_texture()
{
    // The complement flips all 32 bits, the fourth byte included.
    for (int i = 0; i < texture_pixels; ++i)
        texture_destination[i] = ~texture_destination[i];
}

namespace {
// The terms that depend on x alone, once per column; U and V add their terms in the written order.
double WarpColumnU[max_texture_pixels], WarpColumnV[max_texture_pixels];
} // namespace

// The source column is built from y and the source row from x, so the picture is also transposed:
// with all amplitudes 0, pixel (x, y) takes the source at column y mod w, row x mod h.
void sine_warp(int a1, int f1, int a2, int f2, int a3, int a4)
{
    copy_destination_to_work();
    const int w = texture_width, h = texture_height;
    for (int x = 0; x < w; ++x) {
        // f1 sets the frequency of both column terms and f2 that of both row terms. The terms for
        // u divide by the width, those for v by the height.
        WarpColumnU[x] = a1 * std::sin(pi * f1 * x / (16.0 * w));
        WarpColumnV[x] = a4 * std::sin(pi * f1 * x / (16.0 * h));
    }
    // |u| and |v| are at most 2^31, so their remainders are 32-bit ones, taken without
    // a division: Lemire, Kaser and Kurz's a mod d = ((2^64 / d + 1) * a mod 2^64) * d / 2^64,
    // exact for every 32-bit a and d.
    const auto reciprocal = [](std::uint32_t d) { return ~std::uint64_t(0) / d + 1; };
    const auto remainder = [](std::uint32_t a, std::uint64_t m, std::uint32_t d) {
        // The product m * a must wrap at 64 bits; what remains is the fraction of a / d. For 10
        // mod 4, m is 2^62, the wrapped product is 2^63, and 2^63 * 4 / 2^64 = 2. For d = 1, m
        // wraps to 0 and the remainder is 0.
        return std::uint32_t((static_cast<unsigned __int128>(m * a) * d) >> 64);
    };
    const std::uint64_t by_width = reciprocal(std::uint32_t(w)), by_height = reciprocal(std::uint32_t(h));
    for (int y = 0; y < h; ++y) {
        const double row_u = a3 * std::sin(pi * f2 * y / (16.0 * w));
        const double row_v = a2 * std::sin(pi * f2 * y / (16.0 * h));
        Pixel* dest = &texture_destination[y * w];
        for (int x = 0; x < w; ++x) {
            // The additions run left to right and differ in order between u and v. Regrouping them
            // can change the rounding and so the truncated coordinate.
            const std::int64_t u = truncate_to_int(y + WarpColumnU[x] + row_u);
            const std::int64_t v = truncate_to_int(x + row_v + WarpColumnV[x]);
            // The sign is dropped before the remainder, so coordinates mirror at 0: -3 reads
            // column 3. The 64-bit type lets even -2^31 be negated without overflow.
            const int column = int(remainder(std::uint32_t(u < 0 ? -u : u), by_width, std::uint32_t(w)));
            const int row = int(remainder(std::uint32_t(v < 0 ? -v : v), by_height, std::uint32_t(h)));
            dest[x] = WorkTexture[row * w + column];
        }
    }
}

void spotlight_reference(int cx, int cy, int radius)
{
    std::uint8_t* bytes = destination_bytes();
    for (int y = 0; y < texture_height; ++y)
        for (int x = 0; x < texture_width; ++x, bytes += 4) {
            const double dx = x - cx, dy = y - cy;
            // The light level is the distance left to the rim: with radius 100, a pixel 30 across
            // and 40 down from the centre is 50 away and gets level 50. Beyond the radius it turns
            // negative and is clamped to 0.
            int t = truncate_to_int(radius - std::sqrt(dx * dx + dy * dy));
            t = t < 0 ? 0 : t > 127 ? 127 : t;
            // BlendTable is laid out in rows of 256, one per light level, each indexed by the old
            // byte.
            const std::uint8_t* light = &BlendTable[t * 256];
            bytes[0] = light[bytes[0]];
            bytes[1] = light[bytes[1]];
            bytes[2] = light[bytes[2]];
        }
}

namespace {
// Kept apart from the pixels so that the square roots can run in pairs before the table look-ups.
std::int32_t SpotlightLevels[max_texture_pixels];   // one row's light levels, 0 .. 127
} // namespace

void spotlight(int cx, int cy, int radius)
{
    std::uint8_t* bytes = destination_bytes();
    for (int y = 0; y < texture_height; ++y) {
        const double dy = y - cy;
        int x = 0;
#if defined(__SSE2__)
        // Two levels at once: the packed square root is correctly rounded like the
        // scalar one, and the truncation gives 0x80000000 where the helper gives INT32_MIN.
        const __m128d dy2 = _mm_set1_pd(dy * dy), r = _mm_set1_pd(double(radius));
        for (; x + 2 <= texture_width; x += 2) {
            // _mm_set_pd takes the high lane first, so x sits in the low lane and x + 1 in the
            // high one.
            const __m128d dx = _mm_set_pd(double(x + 1 - cx), double(x - cx));
            const __m128i t = _mm_cvttpd_epi32(_mm_sub_pd(r, _mm_sqrt_pd(_mm_add_pd(_mm_mul_pd(dx, dx), dy2))));
            SpotlightLevels[x] = _mm_cvtsi128_si32(t);
            SpotlightLevels[x + 1] = _mm_cvtsi128_si32(_mm_srli_si128(t, 4));
        }
#endif
        // Takes the last pixel of an odd width, or the whole row where the packed loop is not
        // compiled.
        for (; x < texture_width; ++x) {
            const double dx = x - cx;
            SpotlightLevels[x] = truncate_to_int(radius - std::sqrt(dx * dx + dy * dy));
        }
        for (x = 0; x < texture_width; ++x, bytes += 4) {
            int t = SpotlightLevels[x];
            // The clamp also catches the INT32_MIN that an out-of-range conversion leaves and
            // turns it into level 0.
            t = t < 0 ? 0 : t > 127 ? 127 : t;
            const std::uint8_t* light = &BlendTable[t * 256];
            bytes[0] = light[bytes[0]];
            bytes[1] = light[bytes[1]];
            bytes[2] = light[bytes[2]];
        }
    }
}

void emboss_reference(int bias)
{
    copy_destination_to_work();
    const int stride = texture_stride;
    const std::uint8_t* copy = reinterpret_cast<const std::uint8_t*>(WorkTexture);
    std::uint8_t* bytes = destination_bytes();
    // The outermost rows and columns lack a neighbour on one side and keep their pixels.
    for (int y = 1; y < texture_height - 1; ++y)
        for (int i = y * stride + 4; i < y * stride + 4 * (texture_width - 1); ++i) {
            // The slope downwards plus the slope to the right, within one channel, as 4 bytes away
            // lies the same channel of the next pixel. Below 120, above 100, right 90, left 100
            // and bias 128 give 20 - 10 + 128 = 138. The loop visits each byte, the fourth ones
            // too.
            int v = copy[i + stride] - copy[i - stride] + copy[i + 4] - copy[i - 4] + bias;
            v = v < 0 ? 0 : v > 255 ? 255 : v;
            bytes[i] = BlendTable[v * 256 + bytes[i]];
        }
}

#if defined(__SSE2__)
namespace {
// The largest index is 255 * 256 + 255 = 65535, which just fits 16 bits.
std::uint16_t EmbossLookups[4 * max_texture_pixels];   // one row's BlendTable indices, light * 256 + value
} // namespace
#endif

void emboss(int bias)
{
#if defined(__SSE2__)
    // The light of sixteen bytes at once in 16-bit lanes: the four neighbours' sum is
    // exact (-510 to 510), the bias is added saturating, which clamps to 0..255 alike.
    // A row's table indices are gathered first, then looked up in one tight loop.
    copy_destination_to_work();
    const int stride = texture_stride;
    const std::uint8_t* copy = reinterpret_cast<const std::uint8_t*>(WorkTexture);
    std::uint8_t* bytes = destination_bytes();
    // The row starts at its second pixel and stops before its last. At a width of 2 or less the
    // count is not positive and the inner loops do nothing.
    const int first = 4, count = 4 * (texture_width - 2);
    const __m128i zero = _mm_setzero_si128(), top = _mm_set1_epi16(255);
    // Limiting the bias to 16 bits loses nothing: with neighbours summing to at most 510 either
    // way, a bias that far out ends at 0 or 255 regardless.
    const __m128i biased = _mm_set1_epi16(std::int16_t(bias < -32768 ? -32768 : bias > 32767 ? 32767 : bias));
    for (int y = 1; y < texture_height - 1; ++y) {
        const std::uint8_t* row = copy + y * stride + first;
        std::uint16_t* lookups = EmbossLookups;
        int n = 0;
        for (; n + 16 <= count; n += 16) {
            const auto load = [row, n](int offset) {
                return _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + n + offset));
            };
            // All five come from the copy, so no load sees a pixel already embossed. The furthest
            // load to the right ends exactly at the end of the row.
            const __m128i below = load(stride), above = load(-stride), right = load(4), left = load(-4), here = load(0);
            for (int half = 0; half < 2; ++half) {
                const auto widen = [half, zero](__m128i v) {
                    return half ? _mm_unpackhi_epi8(v, zero) : _mm_unpacklo_epi8(v, zero);
                };
                // The bytes are widened to 16 bits with zeros, low eight first and then high
                // eight, since the differences can be negative and do not fit a byte.
                __m128i light = _mm_add_epi16(_mm_sub_epi16(widen(below), widen(above)),
                                              _mm_sub_epi16(widen(right), widen(left)));
                light = _mm_min_epi16(_mm_max_epi16(_mm_adds_epi16(light, biased), zero), top);
                const __m128i index = _mm_or_si128(_mm_slli_epi16(light, 8), widen(here));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(lookups + n + 8 * half), index);
            }
        }
        // The up to 15 bytes left over, by the same formula as emboss_reference.
        for (; n < count; ++n) {
            int v = row[n + stride] - row[n - stride] + row[n + 4] - row[n - 4] + bias;
            v = v < 0 ? 0 : v > 255 ? 255 : v;
            lookups[n] = std::uint16_t(v * 256 + row[n]);
        }
        std::uint8_t* dest = bytes + y * stride + first;
        for (n = 0; n < count; ++n)
            dest[n] = BlendTable[lookups[n]];
    }
#else
    emboss_reference(bias);
#endif
}

namespace {
// How far a pixel moves right and down, by its blue and its green byte.
void displacement_tables(int amp_x, int period_x, int amp_y, int period_y, std::uint8_t (&tx)[256], std::uint8_t (&ty)[256])
{
    // The shift swings around amp / 2 and the period counts byte values per half wave: amplitude
    // 16 and period 32 give 8 at i = 0, 16 at i = 16 and 0 at i = 48. Odd amplitudes lose their
    // half, and a result over 255 keeps its low byte.
    for (int i = 0; i < 256; ++i) {
        tx[i] = std::uint8_t(truncate_to_int(amp_x / 2 + (amp_x / 2) * std::sin(i * pi / period_x)));
        ty[i] = std::uint8_t(truncate_to_int(amp_y / 2 + (amp_y / 2) * std::sin(i * pi / period_y)));
    }
}
} // namespace

void displace_reference(int amp_x, int period_x, int amp_y, int period_y)
{
    copy_destination_to_work();
    std::uint8_t tx[256], ty[256];
    displacement_tables(amp_x, period_x, amp_y, period_y, tx, ty);
    const int w = texture_width, h = texture_height;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // The saved picture steers the shifts and the current one supplies the colours. If a
            // script has saved nothing, SaveTexture is all zero and each pixel moves by the same
            // tx[0] and ty[0].
            const Pixel s = SaveTexture[y * w + x];
            const int column = (tx[s & 0xFF] + x) % w, row = (ty[(s >> 8) & 0xFF] + y) % h;
            texture_destination[y * w + x] = WorkTexture[row * w + column];
        }
}

namespace {
// (t + i) % n for every shift t of 0..255 and position i below n, so that no pixel divides.
std::uint16_t ColumnWrap[256 + max_texture_pixels], RowWrap[256 + max_texture_pixels];
} // namespace

void displace(int amp_x, int period_x, int amp_y, int period_y)
{
    copy_destination_to_work();
    std::uint8_t tx[256], ty[256];
    displacement_tables(amp_x, period_x, amp_y, period_y, tx, ty);
    const int w = texture_width, h = texture_height;
    // The largest index used is 255 + (w - 1), so 255 + w entries are enough. The tables depend on
    // the current size and are rebuilt at each call.
    for (int i = 0, v = 0; i < 255 + w; ++i, v = v + 1 == w ? 0 : v + 1)
        ColumnWrap[i] = std::uint16_t(v);
    for (int i = 0, v = 0; i < 255 + h; ++i, v = v + 1 == h ? 0 : v + 1)
        RowWrap[i] = std::uint16_t(v);
    for (int y = 0; y < h; ++y) {
        const Pixel* saved = &SaveTexture[y * w];
        Pixel* dest = &texture_destination[y * w];
        // Starting the row table at y leaves only the shift to be added per pixel; the column
        // table is indexed by shift plus x.
        const std::uint16_t* rows = &RowWrap[y];
        for (int x = 0; x < w; ++x) {
            const Pixel s = saved[x];
            dest[x] = WorkTexture[rows[ty[(s >> 8) & 0xFF]] * w + ColumnWrap[tx[s & 0xFF] + x]];
        }
    }
}

void hsv_adjust_reference(int hue, int saturation, int value)
{
    // 128 is a full turn, so a hue of 64 turns by 180 degrees. For the two scales 0 changes
    // nothing, -128 gives a factor of 0 and 128 doubles.
    const double hue_turn = hue * 360.0 / 128.0;
    const double saturation_scale = 1.0 + saturation / 128.0, value_scale = 1.0 + value / 128.0;
    std::uint8_t* bytes = destination_bytes();
    for (int i = 0; i < texture_pixels; ++i, bytes += 4)
        hsv_adjust_pixel(bytes, hue_turn, saturation_scale, value_scale);
}

void hsv_adjust(int hue, int saturation, int value)
{
    const double hue_turn = hue * 360.0 / 128.0;
    const double saturation_scale = 1.0 + saturation / 128.0, value_scale = 1.0 + value / 128.0;
#if defined(__SSE2__)
    // Checked at run time, since a build with SSE2 may still run on a processor without AVX2. The
    // cache is not used on this path.
    if (simd_level >= SimdLevel::avx2) {
        // Rounds down to a multiple of 4; the loop below takes the remaining zero to three pixels.
        const int packed = texture_pixels & ~3;
        hsv_adjust_four(texture_destination, packed, hue_turn, saturation_scale, value_scale);
        for (int i = packed; i < texture_pixels; ++i)
            hsv_adjust_pixel(reinterpret_cast<std::uint8_t*>(&texture_destination[i]), hue_turn, saturation_scale,
                             value_scale);
        return;
    }
#endif
    // The result depends on the three colour bytes alone, and the generated pictures
    // repeat their colours a lot: remember recent ones in a direct-mapped cache.
    // Entry: the colour in the low 24 bits, bit 24 set once filled; the result beside it.
    std::uint32_t* keys = HsvCacheKeys;
    std::uint32_t* results = HsvCacheResults;
    // Results depend on the arguments of the call, so entries from an earlier one must not match.
    // Clearing the keys is enough, as no result is read without its key.
    std::memset(HsvCacheKeys, 0, sizeof HsvCacheKeys);
    Pixel* pixels = texture_destination;
    for (int i = 0; i < texture_pixels; ++i) {
        const std::uint32_t colour = pixels[i] & 0x00FFFFFFu;
        // The product wraps at 32 bits and its top 16 bits are the slot, so similar colours spread
        // out over the table.
        const std::uint32_t slot = (colour * 2654435761u) >> (32 - hsv_cache_bits);
        // Bit 24 tells black, whose colour is 0, from an empty slot. Two colours that share a slot
        // simply replace each other, which costs time but does not change the result.
        if (keys[slot] != (colour | 0x01000000u)) {
            std::uint8_t bytes[4];
            std::memcpy(bytes, &colour, 4);
            hsv_adjust_pixel(bytes, hue_turn, saturation_scale, value_scale);
            std::uint32_t adjusted;
            std::memcpy(&adjusted, bytes, 4);
            keys[slot] = colour | 0x01000000u;
            results[slot] = adjusted & 0x00FFFFFFu;
        }
        // The cache works without the fourth byte, so it is put back from the pixel itself.
        pixels[i] = (pixels[i] & 0xFF000000u) | results[slot];
    }
}

// ---------------------------------------------------------------- interpreter

namespace {

// Blend modes take the low 8 bits of their 16-bit operand: 0x0103 becomes 3 and -1 becomes 255.
std::uint8_t low_byte(std::int16_t word) { return std::uint8_t(word); }

} // namespace

// Word 0 of a script is the seed; after it come opcodes, each followed by its operands. The
// texture size must be set before the call, and the destination needs room for texture_pixels
// pixels.
void run_texture_script(const std::int16_t* script, Pixel* destination)
{
    // The word is sign-extended before it becomes unsigned: -1 seeds with 0xFFFFFFFF, not 0xFFFF.
    random_seed(std::uint32_t(std::int32_t(script[0])));
    texture_destination = destination;
    const std::size_t bytes = sizeof(Pixel) * std::size_t(texture_pixels);
    // All three buffers start from zero, so the result does not depend on what an earlier script
    // left behind.
    std::memset(destination, 0, bytes);
    std::memset(WorkTexture, 0, bytes);
    std::memset(SaveTexture, 0, bytes);

    const std::int16_t* w = script + 1;
    for (;;) {
        // From here w points at the first operand, and the cases index from it.
        const int opcode = *w++;
        // The end opcode, and any unknown one: nothing after it can be trusted.
        if (opcode <= texture_op::end || opcode >= texture_op::count)
            return;
        switch (opcode) {
        case texture_op::plasma:       plasma(w[0], w[1], w[2], low_byte(w[3])); break;
        case texture_op::light_spots:  light_spots(w[0], w[1], w[2], w[3], w[4], w[5], low_byte(w[6])); break;
        case texture_op::blur:         blur_texture(low_byte(w[0])); break;
        case texture_op::mirror4:      mirror4(w[0], w[1]); break;
        case texture_op::blocks:       blocks(w[0], w[1], w[2], w[3], w[4], low_byte(w[5])); break;
        case texture_op::random_walks: random_walks(w[0], w[1], w[2], w[3], w[4], w[5], low_byte(w[6])); break;
        case texture_op::scale_rgb:    scale_rgb(w[0], w[1], w[2]); break;
        case texture_op::invert:       invert_texture(); break;
        case texture_op::sine_warp:    sine_warp(w[0], w[1], w[2], w[3], w[4], w[5]); break;
        case texture_op::spotlight:    spotlight(w[0], w[1], w[2]); break;
        case texture_op::clear:        std::memset(destination, 0, bytes); break;
        case texture_op::save:         std::memcpy(SaveTexture, destination, bytes); break;
        case texture_op::blend_saved:  blend_texture(low_byte(w[0]), SaveTexture); break;
        case texture_op::emboss:       emboss(w[0]); break;
        case texture_op::displace:     displace(w[0], w[1], w[2], w[3]); break;
        case texture_op::hsv_adjust:   hsv_adjust(w[0], w[1], w[2]); break;
        }
        // The step comes from the table and not from the case that ran. An entry that disagrees
        // with the operands a case reads would make the next opcode come from the wrong word.
        w += texture_op_operands[std::size_t(opcode)];
    }
}

} // namespace mirelo
