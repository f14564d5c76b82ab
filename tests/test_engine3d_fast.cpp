// The fast pixel loops against the plain per-pixel ones they replace: many random
// sprites and triangles drawn both ways from the same frame must leave the same bytes
// in the pixels and the depth plane.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "common/simd.h"
#include "display/display.h"
#include "engine3d/engine3d_local.h"

using namespace mirelo;

namespace {

Pixel RandomTexture[65536], RandomEnv[65536];
Pixel StartPixels[frame_pixels], FastPixels[frame_pixels];
std::int32_t StartDepth[frame_pixels], FastDepth[frame_pixels];

class FastLoops : public ::testing::Test {
protected:
    std::mt19937 random{20240611};

    int uniform(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); }

    void SetUp() override
    {
        for (int i = 0; i < 65536; ++i) {
            RandomTexture[i] = Pixel(random());   // all four bytes, the fourth included
            RandomEnv[i] = Pixel(random());
        }
        set_render_target(WorkTarget);
    }
    void TearDown() override { set_render_target(WorkTarget); clear_frame(0); }

    // Random bytes, and depths in a narrow band so that the tests pass and fail
    // about evenly against the depths drawn (equal depth included).
    void fill_target(RenderTarget& target)
    {
        for (int i = 0; i < frame_pixels; ++i) {
            target.pixels[i] = Pixel(random());
            target.depth[i] = uniform(0, 7) == 0 ? depth_empty : uniform(-8, 8) * 65536 + uniform(-2, 2);
        }
    }

    // Runs draw on the frame as it is, keeps the result, restores the frame, runs reference.
    template <class Fast, class Reference>
    void draw_both(RenderTarget& target, Fast draw, Reference reference)
    {
        std::memcpy(StartPixels, target.pixels, sizeof StartPixels);
        std::memcpy(StartDepth, target.depth, sizeof StartDepth);
        draw();
        std::memcpy(FastPixels, target.pixels, sizeof FastPixels);
        std::memcpy(FastDepth, target.depth, sizeof FastDepth);
        std::memcpy(target.pixels, StartPixels, sizeof StartPixels);
        std::memcpy(target.depth, StartDepth, sizeof StartDepth);
        reference();
    }

    // The index of the first pixel or depth that differs, or -1.
    static int first_difference(const RenderTarget& target)
    {
        for (int i = 0; i < frame_pixels; ++i)
            if (FastPixels[i] != target.pixels[i] || FastDepth[i] != target.depth[i])
                return i;
        return -1;
    }
};

// Sizes around the group width of the fast loop, past 256 (steps below one texel),
// near the 16-bit limit and negative; centres on and far off every edge.
TEST_F(FastLoops, SpritesMatchTheReference)
{
    RenderTarget* targets[] = {&WorkTarget, &SceneTarget};
    for (RenderTarget* target : targets) {
        set_render_target(*target);
        for (int round = 0; round < 400; ++round) {
            if (round % 20 == 0)
                fill_target(*target);
            int size = uniform(0, 3) == 0 ? uniform(-3, 12) : uniform(1, 420);
            if (round % 50 == 7)
                size = uniform(30000, 32767);
            const int cx = uniform(-250, 570), cy = uniform(-250, 450), depth = uniform(-9, 9);
            const Pixel subtract = uniform(0, 2) == 0 ? 0 : Pixel(random());
            draw_both(*target,
                      [&] { draw_sprite(cx, cy, std::int16_t(size), depth, subtract, RandomTexture); },
                      [&] { draw_sprite_reference(cx, cy, std::int16_t(size), depth, subtract, RandomTexture); });
            const int at = first_difference(*target);
            ASSERT_EQ(at, -1) << "sprite " << round << ": size " << size << " at (" << cx << ", " << cy
                              << ") depth " << depth << ", first difference at pixel (" << at % frame_width << ", "
                              << at / frame_width << ")";
        }
    }
}

