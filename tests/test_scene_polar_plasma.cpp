// Scene 13, the polar plasma, after the real precalculation, driven frame by frame
// through the test backend's music positions and clock: its glow image, its frames
// against a plain per-pixel reference worked out from the polar coordinates, and the
// schedule of the finale's glimpses.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "display/display.h"
#include "platform/test_backend.h"
#include "scenes/finale.h"
#include "scenes/polar_plasma.h"
#include "scenes/scenes.h"
#include "shell/shell.h"

using namespace mirelo;

namespace {

using std::numbers::pi;
constexpr int centre_x[8] = {-20, 340, 340, -20, 160, -20, 340, 160};
constexpr int centre_y[8] = {-20, -20, 220, 220, -20, 100, 100, 220};
constexpr int start_offsets[8] = {230, 430, 330, 540, 120, 300, 500, 100};
constexpr int offset_steps[8] = {-258, 257, -513, 257, -258, 513, -513, 258};

struct Frame {
    std::vector<Pixel> pixels;          // the WorkFrame as presented (blending is off)
    float scene_time, anim_time;
    std::int32_t counter;               // glimpse_counter at the present
};

std::uint32_t encode(int p) { return std::uint32_t(p >> 8) | std::uint32_t(p & 255) << 16; }

struct PolarPlasma : ::testing::Test {
    TestBackend* backend = nullptr;
    std::vector<Frame> frames;

    static void SetUpTestSuite()
    {
        test_backend_install();
        start_up();
        precalculate();
    }

    void SetUp() override
    {
        backend = &test_backend_install();
        reset_run_state();
        start_up();
        timer_enabled = 1;
        blend_enabled = 0;
        glimpse_counter = 36;
        backend->on_lock = [this](TestBackend&) {
            frames.push_back({std::vector<Pixel>(WorkFrame, WorkFrame + frame_pixels), SceneTime, anim_time,
                              glimpse_counter});
        };
    }

    void TearDown() override
    {
        music_free();
        reset_run_state();
    }

    // The music position of each frame (by presents so far); the last one repeats.
    void run_frames(std::vector<int> per_frame, std::uint32_t ms_per_frame = 0)
    {
        const int base = backend->presents;
        backend->position_of = [this, per_frame, base](long) {
            const std::size_t n = std::size_t(backend->presents - base);
            return encode(per_frame[n < per_frame.size() ? n : per_frame.size() - 1]);
        };
        run(ms_per_frame);
    }

    void run(std::uint32_t ms_per_frame)
    {
        frames.clear();
        backend->ms_per_present = ms_per_frame;
        start_music(nullptr, 0);
        scene_parameter = 50;
        polar_plasma_run();
    }

