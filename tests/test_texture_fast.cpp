// The packed texture pixel operations against the plain per-pixel ones they replace:
// the same random pictures worked both ways must end with the same bytes, the fourth
// byte of every pixel included.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "common/simd.h"
#include "texture/texture.h"
#include "texture/texture_local.h"

namespace mirelo {
namespace {

Pixel Start[max_texture_pixels], Fast[max_texture_pixels];

class FastTexture : public ::testing::Test {
protected:
    std::mt19937 random{77};

    static void SetUpTestSuite() { init_texture_tables(); }
    void TearDown() override { set_texture_size(256, 256); }
    int uniform(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); }

    // Random bytes with runs of 0 and 255, where saturation and the zero tests bite.
    void fill_random(Pixel* pixels)
    {
        for (int i = 0; i < texture_pixels; ++i) {
            const int kind = uniform(0, 5);
            pixels[i] = kind == 0 ? 0 : kind == 1 ? 0xFFFFFFFFu : Pixel(random());
        }
    }

    // Runs fast on buffer from a random start, keeps the result, then reference from
    // the same start; the two must agree byte for byte.
    template <class Operation, class Reference>
    void expect_same(Pixel* buffer, Operation fast, Reference reference, const char* what)
    {
        fill_random(buffer);
        std::memcpy(Start, buffer, sizeof(Pixel) * std::size_t(texture_pixels));
        fast();
        std::memcpy(Fast, buffer, sizeof(Pixel) * std::size_t(texture_pixels));
        std::memcpy(buffer, Start, sizeof(Pixel) * std::size_t(texture_pixels));
        reference();
        for (int i = 0; i < texture_pixels; ++i)
            if (Fast[i] != buffer[i]) {
                ADD_FAILURE() << what << ": pixel " << i << " (" << i % texture_width << ", " << i / texture_width
                              << ") fast " << std::hex << Fast[i] << " plain " << buffer[i];
                return;
            }
    }
};

struct Size { int width, height; };
constexpr Size sizes[] = {{256, 256}, {128, 64}, {64, 256}, {7, 5}};

// Spots of every size class, clipped on each side or lying wholly outside, with dims
// below 0, inside 0..255 and above it.
TEST_F(FastTexture, LightSpotsMatchPlainLoop)
{
    for (const Size size : sizes) {
        set_texture_size(size.width, size.height);
        for (int n = 0; n < 120; ++n) {
            simd_level = SimdLevel(n % (int(simd_level_supported()) + 1));   // every packed path there is
            const int s = uniform(0, 4) == 0 ? uniform(-2, 5) : uniform(1, 300);
            const int x = uniform(-150, size.width + 150), y = uniform(-150, size.height + 150);
            const int b = uniform(-300, 300), g = uniform(-20, 260), r = uniform(0, 255);
            expect_same(WorkTexture, [&] { add_light_spot(x, y, s, b, g, r); },
                        [&] { add_light_spot_reference(x, y, s, b, g, r); }, "add_light_spot");
        }
    }
    simd_level = simd_level_supported();
}

// Every pass count the scripts use and a few more, on sizes down to one inner row and
// column; the reference blacks the border too, so a missed border pixel shows.
TEST_F(FastTexture, BlurMatchesPlainLoop)
{
    static Pixel Buffer[max_texture_pixels];
    texture_destination = Buffer;
    for (const Size size : {sizes[0], sizes[1], sizes[2], sizes[3], Size{3, 3}, Size{2, 9}})
        for (const int passes : {0, 1, 2, 3, 7}) {
            set_texture_size(size.width, size.height);
            expect_same(Buffer, [&] { blur_texture(std::uint8_t(passes)); },
                        [&] { blur_texture_reference(std::uint8_t(passes)); }, "blur_texture");
        }
}

// Every mode, the unknown ones (a copy) included, on sizes whose byte count is and is
// not a multiple of the packed width, in place and from another buffer.
TEST_F(FastTexture, BlendMatchesPlainLoop)
{
    static Pixel Buffer[max_texture_pixels], Source[max_texture_pixels];
    texture_destination = Buffer;
    for (const Size size : sizes)
        for (int mode = 0; mode <= 11; ++mode) {
            set_texture_size(size.width, size.height);
            fill_random(Source);
            expect_same(Buffer, [&] { blend_texture(std::uint8_t(mode), Source); },
                        [&] { blend_texture_reference(std::uint8_t(mode), Source); }, "blend_texture");
            expect_same(Buffer, [&] { blend_texture(std::uint8_t(mode), Buffer); },
                        [&] { blend_texture_reference(std::uint8_t(mode), Buffer); }, "blend_texture in place");
        }
}

// The filters that read neighbours or shifted pixels: sizes with and without a whole
// packed group in a row, down to none inside the border; biases that clamp at both ends
// and beyond 16 bits, shifts larger than the texture, spotlights centred off the texture
// and of every size, scales that wrap and that saturate.
TEST_F(FastTexture, FiltersMatchPlainLoops)
{
    static Pixel Buffer[max_texture_pixels];
    texture_destination = Buffer;
    for (const Size size : {sizes[0], sizes[1], sizes[2], sizes[3], Size{3, 3}, Size{2, 9}, Size{65536, 1}}) {
        set_texture_size(size.width, size.height);
        for (const int bias : {128, 0, 255, -40, 300, -70000, 70000})
            expect_same(Buffer, [&] { emboss(bias); }, [&] { emboss_reference(bias); }, "emboss");
        const int displacements[][4] = {{40, 64, 40, 64}, {7, 30, 10, 11}, {510, 3, 300, 1}, {-90, 17, 0, 5}};
        for (const auto& d : displacements) {
            fill_random(SaveTexture);
            expect_same(Buffer, [&] { displace(d[0], d[1], d[2], d[3]); },
                        [&] { displace_reference(d[0], d[1], d[2], d[3]); }, "displace");
        }
        const int spots[][3] = {{128, 128, 160}, {-40, 300, 90}, {3, 2, 0}, {100, 100, -5}, {0, 0, 100000}};
        for (const auto& k : spots)
            expect_same(Buffer, [&] { spotlight(k[0], k[1], k[2]); }, [&] { spotlight_reference(k[0], k[1], k[2]); },
                        "spotlight");
        const int scales[][3] = {{110, 90, 120}, {80, 60, 90}, {0, 100, 300}, {-50, 1000, 32767}};
        for (const auto& k : scales)
            expect_same(Buffer, [&] { scale_rgb(k[0], k[1], k[2]); }, [&] { scale_rgb_reference(k[0], k[1], k[2]); },
                        "scale_rgb");
    }
}

// Below AVX2 the fast one remembers colours it has seen: pictures of few colours (every
// pixel after the first of its colour comes from memory) and of many (slots taken over by
// other colours), with turns and scales of both signs; with AVX2 it works four pixels at
// once, and a size that is no multiple of four leaves some to the plain one.
TEST_F(FastTexture, HsvAdjustMatchesPlainLoop)
{
    static Pixel Buffer[max_texture_pixels];
    texture_destination = Buffer;
    const SimdLevel supported = simd_level_supported();
    const int settings[][3] = {{20, 30, 10}, {-64, -128, -40}, {127, 200, 127}, {0, 0, 0}, {300, -20, 500},
                               {-700, -300, -200}, {8, -16, 0}, {-6, 16, 48}};
    for (const SimdLevel level : {SimdLevel::portable, SimdLevel::avx2}) {
        if (level > supported)
            continue;
        simd_level = level;
        for (const Size size : {Size{256, 256}, Size{7, 5}})
            for (const auto& k : settings) {
                set_texture_size(size.width, size.height);
                expect_same(Buffer, [&] { hsv_adjust(k[0], k[1], k[2]); }, [&] { hsv_adjust_reference(k[0], k[1], k[2]); },
                            "hsv_adjust, many colours");
                Pixel palette[37];
                for (Pixel& p : palette)
                    p = Pixel(random());
                for (int i = 0; i < texture_pixels; ++i)
                    Buffer[i] = palette[uniform(0, 36)] ^ (Pixel(uniform(0, 255)) << 24);   // same colour, other fourth bytes
                std::memcpy(Start, Buffer, sizeof Start);
                hsv_adjust(k[0], k[1], k[2]);
                std::memcpy(Fast, Buffer, sizeof Fast);
                std::memcpy(Buffer, Start, sizeof Start);
                hsv_adjust_reference(k[0], k[1], k[2]);
                EXPECT_EQ(std::memcmp(Fast, Buffer, sizeof Fast), 0) << "hsv_adjust, few colours";
            }
        simd_level = supported;
    }
}

// The packed hsv_adjust repeats the plain one's double and float steps lane by lane;
// shown here on every colour there is, for each setting the texture scripts use.
TEST_F(FastTexture, PackedHsvAdjustMatchesOnEveryColour)
{
    if (simd_level_supported() < SimdLevel::avx2)
        GTEST_SKIP() << "no packed path on this processor or build";
    static Pixel Packed[max_texture_pixels], Plain[max_texture_pixels];
    const int settings[][3] = {{-25, 0, 0}, {-32, -32, 0}, {-32, -64, 0}, {-6, 16, 48}, {-8, 0, 128},
                               {0, -75, 0}, {0, 128, 64}, {16, -96, 0}, {8, -16, 0}};
    set_texture_size(256, 256);
    for (const auto& k : settings)
        for (std::uint32_t red = 0; red < 256; ++red) {
            for (std::uint32_t i = 0; i < 65536; ++i)
                Packed[i] = Plain[i] = red << 16 | i | (i * 37 & 0xFF) << 24;
            texture_destination = Packed;
            hsv_adjust(k[0], k[1], k[2]);
            texture_destination = Plain;
            hsv_adjust_reference(k[0], k[1], k[2]);
            for (int i = 0; i < 65536; ++i)
                if (Packed[i] != Plain[i])
                    FAIL() << "setting " << k[0] << ", " << k[1] << ", " << k[2] << ": colour " << std::hex
                           << (Plain[i] & 0xFFFFFF) << " packed " << Packed[i] << " plain " << Plain[i];
        }
}

} // namespace
} // namespace mirelo
