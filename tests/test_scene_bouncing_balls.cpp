// Scene 10, the bouncing balls, after the real precalculation: the simulated track,
// then the run driven frame by frame through the test backend's music positions and
// clock. The scene keeps its mesh to itself, so the tests look at the track, at what
// each frame leaves in the shared tables (the view, ProjectedVertices, VertexColours,
// the fade) and at the pictures.
//
// The camera cuts' counter lasts for the whole process, as in the program: only
// CutsFlashOnceEachAndNeverAgain plays positions between the first cut and order 12.
#include <gtest/gtest.h>

#include <numbers>

#include "scene_test.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>
#include <vector>

#include "display/display.h"
#include "engine3d/engine3d.h"
#include "scenes/bouncing_balls.h"
#include "scenes/scenes.h"
#include "shell/shell.h"

using namespace mirelo;

namespace {

using std::numbers::pi;
constexpr int first_light_vertex = 1071;

struct Frame {
    std::vector<Pixel> pixels;          // the WorkFrame as shown: the fade is added, blending is off
    std::vector<std::int32_t> depth;
    FloatVector position, target;
    float angle_x, angle_y;
    MeshVertex lights[3];               // the projected light vertices
    Pixel fade;
    float scene_time;
};

struct BouncingBalls : SceneTest<Frame> {

    Frame capture() override
    {
        Frame f{std::vector<Pixel>(WorkFrame, WorkFrame + frame_pixels),
                std::vector<std::int32_t>(ZBuffer, ZBuffer + frame_pixels),
                view_position, view_target, view_angle_x, view_angle_y, {}, fade_colour, SceneTime};
        for (int b = 0; b < 3; ++b)
            f.lights[b] = ProjectedVertices[first_light_vertex + b];
        return f;
    }

    void run(std::vector<int> script, std::uint32_t ms_per_frame)
    {
        play(bouncing_balls_run, std::move(script), ms_per_frame, 80);
    }
};

double distance(const BallCentre& a, const BallCentre& b)
{
    const double dx = a.x - b.x, dh = a.height - b.height, dy = a.y - b.y;
    return std::sqrt(dx * dx + dh * dh + dy * dy);
}

// The step the frame's balls come from: 2.5 steps a time unit in order 11, 4.4 after.
int expected_step(const Frame& f, int position)
{
    const int s = int(double(f.scene_time) * (position < 3072 ? 2.5 : 4.4));
    return std::min(s, ball_track_steps - 1);
}

// ---------------------------------------------------------------- the track

TEST_F(BouncingBalls, TrackStaysInTheRoomAndBallsBounceApart)
{
    // Step 0 is the start state moved once: x, y and phase plus their speeds.
    struct { float x, y, phase; } const moved[3] = {{303, 302.375f, 142.75f}, {-297.5f, 296.5f, 452},
                                                    {303.75f, -297.875f, 613}};
    for (int b = 0; b < 3; ++b) {
        const BallCentre& c = BallTrack[0][b];
        EXPECT_EQ(c.x, int(moved[b].x)) << b;
        EXPECT_EQ(c.y, int(moved[b].y)) << b;
        EXPECT_EQ(c.height, 650 - std::abs(int(700 * std::sin(pi * moved[b].phase / 900)))) << b;
    }
    // The walls turn a ball back once it is past 650 (speeds are at most 3.75), and
    // the hop stays between its top (650 - 700) and the floor.
    for (int s = 0; s < ball_track_steps; ++s)
        for (int b = 0; b < 3; ++b) {
            const BallCentre& c = BallTrack[s][b];
            ASSERT_TRUE(std::abs(c.x) <= 654 && std::abs(c.y) <= 654) << "step " << s << " ball " << b;
            ASSERT_TRUE(c.height >= -50 && c.height <= 650) << "step " << s << " ball " << b;
        }
    // Every pair meets (closer than 390) and is sent apart along the axis they are
    // most apart on. That does not always stop them closing on another axis, so
    // shells of radius 177 may cut into each other a little; balls that passed
    // through each other would come near 0.
    const int pairs[3][2] = {{0, 1}, {0, 2}, {1, 2}};
    for (const auto& pair : pairs) {
        double nearest = 1e9;
        for (int s = 0; s < ball_track_steps; ++s)
            nearest = std::min(nearest, distance(BallTrack[s][pair[0]], BallTrack[s][pair[1]]));
        EXPECT_LT(nearest, 390) << pair[0] << pair[1];
        EXPECT_GT(nearest, 250) << pair[0] << pair[1];
    }
}

// ---------------------------------------------------------------- the camera

TEST_F(BouncingBalls, CutsFlashOnceEachAndNeverAgain)
{
    // 100 ms a frame: a flash (144 added) fades to (4, 4, 24) in one frame and to black in two.
    constexpr Pixel flash = 0x909090, fading = 0x040418;
    struct Step { int position; float x, z; Pixel fade; } const first_run[] = {
        {2816, 400, 400, flash},        // the opening flash, from the fixed corner
        {2900, 400, 400, fading},
        {2911, 400, 400, 0},            // at a cut's position: not yet past it
        {2912, 400, 0, flash},          // cut 0
        {2913, 400, 0, fading},
        {2930, 0, -400, flash},         // cuts 1 to 3 in one frame: one flash, the last one's place
        {2931, 0, -400, fading},        // the counter caught up: no flash for cuts 2 and 3
        {2932, 0, -400, 0},
        {2938, 0, 400, flash},          // cuts 4 and 5
        {3071, 0, 400, fading},
        {3072, 0, 0, fading},           // circling: the fade is left as it was
        {3200, 0, 0, fading},
        {3424, 0, 0, fading},           // past the end: drawn, shown, and the run ends
    };
    std::vector<int> script;
    for (const Step& s : first_run)
        script.push_back(s.position);
    script.push_back(3424);
    run(script, 100);
    ASSERT_EQ(frames.size(), std::size(first_run));
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const Frame& f = frames[i];
        const Step& s = first_run[i];
        EXPECT_EQ(f.fade, s.fade) << "frame " << i;
        if (s.position < 3072) {
            EXPECT_NEAR(f.position.x, s.x, 1e-3) << "frame " << i;
            EXPECT_EQ(f.position.y, 400.0f) << "frame " << i;
            EXPECT_NEAR(f.position.z, s.z, 1e-3) << "frame " << i;
        } else {
            // Radius 360 at height 380, a full turn every 215 time units.
            const double a = pi * double(float(double(f.scene_time) * 0.8)) / 86;
            EXPECT_NEAR(f.position.x, 360 * std::cos(a), 1e-3) << "frame " << i;
            EXPECT_EQ(f.position.y, 380.0f) << "frame " << i;
            EXPECT_NEAR(f.position.z, 360 * std::sin(a), 1e-3) << "frame " << i;
        }
    }

