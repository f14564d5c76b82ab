// Scene 14, the finale, after the real precalculation, driven frame by frame through
// the test backend's music positions and clock. The scene keeps its mesh to itself,
// so the tests look at what it leaves in the shared tables (ProjectedVertices,
// VertexColours, the view, the frame and its depth) and at the frames it presents.
#include <gtest/gtest.h>

#include <numbers>

#include "scene_test.h"

#include <cmath>
#include <vector>

#include "display/display.h"
#include "engine3d/engine3d.h"
#include "scenes/finale.h"
#include "scenes/scenes.h"
#include "shell/shell.h"

using namespace mirelo;

namespace {

using std::numbers::pi;
constexpr int figure_first = 910, figure_last = 1701;
constexpr int upper_funnel_top = 808;       // group 4, ring 0, point 0: (4000, -4500 U, 0)

struct Frame {
    Pixel fade;
    float scene_time, angle_y, angle_z;
    FloatVector position;
    std::uint8_t shade_first, shade_last;   // the figure's first and last vertex
    int position_read;
};

struct Finale : SceneTest<Frame> {
    Frame capture() override { return {fade_colour, SceneTime, view_angle_y, view_angle_z, view_position,
                              VertexColours[figure_first * 3], VertexColours[figure_last * 3],
                              positions[std::min(frames.size(), positions.size() - 1)]}; }

