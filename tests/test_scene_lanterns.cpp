// Scene 7, the lanterns around the wobbling sphere, after the real precalculation,
// driven frame by frame through the test backend's music positions and clock. The
// scene keeps its mesh to itself, so the tests look at what it leaves in the shared
// tables (ProjectedVertices, the view) and at the frames it presents.
#include <gtest/gtest.h>

#include <numbers>

#include "scene_test.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "display/display.h"
#include "engine3d/engine3d.h"
#include "scenes/end_pictures.h"
#include "scenes/scenes.h"
#include "shell/shell.h"

using namespace mirelo;

namespace {

using std::numbers::pi;
constexpr int sphere_first = 1485, sphere_count = 259, light_first = 1744;

struct Frame {
    std::vector<Pixel> pixels;          // the WorkFrame as presented (blending is off)
    std::vector<std::int32_t> depth;
    FloatVector target;
    float scene_time;
};

std::vector<int> repeated(int position, int count, int last)
{
    std::vector<int> script(std::size_t(count), position);
    script.push_back(last);
    return script;
}

struct Lanterns : SceneTest<Frame> {
    Frame capture() override { return {std::vector<Pixel>(WorkFrame, WorkFrame + frame_pixels),
                              std::vector<std::int32_t>(ZBuffer, ZBuffer + frame_pixels), view_target, SceneTime}; }

    static inline bool scene_has_run = false;

    void run(std::vector<int> script, std::uint32_t ms_per_frame = 0)
    {
        scene_has_run = true;
        play(lanterns_run, std::move(script), ms_per_frame, 50);
    }

