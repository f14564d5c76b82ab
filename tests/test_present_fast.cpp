// The picture writers on every path the processor allows, against the plain rule:
// pixel (x, y) becomes screen pixels (80 + 2x, 100 + 2y) and (81 + 2x, 100 + 2y), three
// or four bytes each, and no other screen byte changes.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "common/simd.h"
#include "display/display.h"
#include "platform/test_backend.h"
#include "shell/shell.h"

using namespace mirelo;

namespace {

TEST(PictureWriters, EveryPathWritesThePlainLineDoubledPicture)
{
    std::mt19937 random(5);
    const SimdLevel supported = simd_level_supported();
    for (const SimdLevel level : {SimdLevel::portable, SimdLevel::sse2, SimdLevel::ssse3, SimdLevel::avx2}) {
        if (level > supported)
            continue;
        for (const int bits : {24, 32}) {
            TestBackend& backend = test_backend_install();
            backend.display_set_mode(bits);
            screen_bpp = std::uint8_t(bits);
            presentation_suppressed = 0;
            halftone_enabled = 0;
            build_presenter_tables();
            for (Pixel& p : WorkFrame)
                p = Pixel(random());   // the fourth byte too: it must reach 32-bit screens only
            std::vector<std::uint8_t> expected(sizeof backend.screen);
            for (std::size_t i = 0; i < expected.size(); ++i)
                expected[i] = backend.screen[i] = std::uint8_t(random());   // stray writes show
            const int bytes = bits / 8;
            for (int y = 0; y < frame_height; ++y)
                for (int x = 0; x < 2 * frame_width; ++x)
                    for (int k = 0; k < bytes; ++k)
                        expected[std::size_t(100 + 2 * y) * std::size_t(backend.pitch) + std::size_t(80 + x) * bytes + k] =
                            std::uint8_t(WorkFrame[y * frame_width + x / 2] >> (8 * k));
            simd_level = level;
            present_frame(0, 0);
            simd_level = supported;
            std::size_t first_wrong = expected.size();
            for (std::size_t i = 0; i < expected.size() && first_wrong == expected.size(); ++i)
                if (backend.screen[i] != expected[i])
                    first_wrong = i;
            EXPECT_EQ(first_wrong, expected.size()) << "level " << int(level) << ", " << bits << " bits: byte "
                                                    << first_wrong % backend.pitch << " of line "
                                                    << first_wrong / backend.pitch;
        }
    }
}

} // namespace