    // A second run of the scene flashes only at its start: every cut has fired.
    run({2816, 2912, 2913, 2940, 3424}, 100);
    ASSERT_EQ(frames.size(), 5u);
    const Pixel second_run[] = {flash, fading, 0, 0, 0};
    for (std::size_t i = 0; i < frames.size(); ++i)
        EXPECT_EQ(frames[i].fade, second_run[i]) << "frame " << i;
    EXPECT_NEAR(frames[1].position.z, 0, 1e-3);             // the cuts still move the camera
    EXPECT_NEAR(frames[3].position.z, 400, 1e-3);
}

TEST_F(BouncingBalls, CameraAimsAtTheBallsOfTheFramesStepAndHoldsTheLast)
{
    // (ms a frame, script); each frame is checked against the track step its time
    // gives. 1000 s a frame runs far past the track's 8000 steps.
    const std::pair<std::uint32_t, std::vector<int>> cases[] = {
        {1000, {2816, 2816, 2900, 3072, 3300, 3424}},
        {1000000, {2816, 2900, 3300, 3424}},
    };
    for (const auto& [ms, script] : cases) {
        run(script, ms);
        ASSERT_EQ(frames.size(), script.size());
        for (std::size_t i = 0; i < frames.size(); ++i) {
            const Frame& f = frames[i];
            const BallCentre* balls = BallTrack[expected_step(f, script[i])];
            EXPECT_EQ(f.target.x, float(-(balls[0].x + balls[1].x + balls[2].x) / 3)) << ms << " frame " << i;
            EXPECT_EQ(f.target.y, float(-(balls[0].height + balls[1].height + balls[2].height) / 3))
                << ms << " frame " << i;
            EXPECT_EQ(f.target.z, float(-(balls[0].y + balls[1].y + balls[2].y) / 3)) << ms << " frame " << i;
            // The lights sit at the ball centres, seen through the same camera.
            view_position = f.position;
            view_target = f.target;
            aim_view();
            view_angle_z = 0.0f;
            MeshVertex centres[3], projected[3];
            for (int b = 0; b < 3; ++b)
                centres[b] = {balls[b].x, balls[b].height, balls[b].y};
            transform_vertices(centres, projected, 3, 1, 7, 0, 0, 0);
            for (int b = 0; b < 3; ++b) {
                EXPECT_EQ(f.lights[b].x, projected[b].x) << ms << " frame " << i << " ball " << b;
                EXPECT_EQ(f.lights[b].y, projected[b].y) << ms << " frame " << i << " ball " << b;
                EXPECT_EQ(f.lights[b].z, projected[b].z) << ms << " frame " << i << " ball " << b;
            }
        }
    }
    // The replay jumps ahead where it speeds up; the long frames hold the last step.
    EXPECT_EQ(expected_step(frames[1], 2900), ball_track_steps - 1);
}

