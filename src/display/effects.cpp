// The frame effects scenes combine with present_frame to pass from one into the
// next: cross-fade from a frozen picture, the fade-colour ramp, the in-place blur
// and the dissolve through a precalculated map.
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "common/run_state.h"
#include "display/display.h"
#include "common/pixels.h"
#include "texture/texture.h"

namespace mirelo {

void crossfade_picture()
{
    if (crossfade_amount < 0)
        crossfade_amount = 0;
    if (crossfade_amount > 255)
        crossfade_amount = 255;
    const std::uint32_t a = std::uint32_t(crossfade_amount);
    int i = 0;
#if defined(__SSE2__)
    // Four pixels at a time, each byte in a 16-bit lane: the two products add up to
    // at most 255 * 256, so the lane holds the sum before the shift.
    const __m128i zero = _mm_setzero_si128();
    const __m128i work_weight = _mm_set1_epi16(short(a)), picture_weight = _mm_set1_epi16(short(256 - a));
    auto mix = [&](__m128i w, __m128i p) {
        return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(p, picture_weight), _mm_mullo_epi16(w, work_weight)), 8);
    };
    for (; i + 4 <= frame_pixels; i += 4) {
        const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(WorkFrame + i));
        const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(CrossfadePicture + i));
        const __m128i lo = mix(_mm_unpacklo_epi8(w, zero), _mm_unpacklo_epi8(p, zero));
        const __m128i hi = mix(_mm_unpackhi_epi8(w, zero), _mm_unpackhi_epi8(p, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(WorkFrame + i), _mm_packus_epi16(lo, hi));
    }
#endif
    for (; i < frame_pixels; ++i) {
        Pixel w = WorkFrame[i], p = CrossfadePicture[i], out = 0;
        for (int shift = 0; shift < 32; shift += 8) {
            std::uint32_t wb = (w >> shift) & 0xFF, pb = (p >> shift) & 0xFF;
            out |= ((pb * (256 - a) + wb * a) >> 8) << shift;
        }
        WorkFrame[i] = out;
    }
}

void start_fade_ramp()
{
    fade_ramp_start = SceneTime;
    fade_ramp_state = 0;
}

void update_fade_ramp(std::int32_t rate_r, std::int32_t rate_g, std::int32_t rate_b)
{
    if (fade_ramp_state == -1)
        start_fade_ramp();
    std::int32_t elapsed = truncate_to_int(double(SceneTime) - double(fade_ramp_start));
    std::int32_t step = (elapsed < 0 ? -elapsed : elapsed) / 3;     // 15 steps a second
    fade_ramp_step = float(step);
    if (fade_ramp_step > 8388608.0f) {
        fade_ramp_state = 1;
        return;
    }
    if (fade_ramp_state != 0)
        return;
    auto channel = [](std::int32_t rate, std::int32_t base) {
        std::int32_t v = truncate_to_int(double(rate) * double(fade_ramp_step) + double(base));
        return std::uint32_t(v < 0 ? 0 : v > 255 ? 255 : v);
    };
    fade_colour = channel(rate_r, fade_base_r) << 16 | channel(rate_g, fade_base_g) << 8 | channel(rate_b, fade_base_b);
}

namespace {

constexpr int blur_first = 2, blur_last = frame_width - 3;      // the columns a blur pass writes
constexpr int blur_span = blur_last - blur_first + 1;
static_assert(blur_span % 4 == 0, "a blurred row is summed four pixels at a time");

// The three quarters of a blurred row's pixels that do not come from the left
// neighbour: the right one (not yet written), the upper one (already written) and
// the lower one (not yet written), four pixels at a time.
void blur_rest(const Pixel* row, Pixel* rest)
{
#if defined(__SSE2__)
    const __m128i mask = _mm_set1_epi8(0x3F);
    auto quarter = [&](const Pixel* p) {
        return _mm_and_si128(_mm_srli_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), 2), mask);
    };
    for (int i = 0; i < blur_span; i += 4) {
        const Pixel* p = row + blur_first + i;
        _mm_store_si128(reinterpret_cast<__m128i*>(rest + i),
                        _mm_add_epi32(_mm_add_epi32(quarter(p + 2), quarter(p + frame_width)), quarter(p - frame_width)));
    }
