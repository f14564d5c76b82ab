// Scene 13: eight layers of one plasma laid over the screen in polar coordinates
// around centres just outside it, each drifting and turning at its own speed, lit
// by a blue-green glow whose window wanders over an image twice the screen's size.
// Near the end of order 19 single frames of the finale flash in, ever faster.
#include "scenes/polar_plasma.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#include <numbers>
#endif
#include <cmath>
#include <cstring>

#include "common/run_state.h"
#include "display/display.h"
#include "engine3d/engine3d.h"
#include "scenes/finale.h"
#include "scenes/polar_plasma.h"
#include "scenes/scenes.h"
#include "texture/texture.h"

namespace mirelo {

namespace {

using std::numbers::pi;
constexpr int layer_count = 8;
constexpr int glimpse_count = 12;
constexpr int glimpse_base = music_position_of(19, 0);
constexpr int plasma_end = polar_plasma_cue.end;           // 4991: the scene ends with order 20

constexpr std::int16_t CentreX[layer_count] = {-20, 340, 340, -20, 160, -20, 340, 160};
constexpr std::int16_t CentreY[layer_count] = {-20, -20, 220, 220, -20, 100, 100, 220};
constexpr std::uint16_t StartOffsets[layer_count] = {230, 430, 330, 540, 120, 300, 500, 100};
// Plain 16-bit steps: a carry out of the distance byte runs into the direction byte.
constexpr std::int32_t OffsetSteps[layer_count] = {-258, 257, -513, 257, -258, 513, -513, 258};
// Rows of order 19 after which the glimpses fire, closer and closer together.
constexpr std::uint8_t GlimpseRows[glimpse_count] = {96, 100, 104, 106, 110, 114, 118, 122, 124, 125, 126, 127};

// For every screen pixel in row order and every layer: distance + 256 * direction,
// a texel index into PolarPlasmaTexture. 1,024,000 bytes.
std::uint16_t PolarTable[frame_pixels * layer_count];
std::uint16_t layer_offsets[layer_count];

void build_polar_table()
{
    std::uint16_t* entry = PolarTable;
    for (int y = 0; y < frame_height; ++y)
        for (int x = 0; x < frame_width; ++x)
            for (int k = 0; k < layer_count; ++k) {
                const int dx = x - CentreX[k], dy = y - CentreY[k];   // never both 0: no centre is on screen
                const std::int32_t distance = truncate_to_int(std::sqrt(double(dx * dx + dy * dy)) * 2 / 3);
                const std::int32_t angle = truncate_to_int(std::atan2(double(dy), double(dx)) * 40.74366543152521);
                *entry++ = std::uint16_t((distance & 255) | (angle & 255) << 8);
            }
}

// The glow: the middle of a huge flare, its red removed and its green lowered,
// blurred at screen size and then doubled in both directions.
void build_glow_image()
{
    draw_sprite(160, 100, 1800, 50, 0xFF3000, FlareMap);   // onto the WorkFrame, still black here
    blur_frame(5, WorkFrame);
    for (int y = 0; y < frame_height; ++y)
        for (int x = 0; x < frame_width; ++x) {
            const Pixel p = WorkFrame[y * frame_width + x];
            Pixel* out = &GlowImage[2 * y * glow_image_width + 2 * x];
            out[0] = out[1] = out[glow_image_width] = out[glow_image_width + 1] = p;
        }
}

// Every texel with each byte already divided by 8, filled when the scene starts:
// summing these takes one load and one add a layer. 256 KB, so it stays in cache
// next to the table stream.
std::uint32_t TexelEighths[256 * 256];
static_assert(frame_width % 4 == 0, "the plasma is drawn four pixels at a time");

void divide_texels()
{
    for (int i = 0; i < 256 * 256; ++i)
        TexelEighths[i] = (PolarPlasmaTexture[i] >> 3) & 0x1F1F1F1Fu;
}

// The eight layers' texels, each byte divided by 8, summed bytewise: at most 248 a
// byte, so no byte carries into the next.
inline std::uint32_t layer_sum(const std::uint16_t* entries, const std::uint16_t* offsets)
{
    std::uint32_t sum = 0;
    for (int k = 0; k < layer_count; ++k)
        sum += TexelEighths[std::uint16_t(entries[k] + offsets[k])];
    return sum;
}

// Each byte: min(255, (sum byte * light byte) >> 6).
inline Pixel light_pixel(std::uint32_t sum, Pixel light)
{
    Pixel out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const std::uint32_t v = (((sum >> shift) & 0xFF) * ((light >> shift) & 0xFF)) >> 6;
        out |= (v > 255 ? 255 : v) << shift;
    }
    return out;
}

// The WorkFrame: the window of GlowImage at (ox, oy) times the layers' sum.
void draw_plasma(int ox, int oy)
{
    const std::uint16_t* entries = PolarTable;
#if defined(__SSE2__)
    const __m128i offsets = _mm_loadu_si128(reinterpret_cast<const __m128i*>(layer_offsets));
    const __m128i zero = _mm_setzero_si128();
#else
    std::uint16_t offsets[layer_count];
    std::memcpy(offsets, layer_offsets, sizeof offsets);
#endif
    for (int y = 0; y < frame_height; ++y) {
        const Pixel* light = &GlowImage[(oy + y) * glow_image_width + ox];
        Pixel* out = &WorkFrame[y * frame_width];
#if defined(__SSE2__)
        // The eight entries of a pixel plus the offsets in one 16-bit add (wrapping,
        // as the index does); four pixels' products in 16-bit lanes (at most
        // 248 * 255), packed back with unsigned saturation.
        for (int x = 0; x < frame_width; x += 4, entries += 4 * layer_count) {
            alignas(16) std::uint32_t sums[4];
            for (int i = 0; i < 4; ++i) {
                const __m128i index = _mm_add_epi16(
                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(entries + i * layer_count)), offsets);
                sums[i] = TexelEighths[_mm_extract_epi16(index, 0)] + TexelEighths[_mm_extract_epi16(index, 1)] +
                          TexelEighths[_mm_extract_epi16(index, 2)] + TexelEighths[_mm_extract_epi16(index, 3)] +
                          TexelEighths[_mm_extract_epi16(index, 4)] + TexelEighths[_mm_extract_epi16(index, 5)] +
                          TexelEighths[_mm_extract_epi16(index, 6)] + TexelEighths[_mm_extract_epi16(index, 7)];
            }
            const __m128i s = _mm_load_si128(reinterpret_cast<const __m128i*>(sums));
            const __m128i l = _mm_loadu_si128(reinterpret_cast<const __m128i*>(light + x));
            const __m128i lo = _mm_srli_epi16(
                _mm_mullo_epi16(_mm_unpacklo_epi8(s, zero), _mm_unpacklo_epi8(l, zero)), 6);
            const __m128i hi = _mm_srli_epi16(
                _mm_mullo_epi16(_mm_unpackhi_epi8(s, zero), _mm_unpackhi_epi8(l, zero)), 6);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_packus_epi16(lo, hi));
        }
#else
        for (int x = 0; x < frame_width; ++x, entries += layer_count)
            out[x] = light_pixel(layer_sum(entries, offsets), light[x]);
#endif
    }
}

} // namespace