// Every member and span mode (unused ones included), triangles from a few pixels to
// several frames wide so that spans of every length are clipped on both sides, texture
// coordinates far past 256 both ways, depths in the frame's band, all four bytes random.
TEST_F(FastLoops, TrianglesMatchTheReference)
{
    struct Variant { const char* name; void (*fast)(); void (*reference)(); };
    static std::uint32_t flat_mode;
    const Variant variants[] = {
        {"textured 0", [] { draw_textured_triangle(RandomTexture, 0); },
         [] { draw_textured_triangle_reference(RandomTexture, 0); }},
        {"textured 1", [] { draw_textured_triangle(RandomTexture, 1); },
         [] { draw_textured_triangle_reference(RandomTexture, 1); }},
        {"textured 2", [] { draw_textured_triangle(RandomTexture, 2); },
         [] { draw_textured_triangle_reference(RandomTexture, 2); }},
        {"textured 3", [] { draw_textured_triangle(RandomTexture, 3); },
         [] { draw_textured_triangle_reference(RandomTexture, 3); }},
        {"envmapped", [] { draw_envmapped_triangle(RandomTexture, RandomEnv); },
         [] { draw_envmapped_triangle_reference(RandomTexture, RandomEnv); }},
        {"tinted", [] { draw_tinted_triangle(RandomTexture); }, [] { draw_tinted_triangle_reference(RandomTexture); }},
        {"flat", [] { draw_flat_triangle(0x9C3A71E5, flat_mode); },
         [] { draw_flat_triangle_reference(0x9C3A71E5, flat_mode); }},
    };
    const int spreads[] = {3, 12, 60, 250, 700};
    fill_target(WorkTarget);
    for (int round = 0; round < 2100; ++round) {
        if (round % 30 == 0)
            fill_target(WorkTarget);
        const Variant& variant = variants[round % 7];
        flat_mode = std::uint32_t(uniform(0, 2));
        int spread = spreads[uniform(0, 4)];
        int cx = uniform(-100, 420), cy = uniform(-60, 260);
        if (round % 5 == 4)   // slivers at the row's right end: the last group starts left of the span
            cx = uniform(310, 322), spread = spreads[uniform(0, 1)];
        // Every packed path this processor runs, and the portable one.
        simd_level = SimdLevel(round / 7 % (int(simd_level_supported()) + 1));
        TriangleVertex corners[3];
        for (TriangleVertex& p : corners) {
            p.x = cx + uniform(-spread, spread);
            p.y = cy + uniform(-spread, spread);
            p.z = uniform(-8, 8);
            p.u = uniform(-3000, 3000);
            p.v = uniform(-3000, 3000);
            p.eu = uniform(-600, 600);
            p.ev = uniform(-600, 600);
            p.c0 = uniform(0, 255);
            p.c1 = uniform(0, 255);
            p.c2 = uniform(0, 255);
            p.shade = uniform(0, 255);
        }
        // The rasterizers reorder TriangleSetup, so each run starts from the same copy.
        draw_both(WorkTarget, [&] { std::memcpy(TriangleSetup, corners, sizeof corners); variant.fast(); },
                  [&] { std::memcpy(TriangleSetup, corners, sizeof corners); variant.reference(); });
        simd_level = simd_level_supported();
        const int at = first_difference(WorkTarget);
        ASSERT_EQ(at, -1) << variant.name << " (flat mode " << flat_mode << ", packed level " << round / 7 % (int(simd_level_supported()) + 1)
                          << "), triangle " << round << ": ("
                          << corners[0].x << ", " << corners[0].y << ") (" << corners[1].x << ", " << corners[1].y
                          << ") (" << corners[2].x << ", " << corners[2].y << "), first difference at pixel ("
                          << at % frame_width << ", " << at / frame_width << ")";
    }
}

