// The presenter: blends the WorkFrame with the previous output, fades it, pumps
// the window's messages and writes the picture into the visible screen as a
// centred 640 x 400 picture with every other line left black, or as halftone dots.
#include <cstring>
#if defined(__SSE2__)
#include <immintrin.h>
#endif

#include "common/run_state.h"
#include "common/simd.h"
#include "display/display.h"
#include "display/halftone.h"
#include "common/pixels.h"
#include "platform/platform.h"

namespace mirelo {

namespace {

constexpr int picture_left = 80, picture_top = 100;

// The blend with the previous output and the fade, in one pass over the frame: the
// history keeps the blended frame before its fade. Sixteen bytes at a time where the
// processor has packed byte arithmetic (every x86-64 does); the 64-bit group versions
// in packed.h give the same bytes elsewhere.
#if defined(__SSE2__)
template <bool blend, int fade_mode>
void blend_and_fade(Pixel colour)
{
    const __m128i low7 = _mm_set1_epi8(0x7F);
    const __m128i amount = _mm_set1_epi32(std::int32_t(colour));
    for (int i = 0; i < frame_pixels; i += 4) {
        auto* work = reinterpret_cast<__m128i*>(&WorkFrame[i]);
        __m128i v = _mm_loadu_si128(work);
        if (blend) {
            auto* history = reinterpret_cast<__m128i*>(&HistoryFrame[i]);
            const __m128i h = _mm_loadu_si128(history);
            v = _mm_add_epi8(_mm_and_si128(_mm_srli_epi16(h, 1), low7), _mm_and_si128(_mm_srli_epi16(v, 1), low7));
            _mm_storeu_si128(history, v);
        }
        if (fade_mode == 1)
            v = _mm_adds_epu8(v, amount);
        else if (fade_mode == 2)
            v = _mm_subs_epu8(v, amount);
        _mm_storeu_si128(work, v);
    }
}

// The same, thirty-two bytes at a time.
template <bool blend, int fade_mode>
[[gnu::target("avx2")]] void blend_and_fade_wide(Pixel colour)
{
    const __m256i low7 = _mm256_set1_epi8(0x7F);
    const __m256i amount = _mm256_set1_epi32(std::int32_t(colour));
    for (int i = 0; i < frame_pixels; i += 8) {
        auto* work = reinterpret_cast<__m256i*>(&WorkFrame[i]);
        __m256i v = _mm256_loadu_si256(work);
        if (blend) {
            auto* history = reinterpret_cast<__m256i*>(&HistoryFrame[i]);
            const __m256i h = _mm256_loadu_si256(history);
            v = _mm256_add_epi8(_mm256_and_si256(_mm256_srli_epi16(h, 1), low7),
                                _mm256_and_si256(_mm256_srli_epi16(v, 1), low7));
            _mm256_storeu_si256(history, v);
        }
        if (fade_mode == 1)
            v = _mm256_adds_epu8(v, amount);
        else if (fade_mode == 2)
            v = _mm256_subs_epu8(v, amount);
        _mm256_storeu_si256(work, v);
    }
}
static_assert(frame_pixels % 8 == 0, "the wide blend takes whole groups of eight pixels");
#else
template <bool blend, int fade_mode>
void blend_and_fade(Pixel colour)
{
    const std::uint64_t amount = std::uint64_t(colour) * 0x0000000100000001ull;
    for (int i = 0; i < frame_pixels; i += 2) {
        std::uint64_t v = load_pair(&WorkFrame[i]);
        if (blend) {
            v = packed_average_floor(load_pair(&HistoryFrame[i]), v);
            store_pair(&HistoryFrame[i], v);
        }
        if (fade_mode == 1)
            v = packed_add_saturate(v, amount);
        else if (fade_mode == 2)
            v = packed_sub_saturate(v, amount);
        store_pair(&WorkFrame[i], v);
    }
}
#endif

template <bool blend, int fade_mode>
void blend_and_fade_at_level(Pixel colour)
{
#if defined(__SSE2__)
    if (simd_level >= SimdLevel::avx2)
        return blend_and_fade_wide<blend, fade_mode>(colour);
#endif
    blend_and_fade<blend, fade_mode>(colour);
}

template <bool blend>
void blend_and_fade(int fade_mode, Pixel colour)
{
    if (fade_mode == 1)
        blend_and_fade_at_level<blend, 1>(colour);
    else if (fade_mode == 2)
        blend_and_fade_at_level<blend, 2>(colour);
    else if (blend)
        blend_and_fade_at_level<blend, 0>(colour);
}

// One line of the picture: source pixel x becomes dest pixels 2x and 2x + 1. Each
// writer stores exactly the line's bytes, so the border beside it stays black.
void write_line_32(std::uint8_t* dest, const Pixel* source)
{
    int x = 0;
#if defined(__SSE2__)
    if (simd_level >= SimdLevel::sse2)
        for (; x < frame_width; x += 4, dest += 32) {
            const __m128i four = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + x));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dest), _mm_unpacklo_epi32(four, four));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dest + 16), _mm_unpackhi_epi32(four, four));
        }