    // The frames at which glimpse_counter went down, and the animation times they drew.
    std::vector<int> glimpse_frames() const
    {
        std::vector<int> out;
        std::int32_t previous = 36;
        for (std::size_t f = 0; f < frames.size(); ++f) {
            if (frames[f].counter != previous)
                out.push_back(int(f));
            previous = frames[f].counter;
        }
        return out;
    }
};

// One plasma frame worked out pixel by pixel from the polar coordinates of each
// layer's centre, with the window at the frame's time and the layers' offsets after
// frame_index steps, blurred as the scene blurs it.
std::vector<Pixel> reference_frame(float scene_time, int frame_index)
{
    const int t = int(std::trunc(double(scene_time) * 0.7));
    const int ox = int(std::trunc(160 * std::sin(pi * t / 60) + 160));
    const int oy = int(std::trunc(100 * std::cos(pi * t / 45) + 100));
    std::vector<Pixel> out(frame_pixels);
    for (int y = 0; y < frame_height; ++y)
        for (int x = 0; x < frame_width; ++x) {
            int sum[4] = {};
            for (int k = 0; k < 8; ++k) {
                const int dx = x - centre_x[k], dy = y - centre_y[k];
                const int distance = int(std::trunc(std::sqrt(double(dx * dx + dy * dy)) * 2 / 3)) & 255;
                const int angle = int(std::trunc(std::atan2(double(dy), double(dx)) * 40.74366543152521)) & 255;
                const int offset = start_offsets[k] + frame_index * offset_steps[k];
                const Pixel texel = PolarPlasmaTexture[(distance + 256 * angle + offset) & 0xFFFF];
                for (int c = 0; c < 4; ++c)
                    sum[c] += ((texel >> (8 * c)) & 0xFF) >> 3;
            }
            const Pixel light = GlowImage[(oy + y) * glow_image_width + ox + x];
            Pixel p = 0;
            for (int c = 0; c < 4; ++c)
                p |= Pixel(std::min(255, int(sum[c] * ((light >> (8 * c)) & 0xFF)) >> 6)) << (8 * c);
            out[y * frame_width + x] = p;
        }
    blur_frame(2, out.data());
    return out;
}

// ---------------------------------------------------------------- the glow

TEST_F(PolarPlasma, GlowIsBlueGreenDoubledAndBrightestRightOfAndBelowTheMiddle)
{
    int brightest = -1, bx = 0, by = 0;
    for (int y = 0; y < glow_image_height; y += 2)
        for (int x = 0; x < glow_image_width; x += 2) {
            const Pixel p = GlowImage[y * glow_image_width + x];
            ASSERT_EQ(p & 0xFF0000, 0u) << x << ", " << y;   // no red anywhere
            ASSERT_EQ(GlowImage[y * glow_image_width + x + 1], p);
            ASSERT_EQ(GlowImage[(y + 1) * glow_image_width + x], p);
            ASSERT_EQ(GlowImage[(y + 1) * glow_image_width + x + 1], p);
            const int level = int(p & 0xFF) + int((p >> 8) & 0xFF);
            if (level > brightest) {
                brightest = level;
                bx = x;
                by = y;
            }
        }
    EXPECT_NEAR(bx, 348, 16);
    EXPECT_NEAR(by, 228, 16);
    EXPECT_GT(brightest, 300);
}

// ---------------------------------------------------------------- plasma frames

TEST_F(PolarPlasma, FramesMatchThePolarReferenceAndCarryNoRed)
{
    // 960 ms a frame: the second frame stands at t = 30, the window's far right edge
    // (ox 320, its last column GlowImage's 639). The third frame is a glimpse.
    run_frames({4900, 4900, 5200}, 960);
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(int(std::trunc(double(frames[1].scene_time) * 0.7)), 30);
    for (int f = 0; f < 2; ++f) {
        const std::vector<Pixel> expected = reference_frame(frames[f].scene_time, f);
        int red = 0;
        for (int i = 0; i < frame_pixels; ++i) {
            ASSERT_EQ(frames[f].pixels[i], expected[i]) << "frame " << f << " pixel " << i;
            red += (frames[f].pixels[i] & 0xFF0000) != 0;
        }
        EXPECT_EQ(red, 0) << "frame " << f;
    }
    // At t = 0 the window stands at (160, 200): the glow's brightest part near (188, 28).
    int brightest = -1, bx = 0, by = 0;
    for (int y = 0; y < frame_height; ++y)
        for (int x = 0; x < frame_width; ++x) {
            const Pixel p = GlowImage[(200 + y) * glow_image_width + 160 + x];
            if (int(p & 0xFF) + int((p >> 8) & 0xFF) > brightest) {
                brightest = int(p & 0xFF) + int((p >> 8) & 0xFF);
                bx = x;
                by = y;
            }
        }
    EXPECT_NEAR(bx, 188, 16);
    EXPECT_NEAR(by, 28, 16);
}

TEST_F(PolarPlasma, QuitAtTheStartDrawsNothing)
{
    quit_requested = 1;
    const int before = backend->presents;
    run_frames({4600});
    EXPECT_EQ(backend->presents, before);
    EXPECT_EQ(glimpse_counter, 36);
}

// ---------------------------------------------------------------- glimpses

TEST_F(PolarPlasma, GlimpsesFireOnceEachAsTheirRowsPass)
{
    struct Case {
        const char* name;
        std::vector<int> positions;
        std::vector<int> glimpses;          // frame indices
        int frame_count;
    };
    std::vector<int> every_row = {4950};
    for (int p = 4960; p <= 4991; ++p)
        every_row.push_back(p);
    every_row.push_back(5120);
    std::vector<int> jump(16, 4990);
    jump[0] = 4950;
    jump.push_back(5120);
    const Case cases[] = {
        // rows 97, 101, 105, 107, 111, 115, 119, 123, 125, 126, 127, then order 20
        {"every row seen", every_row, {2, 6, 10, 12, 16, 20, 24, 28, 30, 31, 32, 33}, 34},
        // ten thresholds passed at once fire in ten frames; 4990 itself needs a later row
        {"a jump to row 126", jump, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 16}, 17},
    };
    for (const Case& c : cases) {
        glimpse_counter = 36;
        run_frames(c.positions);
        EXPECT_EQ(int(frames.size()), c.frame_count) << c.name;
        EXPECT_EQ(glimpse_frames(), c.glimpses) << c.name;
        for (std::size_t n = 0; n < c.glimpses.size() && std::size_t(c.glimpses[n]) < frames.size(); ++n)
            EXPECT_EQ(frames[std::size_t(c.glimpses[n])].anim_time, float(3 * int(n + 1) - 7)) << c.name;
        EXPECT_EQ(glimpse_counter, 36 - 3 * int(c.glimpses.size())) << c.name;
    }
}

TEST_F(PolarPlasma, TwelfthGlimpseBeforeTheEndLeavesOnlyGlimpses)
{
    // Eleven glimpse frames at row 127 (three reads each: the scene's two and the
    // finale's one), then a frame whose second reading alone is past order 19: the
    // twelfth fires there, the scene goes on, and the next frame is a thirteenth.
    backend->position_of = [](long read) { return encode(read < 34 ? 4991 : 5120); };
    run(0);
    ASSERT_EQ(frames.size(), 13u);
    EXPECT_EQ(glimpse_frames().size(), 13u);
    EXPECT_EQ(frames.back().anim_time, 32.0f);
    EXPECT_EQ(glimpse_counter, -3);
}

} // namespace