// The rasterizers' division by a multiply against the division instruction: every divisor
// of the table and a few past it (and zero and negative ones, which only the instruction
// takes), numerators at both ends of int32, on and beside multiples of the divisor.
TEST(Divisor, MatchesIntegerDivision)
{
    std::mt19937 random{7};
    constexpr std::int32_t lowest = std::numeric_limits<std::int32_t>::min();
    constexpr std::int32_t highest = std::numeric_limits<std::int32_t>::max();
    std::vector<std::int32_t> divisors;
    for (std::int32_t d = 1; d <= reciprocal_limit + 2; ++d)
        divisors.push_back(d);
    for (std::int32_t d : {-1, -7, 4096, 65535, 1 << 20, highest})
        divisors.push_back(d);
    for (std::int32_t d : divisors) {
        const Divisor by(d);
        std::vector<std::int32_t> numerators = {0, 1, -1, d, -d, highest, lowest + 1, highest - 1};
        if (d != -1)
            numerators.push_back(lowest);   // INT32_MIN / -1 overflows
        for (std::int64_t k : {std::int64_t(1), std::int64_t(3), std::int64_t(highest / d)})
            for (std::int64_t off : {-1, 0, 1}) {
                const std::int64_t n = k * d + off;
                if (n > lowest && n <= highest) {
                    numerators.push_back(std::int32_t(n));
                    numerators.push_back(std::int32_t(-n));
                }
            }
        for (int i = 0; i < 200; ++i)
            numerators.push_back(std::int32_t(random()));
        for (std::int32_t n : numerators)
            ASSERT_EQ(by.divide(n), n / d) << n << " / " << d;
    }
}


#if defined(__SSE2__)
[[gnu::target("avx2")]] void divide_eight(const std::int32_t* n, double r, std::int32_t* q)
{
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(q),
                        divide_lanes(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(n)), r));
}
#endif

// The quotients by a raised double reciprocal, scalar and eight at a time, against the
// division instruction: every divisor of the table and large ones past it; numerators
// on and beside every small multiple and the largest multiples of both signs, the ends
// of int32 and random ones. A reciprocal not raised fails here on exact quotients.
TEST(RaisedReciprocal, MatchesIntegerDivision)
{
    std::mt19937 random{11};
    constexpr std::int32_t lowest = std::numeric_limits<std::int32_t>::min();
    constexpr std::int32_t highest = std::numeric_limits<std::int32_t>::max();
    std::vector<std::int32_t> divisors;
    for (std::int32_t d = 1; d < reciprocal_limit + 4; ++d)
        divisors.push_back(d);
    for (std::int32_t d : {4095, 65535, 65536, 1 << 20, 1000003, highest - 1, highest})
        divisors.push_back(d);
    const bool packed = simd_level_supported() >= SimdLevel::avx2;
    std::vector<std::int32_t> numerators;
    for (std::int32_t d : divisors) {
        const double r = reciprocal_for_division(d);
        numerators = {0, 1, -1, lowest, lowest + 1, highest, highest - 1};
        const std::int64_t top = highest / d;
        for (std::int64_t k = 0; k <= top; k += (k < 300 || top - k < 300) ? 1 : 1 + (top - k) / 97)
            for (std::int64_t off : {-1, 0, 1})
                for (std::int64_t n : {k * d + off, -(k * d + off)})
                    if (n >= lowest && n <= highest)
                        numerators.push_back(std::int32_t(n));
        for (int i = 0; i < 100; ++i)
            numerators.push_back(std::int32_t(random()));
        while (numerators.size() % 8 != 0)
            numerators.push_back(0);
        for (std::int32_t n : numerators)
            ASSERT_EQ(divide_by_reciprocal(n, r), n / d) << n << " / " << d;
#if defined(__SSE2__)
        if (packed)
            for (std::size_t i = 0; i < numerators.size(); i += 8) {
                std::int32_t q[8];
                divide_eight(&numerators[i], r, q);
                for (int j = 0; j < 8; ++j)
                    ASSERT_EQ(q[j], numerators[i + j] / d) << numerators[i + j] << " / " << d << ", packed";
            }
#endif
    }
}

} // namespace