#endif
    for (; x < frame_width; ++x, dest += 8) {
        const std::uint64_t pair = std::uint64_t(source[x]) * 0x0000000100000001ull;
        std::memcpy(dest, &pair, 8);
    }
}

// Four pixels become 24 bytes, three 64-bit stores of the colour bytes shifted into place.
void write_line_24(std::uint8_t* dest, const Pixel* source)
{
    for (int x = 0; x < frame_width; x += 4, dest += 24) {
        const std::uint64_t p0 = source[x] & 0x00FFFFFFu, p1 = source[x + 1] & 0x00FFFFFFu;
        const std::uint64_t p2 = source[x + 2] & 0x00FFFFFFu, p3 = source[x + 3] & 0x00FFFFFFu;
        const std::uint64_t w0 = p0 | p0 << 24 | p1 << 48;
        const std::uint64_t w1 = p1 >> 16 | p1 << 8 | p2 << 32 | p2 << 56;
        const std::uint64_t w2 = p2 >> 8 | p3 << 16 | p3 << 40;
        std::memcpy(dest, &w0, 8);
        std::memcpy(dest + 8, &w1, 8);
        std::memcpy(dest + 16, &w2, 8);
    }
}
static_assert(frame_width % 4 == 0, "the line writers take whole groups of four pixels");

#if defined(__SSE2__)
// The same 24 bytes from one load and two byte shuffles.
[[gnu::target("ssse3")]] void write_line_24_shuffled(std::uint8_t* dest, const Pixel* source)
{
    const __m128i first = _mm_setr_epi8(0, 1, 2, 0, 1, 2, 4, 5, 6, 4, 5, 6, 8, 9, 10, 8);
    const __m128i rest = _mm_setr_epi8(9, 10, 12, 13, 14, 12, 13, 14, -1, -1, -1, -1, -1, -1, -1, -1);
    for (int x = 0; x < frame_width; x += 4, dest += 24) {
        const __m128i four = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + x));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dest), _mm_shuffle_epi8(four, first));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(dest + 16), _mm_shuffle_epi8(four, rest));
    }
}

// Sixteen pixels become 96 bytes, three 32-byte stores. Each 16-byte half of an output
// spans at most four neighbouring pixels, so one lane-crossing permute brings those four
// into its lane and an in-lane shuffle doubles them into place.
[[gnu::target("avx2")]] void write_line_24_wide(std::uint8_t* dest, const Pixel* source)
{
    // Output bytes 0-15 come from pixels 0-2, 16-31 from 2-5, 32-47 from 5-7, 48-63 from
    // 8-10, 64-79 from 10-13 and 80-95 from 13-15 (pixel p is bytes 6p to 6p + 5).
    const __m256i from_0_and_2 = _mm256_setr_epi32(0, 1, 2, 3, 2, 3, 4, 5);
    const __m256i from_10_and_12 = _mm256_setr_epi32(2, 3, 4, 5, 4, 5, 6, 7);
    const __m256i first = _mm256_setr_epi8(0, 1, 2, 0, 1, 2, 4, 5, 6, 4, 5, 6, 8, 9, 10, 8,
                                           1, 2, 4, 5, 6, 4, 5, 6, 8, 9, 10, 8, 9, 10, 12, 13);
    const __m256i second = _mm256_setr_epi8(6, 4, 5, 6, 8, 9, 10, 8, 9, 10, 12, 13, 14, 12, 13, 14,
                                            0, 1, 2, 0, 1, 2, 4, 5, 6, 4, 5, 6, 8, 9, 10, 8);
    const __m256i third = _mm256_setr_epi8(1, 2, 4, 5, 6, 4, 5, 6, 8, 9, 10, 8, 9, 10, 12, 13,
                                           6, 4, 5, 6, 8, 9, 10, 8, 9, 10, 12, 13, 14, 12, 13, 14);
    for (int x = 0; x < frame_width; x += 16, dest += 96) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source + x));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source + x + 8));
        const __m256i out0 = _mm256_shuffle_epi8(_mm256_permutevar8x32_epi32(a, from_0_and_2), first);
        const __m256i out1 = _mm256_shuffle_epi8(_mm256_permute2x128_si256(a, b, 0x21), second);
        const __m256i out2 = _mm256_shuffle_epi8(_mm256_permutevar8x32_epi32(b, from_10_and_12), third);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dest), out0);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dest + 32), out1);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dest + 64), out2);
    }
}