void polar_plasma_init()
{
    set_texture_size(256, 256);
    generate_texture(PolarPlasmaTextureScript.data(), PolarPlasmaTexture);
    build_polar_table();
    build_glow_image();
}

void polar_plasma_run()
{
    clear_frame(0);
    fade_ramp_state = -1;
    fade_base_r = fade_base_g = fade_base_b = 0;
    std::memcpy(layer_offsets, StartOffsets, sizeof layer_offsets);
    divide_texels();
    int glimpse_index = 0;
    std::uint8_t glimpse_flag = 0;
    fill_history_frame(0);
    start_scene_timer();
    if (quit_requested == 1)
        return;
    while (true) {
        update_scene_time();
        const int t = truncate_to_int(double(SceneTime) * 0.7);
        const int p = music_position();
        // ox runs over 0..320, oy over 0..200: the window never leaves GlowImage.
        const int ox = truncate_to_int(160 * std::sin(pi * t / 60) + 160);
        const int oy = truncate_to_int(100 * std::cos(pi * t / 45) + 100);
        if (glimpse_index < glimpse_count && music_position() > glimpse_base + GlimpseRows[glimpse_index]) {
            glimpse_flag = 1;
            ++glimpse_index;
        }
        if (glimpse_flag == 1) {
            // One frame of the finale; it restarts the scene timer, so the window
            // starts its path again after every glimpse.
            presentation_suppressed = 1;
            finale_run();
            presentation_suppressed = 0;
            glimpse_counter -= 3;
        } else {
            draw_plasma(ox, oy);
            blur_frame(2, WorkFrame);
        }
        // After the twelfth glimpse the flag stays set: only glimpses from then on.
        if (glimpse_index != glimpse_count)
            glimpse_flag = 0;
        present_frame(1, 0);
        for (int k = 0; k < layer_count; ++k)
            layer_offsets[k] = std::uint16_t(layer_offsets[k] + OffsetSteps[k]);
        if (p > plasma_end || quit_requested == 1)
            return;
    }
}

} // namespace mirelo