#else
    for (int i = 0; i < blur_span; i += 2) {
        const Pixel* p = row + blur_first + i;
        store_pair(rest + i, packed_quarter_pair(load_pair(p + 2)) + packed_quarter_pair(load_pair(p + frame_width)) +
                                 packed_quarter_pair(load_pair(p - frame_width)));
    }
#endif
}

// What remains is a chain through every second pixel, which the even and the odd
// columns walk side by side, a pair of pixels a step; two rows' chains walked
// together keep each other's latency hidden.
void blur_rows(Pixel* first, Pixel* second)
{
    alignas(16) Pixel rest_first[blur_span], rest_second[blur_span];
    blur_rest(first, rest_first);
    blur_rest(second, rest_second);
    std::uint64_t left_first = load_pair(first + blur_first - 2), left_second = load_pair(second + blur_first - 2);
    for (int i = 0; i < blur_span; i += 2) {
        left_first = packed_quarter_pair(left_first) + load_pair(rest_first + i);
        left_second = packed_quarter_pair(left_second) + load_pair(rest_second + i);
        store_pair(first + blur_first + i, left_first);
        store_pair(second + blur_first + i, left_second);
    }
}

void blur_row(Pixel* row)
{
    alignas(16) Pixel rest[blur_span];
    blur_rest(row, rest);
    std::uint64_t left = load_pair(row + blur_first - 2);
    for (int i = 0; i < blur_span; i += 2) {
        left = packed_quarter_pair(left) + load_pair(rest + i);
        store_pair(row + blur_first + i, left);
    }
}

} // namespace

void blur_frame(int passes, Pixel* buffer)
{
    // In place: the left and upper neighbours already hold this pass's values,
    // which spreads light further right and down than a two-buffer blur would.
    // Each pass runs two rows behind the one before it: a row then reads only rows
    // the earlier pass has finished and the later one has not reached, so the
    // passes' rows of one step are independent and are blurred together.
    constexpr int rows = frame_height - 2, lag = 2;
    for (int step = 0; step < rows + lag * (passes - 1); ++step) {
        Pixel* pending = nullptr;
        for (int pass = 0; pass < passes; ++pass) {
            const int r = step - lag * pass;
            if (r < 0 || r >= rows)
                continue;
            Pixel* row = buffer + (r + 1) * frame_width;
            if (pending) {
                blur_rows(pending, row);
                pending = nullptr;
            } else {
                pending = row;
            }
        }
        if (pending)
            blur_row(pending);
    }
}

void start_dissolve()
{
    dissolve_start = SceneTime;
    dissolve_done = 0;
}

void dissolve_step(float speed, const Pixel* source, const Pixel* map)
{
    if (presentation_suppressed)
        return;
    anim_time = float((double(SceneTime) - double(dissolve_start)) * double(speed));
    if (anim_time > 255.0f)
        dissolve_done = 1;
    dissolve_threshold = dissolve_done ? 0 : std::uint8_t(truncate_to_int(255.0 - double(anim_time)));
    int i = 0;
#if defined(__SSE2__)
    // Key and threshold both lie in 0..255, so a signed compare against
    // threshold - 1 is the unsigned "at least".
    const __m128i key_mask = _mm_set1_epi32(0xFF), below = _mm_set1_epi32(int(dissolve_threshold) - 1);
    for (; i + 4 <= frame_pixels; i += 4) {
        const __m128i key = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(map + i)), key_mask);
        const __m128i take = _mm_cmpgt_epi32(key, below);
        const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(WorkFrame + i));
        const __m128i src = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(WorkFrame + i),
                         _mm_or_si128(_mm_and_si128(take, src), _mm_andnot_si128(take, w)));
    }
#endif
    for (; i < frame_pixels; ++i)
        if ((map[i] & 0xFF) >= dissolve_threshold)
            WorkFrame[i] = source[i];
}

} // namespace mirelo