// Eight pixels become two 32-byte stores, each pixel twice.
[[gnu::target("avx2")]] void write_line_32_wide(std::uint8_t* dest, const Pixel* source)
{
    const __m256i low_four = _mm256_setr_epi32(0, 0, 1, 1, 2, 2, 3, 3);
    const __m256i high_four = _mm256_setr_epi32(4, 4, 5, 5, 6, 6, 7, 7);
    for (int x = 0; x < frame_width; x += 8, dest += 64) {
        const __m256i eight = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source + x));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dest), _mm256_permutevar8x32_epi32(eight, low_four));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dest + 32), _mm256_permutevar8x32_epi32(eight, high_four));
    }
}
static_assert(frame_width % 16 == 0, "the wide line writers take whole groups of sixteen pixels");
#endif

// Pixel (x, y) becomes screen pixels (80 + 2x, 100 + 2y) and (81 + 2x, 100 + 2y).
void write_picture(const ScreenLock& lock, int bytes_per_pixel)
{
    for (int y = 0; y < frame_height; ++y) {
        std::uint8_t* dest = lock.pixels + std::size_t(picture_top + 2 * y) * lock.pitch + picture_left * bytes_per_pixel;
        const Pixel* source = &WorkFrame[y * frame_width];
#if defined(__SSE2__)
        if (simd_level >= SimdLevel::avx2)
            bytes_per_pixel == 4 ? write_line_32_wide(dest, source) : write_line_24_wide(dest, source);
        else
#endif
        if (bytes_per_pixel == 4)
            write_line_32(dest, source);
#if defined(__SSE2__)
        else if (simd_level >= SimdLevel::ssse3)
            write_line_24_shuffled(dest, source);
#endif
        else
            write_line_24(dest, source);
    }
}

// Each dot row of each pattern as the 8 screen pixels it becomes, at 3 and at 4
// bytes a pixel; made with the other presenter tables.
std::uint8_t HalftoneDotRows24[16][4][24];
std::uint8_t HalftoneDotRows32[16][4][32];

template <int bytes_per_pixel, std::size_t row_bytes>
void build_dot_rows(std::uint8_t (&rows)[16][4][row_bytes])
{
    for (int p = 0; p < 16; ++p)
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                for (int k = 0; k < 2; ++k)
                    std::memset(&rows[p][r][(2 * c + k) * bytes_per_pixel], HalftoneGlyphs[r * 64 + p * 4 + c] & 0xFF,
                                std::size_t(bytes_per_pixel));
}

// One 4 x 4 dot pattern per 4 x 4 block, chosen by the block's top-left pixel.
template <int bytes_per_pixel, std::size_t row_bytes>
void write_halftone(const ScreenLock& lock, const std::uint8_t (&dot_rows)[16][4][row_bytes])
{
    for (int cy = 0; cy < 50; ++cy)
        for (int cx = 0; cx < 80; ++cx) {
            Pixel p = WorkFrame[(4 * cy) * frame_width + 4 * cx];
            int luminance = LumR[(p >> 16) & 0xFF] + LumG[(p >> 8) & 0xFF] + LumB[p & 0xFF];
            int pattern = luminance >> 4;
            std::uint8_t* dest = lock.pixels + std::size_t(picture_top + 8 * cy) * lock.pitch +
                                 std::size_t(picture_left + 8 * cx) * bytes_per_pixel;
            for (int r = 0; r < 4; ++r, dest += 2 * std::size_t(lock.pitch))
                std::memcpy(dest, dot_rows[pattern][r], row_bytes);
        }
}

} // namespace

void build_presenter_tables()
{
    for (int i = 0; i < 256; ++i) {
        LumR[i] = std::uint8_t(truncate_to_int(i * 0.246));
        LumG[i] = std::uint8_t(truncate_to_int(i * 0.632));
        LumB[i] = std::uint8_t(truncate_to_int(i * 0.122));
    }
    for (int i = 0; i < 256; ++i) {
        HalftonePatterns[i] = HalftoneDots[i] ? 0xFF : 0x00;
        HalftoneGlyphs[i] = HalftonePatterns[i] * 0x01010101u;
    }
    build_dot_rows<3>(HalftoneDotRows24);
    build_dot_rows<4>(HalftoneDotRows32);
}

void present_frame(std::uint8_t blend_request, std::uint8_t fade_mode)
{
    if (presentation_suppressed == 1)
        return;
    if (blend_request == 1 && blend_enabled == 1)
        blend_and_fade<true>(fade_mode, fade_colour);
    else
        blend_and_fade<false>(fade_mode, fade_colour);

    // The keys act here, between the fade and the output: Z restyles this very frame.
    dispatch_pending_messages();

    ScreenLock lock;
    LockResult result = display_lock(&lock);
    if (result == LockResult::surface_lost)
        display_restore();
    if (result != LockResult::ok)
        return;                         // this frame is not shown; the next one locks again
    int bytes_per_pixel = screen_bpp / 8;
    if (halftone_enabled)
        bytes_per_pixel == 4 ? write_halftone<4>(lock, HalftoneDotRows32) : write_halftone<3>(lock, HalftoneDotRows24);
    else
        write_picture(lock, bytes_per_pixel);
    display_unlock();
}

} // namespace mirelo