    void run(std::vector<int> script, std::uint32_t ms_per_frame = 0)
    {
        play(finale_run, std::move(script), ms_per_frame, 50);
    }
};

// Where the scene's last view puts a world point.
MeshVertex project(MeshVertex world)
{
    MeshVertex out;
    transform_vertices(&world, &out, 1, 1, 8, 0, 0, 0);
    return out;
}

// ---------------------------------------------------------------- the whole scene

TEST_F(Finale, FigureFadesInFunnelsStretchFigureRisesThenAllFreezesIntoWhite)
{
    std::vector<int> script = {5120, 5471, 5472, 5503, 5504, 5632, 5983, 5984, 6007, 6008};
    const std::size_t frozen_from = script.size();
    for (int i = 0; i < 200; ++i)
        script.push_back(6144 + i * 125 / 200);     // order 24, rows 0 .. 124
    script.push_back(6269);
    script.push_back(6270);                         // past the end: the last frame
    run(script, 20);
    ASSERT_EQ(frames.size(), script.size());

    // The figure's shade, one for all its vertices: unseen up to 5472, 5 darker
    // (more of the figure) per position after it, fully there from order 22.
    struct { std::size_t frame; int shade; } const shades[] = {{0, 255}, {1, 255}, {2, 255}, {3, 100}, {4, 95},
                                                              {5, 0}, {9, 0}};
    for (const auto& s : shades) {
        EXPECT_EQ(frames[s.frame].shade_first, s.shade) << "frame " << s.frame;
        EXPECT_EQ(frames[s.frame].shade_last, s.shade) << "frame " << s.frame;
    }

    // The white fade starts with order 24 (no row of order 23 passes 6023) and is
    // white 96 units of SceneTime later.
    for (std::size_t f = 0; f < frozen_from; ++f)
        EXPECT_EQ(frames[f].fade, 0u) << "frame " << f;
    const float fade_start = frames[frozen_from].scene_time;
    for (std::size_t f = frozen_from; f < frames.size(); ++f) {
        const int step = int(double(frames[f].scene_time) - double(fade_start)) / 3;
        const Pixel grey = Pixel(std::min(255, 8 * step));
        ASSERT_EQ(frames[f].fade, grey * 0x010101u) << "frame " << f;
    }
    EXPECT_EQ(frames.back().fade, 0xFFFFFFu);

    // From order 24 the camera's path stops, while the lift still raises it.
    const Frame& first_frozen = frames[frozen_from];
    bool rising = false;
    for (std::size_t f = frozen_from; f < frames.size(); ++f) {
        EXPECT_EQ(frames[f].angle_z, first_frozen.angle_z) << "frame " << f;
        EXPECT_EQ(frames[f].position.x, first_frozen.position.x) << "frame " << f;
        EXPECT_EQ(frames[f].position.z, first_frozen.position.z) << "frame " << f;
        rising |= frames[f].position.y > first_frozen.position.y;
    }
    EXPECT_TRUE(rising);
    // The last frame before order 24 set the held time; the one before it moved.
    EXPECT_EQ(frames[frozen_from - 1].angle_z, first_frozen.angle_z);
    EXPECT_NE(frames[frozen_from - 2].angle_z, first_frozen.angle_z);

    // Long past both starts the funnels stand at 4 times their height and the figure
    // 15000 up; with the body time 0 its first vertex is the sole's first point,
    // straight: (18, 138, 0) placed at (270, -250, 450), turned by -6 about y.
    const MeshVertex funnel = project({4000, -18000, 0});
    EXPECT_EQ(ProjectedVertices[upper_funnel_top].x, funnel.x);
    EXPECT_EQ(ProjectedVertices[upper_funnel_top].y, funnel.y);
    EXPECT_EQ(ProjectedVertices[upper_funnel_top].z, funnel.z);
    rotate_point(270, -250, 450, 0.0f, -6.0f, 0.0f);
    const MeshVertex sole = project({rotated_point.x, rotated_point.y - 15000, rotated_point.z});
    EXPECT_EQ(ProjectedVertices[figure_first].x, sole.x);
    EXPECT_EQ(ProjectedVertices[figure_first].y, sole.y);
    EXPECT_EQ(ProjectedVertices[figure_first].z, sole.z);
}

TEST_F(Finale, EndsOnWrapPastTheEndOrQuit)
{
    struct Case { const char* name; std::vector<int> script; int quit, presents; } const cases[] = {
        {"after a quit", {5120}, 1, 0},
        {"module wrapped to order 0", {5200, 5300, 255}, 0, 3},
        {"first position of order 1 still plays", {256, 6270}, 0, 2},
        {"row 125 of order 24 is the last one", {6269, 6269, 6270}, 0, 3},
        {"nothing playing", {65535}, 0, 1},
    };
    for (const Case& c : cases) {
        quit_requested = c.quit;
        run(c.script);
        EXPECT_EQ(int(frames.size()), c.presents) << c.name;
    }
}

// ---------------------------------------------------------------- glimpses

TEST_F(Finale, GlimpseDrawsOneFrameForThePlasmaToShow)
{
    fade_colour = 0x123456;
    fade_ramp_state = 1;
    backend->ticks_ms = 90000;
    const int before = backend->presents;
    const std::int32_t saved_counter = glimpse_counter;
    glimpse_counter = 36;
    presentation_suppressed = 1;
    run({4960, 4964});
    presentation_suppressed = 0;
    glimpse_counter = saved_counter;

    EXPECT_EQ(backend->presents, before);
    EXPECT_EQ(anim_time, -4.0f);
    EXPECT_NEAR(SceneTime, 0.0f, 0.01f);        // the caller's clock starts again
    EXPECT_EQ(fade_colour, 0u);
    EXPECT_EQ(fade_ramp_state, -1);
    EXPECT_EQ(VertexColours[figure_first * 3], 255);   // the figure is not there yet
    int lit = 0;
    for (Pixel p : WorkFrame)
        lit += (p & 0xFFFFFF) != 0;
    EXPECT_GT(lit, frame_pixels / 2);

    // The floor's centre disc is opaque: at its pixels the depth is the disc's or
    // nearer. The outer floor only adds light and never stores its own depth: where
    // nothing nearer covers it, what lies behind it (or nothing) is stored.
    const std::int32_t slack = 300 * 65536;
    int disc_seen = 0, behind_outer = 0;
    for (int n = 0; n < 16; ++n) {
        const double a = (n + 0.5) * pi / 8;
        for (int radius : {1300, 1700, 5000}) {
            const MeshVertex p = project({std::int32_t(radius * std::cos(a)), 0, std::int32_t(radius * std::sin(a))});
            if (p.x < 0 || p.x >= frame_width || p.y < 0 || p.y >= frame_height)
                continue;
            const std::int32_t stored = ZBuffer[p.y * frame_width + p.x];
            const std::int32_t floor_depth = p.z * 65536;
            if (radius < 2000) {
                ++disc_seen;
                EXPECT_GE(stored, floor_depth - slack) << "disc point " << n << " radius " << radius;
            } else {
                EXPECT_FALSE(stored > floor_depth - slack && stored < floor_depth + slack) << "outer floor point " << n;
                behind_outer += stored <= floor_depth - slack;
            }
        }
    }
    EXPECT_GT(disc_seen, 8);
    EXPECT_GT(behind_outer, 2);
}

} // namespace