// ---------------------------------------------------------------- light

TEST_F(BouncingBalls, EachBallLightsTheWallsInItsColourFallingOffWithDistance)
{
    run({2816, 3424}, 0);               // SceneTime 0: the balls of step 0
    ASSERT_EQ(frames.size(), 2u);
    MeshVertex room[294];
    TexCoord unused[294];
    build_cube_grid_vertices(room, unused);
    for (int b = 0; b < 3; ++b) {        // ball 0 the blue byte, 1 the green, 2 the red
        std::vector<std::pair<double, int>> by_distance;
        for (int v = 0; v < 294; ++v)
            by_distance.push_back({distance({room[v].x, room[v].y, room[v].z}, BallTrack[0][b]),
                                   VertexColours[v * 3 + b]});
        std::sort(by_distance.begin(), by_distance.end());
        EXPECT_EQ(by_distance.front().second, 72) << b;      // full light, 2/7 of 255
        for (std::size_t i = 1; i < by_distance.size(); ++i)
            ASSERT_LE(by_distance[i].second, by_distance[i - 1].second) << "ball " << b << " rank " << i;
        for (const auto& [d, light] : by_distance)
            ASSERT_TRUE(d < 1020 || light == 0) << "ball " << b << " at " << d;   // 510 / (d / 800) - 400 <= 0
        EXPECT_EQ(by_distance.back().second, 0) << b;
    }
}

TEST_F(BouncingBalls, GlowsShowTheirOwnColourWhereNoShellCoversTheCentre)
{
    // Over the whole circling order, every light centre on screen that no shell hides
    // (the depth there lies behind the centre) is lit full in its ball's byte by its
    // sprite: through an opening, or beside the ball when its centre is off the shell.
    std::vector<int> script;
    for (int p = 3072; p <= 3424; p += 4)
        script.push_back(p);
    run(script, 50);
    int seen[3] = {0, 0, 0}, hidden[3] = {0, 0, 0};
    for (const Frame& f : frames)
        for (int b = 0; b < 3; ++b) {
            const MeshVertex& c = f.lights[b];
            if (c.x < 0 || c.x >= frame_width || c.y < 0 || c.y >= frame_height || c.z >= 0)
                continue;
            const int i = c.y * frame_width + c.x;
            if (f.depth[i] > c.z * 65536) {
                ++hidden[b];
                continue;
            }
            ++seen[b];
            EXPECT_EQ((f.pixels[i] >> (8 * b)) & 255, 255u) << "ball " << b << " at " << c.x << ", " << c.y;
        }
    for (int b = 0; b < 3; ++b) {
        EXPECT_GT(seen[b], 0) << b;
        EXPECT_GT(hidden[b], 0) << b;   // and the shells do hide them at times
    }
}

// ---------------------------------------------------------------- ends

TEST_F(BouncingBalls, EndsAfterItsLastFrameOrAtOnce)
{
    struct Case { const char* name; int position, quit; std::uint8_t suppressed; int presents, drawn; } const cases[] = {
        {"past its end", 3424, 0, 0, 1, 1},          // one frame drawn and shown
        {"nothing playing", 65535, 0, 0, 1, 1},
        {"presentation suppressed", 2816, 0, 1, 0, 1},   // one frame drawn, not shown
        {"after a quit", 2816, 1, 0, 0, 0},
    };
    for (const Case& c : cases) {
        quit_requested = c.quit;
        presentation_suppressed = c.suppressed;
        clear_frame(0);
        const int before = backend->presents;
        run({c.position}, 20);
        EXPECT_EQ(backend->presents - before, c.presents) << c.name;
        EXPECT_EQ(std::any_of(WorkFrame, WorkFrame + frame_pixels, [](Pixel p) { return p != 0; }), c.drawn != 0)
            << c.name;
    }
}

} // namespace