    // The aim's first descent, once per process: later runs start with it sunk.
    void sink_aim()
    {
        run(repeated(300, 250, 896));
    }
};

Pixel subtract_grey(Pixel p, int g)
{
    Pixel r = 0;
    for (int shift = 0; shift < 32; shift += 8)
        r |= Pixel(std::max(int((p >> shift) & 255) - g, 0)) << shift;
    return r;
}

// Inside one of the four lights' sprite squares of the last frame projected (additive,
// they leave no depth behind).
bool under_a_light(int i)
{
    const int x = i % frame_width, y = i / frame_width;
    for (int s = 0; s < 4; ++s) {
        const MeshVertex& light = ProjectedVertices[light_first + s];
        if (light.z >= 0)
            continue;
        const int half = int(950u * 8000u / std::uint32_t(8000 - 49 * light.z)) / 2 + 1;
        if (std::abs(x - light.x) <= half && std::abs(y - light.y) <= half)
            return true;
    }
    return false;
}

bool inside_title(int i)
{
    const int x = i % frame_width, y = i / frame_width;
    return x >= title_left && x < title_left + title_width && y >= title_top && y < title_top + title_height;
}

TEST_F(Lanterns, AimSinksFourTiltStepsPerFrameWhateverTheClockThenStays)
{
    if (scene_has_run)
        GTEST_SKIP() << "the tilt counter starts at 1000 once per process; run this test first";
    // The clock stands still (SceneTime 0 throughout): only the frame count moves the aim.
    run(repeated(200, 300, 896));
    ASSERT_EQ(frames.size(), 301u);
    for (std::size_t n = 0; n < frames.size(); ++n) {
        ASSERT_EQ(frames[n].scene_time, 0.0f);
        const float expected = n < 250 ? float(5 * (1000 - 4 * int(n)) + 200) : 200.0f;
        ASSERT_EQ(frames[n].target.y, expected) << "frame " << n;
    }
    // At t = 0 the orbit radius is 0: the camera above the middle, aimed past lantern 0.
    EXPECT_EQ(view_position.x, 0.0f);
    EXPECT_EQ(view_position.y, 700.0f);
    EXPECT_EQ(view_position.z, 0.0f);
    EXPECT_EQ(view_target.x, 600.0f);
    EXPECT_EQ(view_target.z, 400.0f);
    EXPECT_EQ(view_angle_z, 0.0f);

    run({200, 896});                    // the counter is never reset
    EXPECT_EQ(frames[0].target.y, 200.0f);
}

TEST_F(Lanterns, SphereWobblesAboutItsRestShapeAndItsSpareVertexStaysAtTheOrigin)
{
    // The rest shape as the scene built it, from the same generator call.
    sphere_subdivision_level = 3;
    build_sphere_mesh(700);
    ASSERT_EQ(gen_vertex_count, sphere_count);
    ASSERT_EQ(GenVertices[sphere_count - 1].x | GenVertices[sphere_count - 1].y | GenVertices[sphere_count - 1].z, 0);

    for (std::uint32_t ms : {0u, 700u}) {
        run({300, 300, 300, 896}, ms);
        ASSERT_EQ(frames.size(), 4u);
        const double t = double(float(double(frames.back().scene_time) * 0.4));
        std::vector<MeshVertex> wobbled(sphere_count);
        for (int k = 0; k < sphere_count; ++k) {
            const MeshVertex& r = GenVertices[k];
            const int x1 = int(std::trunc(-r.x * (1.2 + 2.0 / 3.0 * std::sin(pi * (r.y / 39 + t) / 47))));
            const int z1 = int(std::trunc(r.z * (1.2 + 2.0 / 3.0 * std::sin(pi * (x1 / 55 + t) / 53))));
            rotate_point(x1, r.y, z1, float(10 * std::sin(pi * (r.y / 42 + t) / 53)), 0.0f,
                         float(15 * std::sin(pi * (x1 / 45 + t) / 65)));
            wobbled[k] = {rotated_point.x / 2, rotated_point.y / 2, rotated_point.z / 2};
        }
        // Projected with the camera the scene left set, as it projects its mesh.
        std::vector<MeshVertex> expected(sphere_count);
        transform_vertices(wobbled.data(), expected.data(), sphere_count, 1, 7, 0, 0, 0);
        MeshVertex origin[1] = {{0, 0, 0}}, origin_projected[1];
        transform_vertices(origin, origin_projected, 1, 1, 7, 0, 0, 0);
        for (int k = 0; k < sphere_count; ++k) {
            const MeshVertex& got = ProjectedVertices[sphere_first + k];
            ASSERT_TRUE(got.x == expected[k].x && got.y == expected[k].y && got.z == expected[k].z)
                << "vertex " << k << " at " << ms << " ms a frame";
        }
        const MeshVertex& spare = ProjectedVertices[sphere_first + sphere_count - 1];
        EXPECT_TRUE(spare.x == origin_projected[0].x && spare.y == origin_projected[0].y &&
                    spare.z == origin_projected[0].z);
    }
}

TEST_F(Lanterns, PictureDarkensTitleFadesThenOnlyTheSetOnBlack)
{
    // The brightest title byte the overlay reads: amounts from it on leave no trace.
    int title_peak = 0;
    for (int r = 0; r < title_height; ++r)
        for (int c = 0; c < title_width; ++c) {
            const Pixel p = TitleImage[(3 * r + 2) * title_image_width + 3 * c + 2];
            for (int shift = 0; shift < 24; shift += 8)
                title_peak = std::max(title_peak, int((p >> shift) & 255));
        }
    ASSERT_GT(title_peak, 148);

    // The camera no longer moves once the aim has sunk (the clock stands still): every
    // frame draws the same set, and from P 127 on nothing else.
    sink_aim();
    run({127, 896});
    const std::vector<Pixel> set_only = frames.back().pixels;
    int lit_empty = 0;
    for (int i = 0; i < frame_pixels; ++i)
        lit_empty += frames.back().depth[i] == std::int32_t(0x80000000) && !under_a_light(i) && (set_only[i] & 0xFFFFFF) != 0;
    EXPECT_EQ(lit_empty, 0) << "the background is black";

    // Background g = clamp(4 P), title minus clamp(4 P - 252): at P 0..63 the title is
    // whole, the picture is black from 64, the title gone from 127 on.
    struct Case { int position, darkening, title_amount; } const cases[] = {
        {0, 0, 0}, {10, 40, 0}, {63, 252, 0}, {64, 255, 4}, {100, 255, 148}, {126, 255, 252}, {500, 255, 255},
        {857, 255, 255},
    };
    for (const Case& c : cases) {
        run({c.position, 896});
        ASSERT_EQ(frames.size(), 2u);
        const Frame& f = frames[0];
        int background = 0, wrong = 0, title_lit = 0, changed_outside_title = 0;
        for (int i = 0; i < frame_pixels; ++i) {
            const bool empty = f.depth[i] == std::int32_t(0x80000000) && !under_a_light(i);
            if (inside_title(i)) {
                title_lit += c.darkening == 255 ? f.pixels[i] != set_only[i]
                                                : empty && f.pixels[i] != subtract_grey(EndPicture[i], c.darkening);
            } else if (c.darkening == 255) {
                changed_outside_title += f.pixels[i] != set_only[i];
            } else if (empty) {
                ++background;
                wrong += f.pixels[i] != subtract_grey(EndPicture[i], c.darkening);
            }
        }
        EXPECT_EQ(wrong, 0) << c.position;
        EXPECT_EQ(changed_outside_title, 0) << c.position;
        EXPECT_EQ(title_lit > 0, c.title_amount < title_peak) << c.position;
        if (c.darkening < 255) {
            EXPECT_GT(background, 1000) << c.position;
        }
    }
}

TEST_F(Lanterns, LightsInsideTheLanternsShowThroughTheirWindows)
{
    // The camera at (0, 700, 0) looks toward (600, 200, 400).
    sink_aim();
    run({300, 896});
    const Frame& f = frames.back();
    int lights_on_screen = 0;
    for (int s = 0; s < 4; ++s) {
        const MeshVertex& light = ProjectedVertices[light_first + s];
        if (light.z >= 0 || light.x < 8 || light.x >= frame_width - 8 || light.y < 8 || light.y >= frame_height - 8)
            continue;
        ++lights_on_screen;
        // Round the light's centre: pixels where the wall lies in front keep the wall's
        // texel (the sprite is hidden), pixels seen through a window are brighter.
        const std::int32_t light_depth = light.z * 65536;
        int nearer = 0, behind = 0;
        for (int y = light.y - 6; y <= light.y + 6; ++y)
            for (int x = light.x - 6; x <= light.x + 6; ++x) {
                const std::int32_t d = f.depth[y * frame_width + x];
                (d > light_depth ? nearer : behind) += 1;
            }
        EXPECT_GT(nearer, 0) << "light " << s << ": a wall in front somewhere";
        EXPECT_GT(behind, 0) << "light " << s << ": a window open somewhere";
    }
    EXPECT_GT(lights_on_screen, 0);
}

TEST_F(Lanterns, DissolvesToBlackFromOrder3Row90AndEndsAtOrder4)
{
    // 85 SceneTime units (1.9 s) after it starts the picture is black; the frame at
    // P > 895 is still shown, then the scene returns.
    sink_aim();
    run({857, 857, 858, 858, 858, 858, 858, 858, 895, 896, 896}, 400);
    ASSERT_EQ(frames.size(), 10u);
    auto black = [](const Frame& f) {
        return std::all_of(f.pixels.begin(), f.pixels.end(), [](Pixel p) { return (p & 0xFFFFFF) == 0; });
    };
    EXPECT_FALSE(black(frames[1]));
    const float started = frames[2].scene_time;
    for (std::size_t n = 2; n < frames.size(); ++n)
        EXPECT_EQ(black(frames[n]), frames[n].scene_time - started > 85.0f) << "frame " << n;
    EXPECT_TRUE(black(frames.back()));
}

TEST_F(Lanterns, QuitEndsTheSceneAtOnceOrAfterTheFrame)
{
    quit_requested = 1;
    const int before = backend->presents;
    run({300});
    EXPECT_EQ(backend->presents, before);
    // Escape while the scene plays: the frame that notices it is shown, then the scene returns.
    quit_requested = 0;
    backend->messages_at_present.push_back({backend->presents, {message_key_down, key_escape, key_escape}});
    run({300});
    // The key reaches the queue at this frame's lock; the next present takes it.
    EXPECT_EQ(frames.size(), 2u);
    EXPECT_EQ(quit_requested, 1);
}

} // namespace
