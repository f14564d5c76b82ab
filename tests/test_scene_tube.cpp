// Scene 12, the twisting tube, after the real precalculation, driven frame by frame
// through the test backend's music positions and clock. The scene keeps its mesh to
// itself, so the tests look at what it leaves in ProjectedVertices and at the frames
// and fade colours it presents.
#include <gtest/gtest.h>

#include <numbers>

#include "scene_test.h"

#include <cmath>
#include <vector>

#include "display/display.h"
#include "engine3d/engine3d.h"
#include "scenes/scenes.h"
#include "scenes/tube.h"
#include "shell/shell.h"

using namespace mirelo;

namespace {

using std::numbers::pi;

struct Frame {
    std::vector<Pixel> pixels;          // the WorkFrame as presented, after the fade (blending is off)
    Pixel fade;
};

struct Tube : SceneTest<Frame> {
    Frame capture() override { return {std::vector<Pixel>(WorkFrame, WorkFrame + frame_pixels), fade_colour}; }

    void TearDown() override
    {
        SceneTest::TearDown();
        fade_colour = 0;
    }

    void run(std::vector<int> script, std::uint32_t ms_per_frame = 0)
    {
        play(tube_run, std::move(script), ms_per_frame, 50);
    }
};

bool all_black(const Frame& frame)
{
    for (Pixel p : frame.pixels)
        if (p & 0xFFFFFF)
            return false;
    return true;
}

TEST_F(Tube, ScriptsAreTheirWords)
{
    // The scripts as word lists; the data file spells them with named operations.
    const std::vector<std::int16_t> tube = {
        4001, 2, 96, 384, 32, 64, 128, 32, 1, 12, 11, 2, 64, 128, 32, 255, 128, 32, 1, 14, 128, 4, 32, 32, 15,
        16, 64, 32, 96, 12, 15, 32, 128, 32, 192, 3, 1, 13, 6, 16, -6, 16, 48, 3, 3, 4, 20, 20, 0};
    const std::vector<std::int16_t> sky = {
        2077, 2, 96, 384, 32, 64, 128, 32, 1, 12, 11, 2, 64, 128, 32, 255, 128, 32, 1, 14, 128, 1, 150, 50, 128,
        0, 4, 32, 32, 15, 16, 64, 32, 96, 12, 15, 32, 128, 32, 192, 3, 1, 13, 6, 16, -6, 16, 48, 12, 4, 64, 64,
        15, 16, 128, 96, 128, 13, 1, 3, 5, 4, 16, 16, 0};
    EXPECT_EQ(std::vector<std::int16_t>(TubeTextureScript.begin(), TubeTextureScript.end()), tube);
    EXPECT_EQ(std::vector<std::int16_t>(TubeSkyTextureScript.begin(), TubeSkyTextureScript.end()), sky);
    // Two of the glow's three passes have their blue taken off and their green
    // reduced: a warm glow.
    double red = 0, green = 0, blue = 0;
    for (Pixel p : TubeGlowTexture) {
        red += (p >> 16) & 0xFF;
        green += (p >> 8) & 0xFF;
        blue += p & 0xFF;
    }
    EXPECT_GT(blue, 0);
    EXPECT_GT(green, blue);
    EXPECT_GT(red, green);
}

TEST_F(Tube, LateStartsAndQuits)
{
    struct Case { const char* name; int position, quit, presents; } const cases[] = {
        {"past its end", 4472, 0, 1},   // one frame drawn and shown
        {"nothing playing", 65535, 0, 1},
        {"after a quit", 4200, 1, 0},
    };
    for (const Case& c : cases) {
        quit_requested = c.quit;
        clear_frame(0x123456);
        const int before = backend->presents;
        run({c.position});
        EXPECT_EQ(backend->presents - before, c.presents) << c.name;
        EXPECT_EQ(WorkFrame[0] != 0x123456, c.quit == 0) << c.name;
    }
}

// The tube's vertex (row i, column j) at anim_time 0, before the camera: no twist
// about y, tilted about z by (i - 16) / 2.
MeshVertex rest_vertex(int i, int j, int radius)
{
    const double phi = j * pi * 0.125;
    rotate_point(std::int32_t(std::trunc(radius * std::cos(phi) + 50)), 26 * (16 - i),
                 std::int32_t(std::trunc(radius * std::sin(phi))), 0.0f, 0.0f, (i - 16) * 0.5f);
    return rotated_point;
}

TEST_F(Tube, FirstFrameIsTheUntwistedTubeWithClosedEnds)
{
    run({4096, 4472});                  // SceneTime stays 0
    ASSERT_EQ(frames.size(), 2u);
    const std::vector<MeshVertex> projected(ProjectedVertices, ProjectedVertices + 561);
    // The camera at (0, 0, 6500) looking at the origin, not rolled.
    view_position = {0.0f, 0.0f, 6500.0f};
    view_target = {0.0f, 0.0f, 0.0f};
    aim_view();
    view_angle_z = 0.0f;
    // Radius trunc(25 sin(pi i / 8) + 50), plus 36 where row and column are both odd.
    struct { int row, column, radius; } const cases[] = {
        {4, 0, 75}, {4, 1, 75}, {12, 3, 25}, {12, 8, 25}, {5, 1, 109}, {5, 2, 73}, {8, 5, 50}, {31, 15, 76},
        {0, 0, 0}, {0, 9, 0}, {32, 0, 0}, {32, 13, 0},
    };
    for (const auto& c : cases) {
        MeshVertex want = rest_vertex(c.row, c.column, c.radius), got = projected[17 * c.row + c.column];
        transform_vertices(&want, &want, 1, 40, 8, 0, 0, 0);
        EXPECT_TRUE(got.x == want.x && got.y == want.y && got.z == want.z)
            << "row " << c.row << " column " << c.column << ": (" << got.x << ", " << got.y << ", " << got.z
            << ") not (" << want.x << ", " << want.y << ", " << want.z << ")";
    }
    // The end rows are single points, (50, +-416, 0) before the tilt.
    for (int j = 1; j < 17; ++j) {
        EXPECT_TRUE(projected[j].x == projected[0].x && projected[j].y == projected[0].y) << j;
        EXPECT_TRUE(projected[544 + j].x == projected[544].x && projected[544 + j].y == projected[544].y) << j;
    }
}

TEST_F(Tube, FadesToBlackFromRow96OfOrder17)
{
    fade_colour = 0x123456;             // what an earlier scene left
    // 220 ms a frame: 9.9 SceneTime units, 3.3 fade steps of 17 grey levels.
    run({4096, 4447, 4448, 4448, 4448, 4448, 4448, 4450, 4471, 4472}, 220);
    ASSERT_EQ(frames.size(), 10u);
    const Pixel fades[10] = {0, 0, 0, 0x333333, 0x666666, 0x999999, 0xDDDDDD, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF};
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(frames[i].fade, fades[i]) << "frame " << i;
        EXPECT_EQ(all_black(frames[i]), i >= 7) << "frame " << i;
    }
}

} // namespace
