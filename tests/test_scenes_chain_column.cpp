// Scenes 5 and 6, the twisting chain and the twisting column, after the real
// precalculation, driven frame by frame through the test backend's music positions
// and clock. The scenes keep their meshes to themselves, so the tests look at what
// they leave in the shared tables (ProjectedVertices, VertexColours, the view) and
// at the frames they present.
#include <gtest/gtest.h>

#include <numbers>

#include "scene_test.h"

#include <cmath>
#include <vector>

#include "display/display.h"
#include "engine3d/engine3d.h"
#include "platform/test_backend.h"
#include "scenes/scenes.h"
#include "shell/shell.h"

using namespace mirelo;

namespace {

using std::numbers::pi;
constexpr std::int32_t echo_depth = -5000 * 65536;

struct Frame {
    std::vector<Pixel> pixels;          // the WorkFrame as presented (blending is off)
    std::vector<std::int32_t> depth;
    Pixel fade;
    float scene_time;
    int position;
};

struct Scenes : SceneTest<Frame> {
    Frame capture() override
    {
        return {std::vector<Pixel>(WorkFrame, WorkFrame + frame_pixels),
                std::vector<std::int32_t>(ZBuffer, ZBuffer + frame_pixels), fade_colour, SceneTime,
                positions[std::min(frames.size(), positions.size() - 1)]};
    }

    // Plays the scene from the start of the script; parameter as the timeline passes it.
    void run(void (*scene)(), int parameter, std::vector<int> script, std::uint32_t ms_per_frame = 0)
    {
        play(scene, std::move(script), ms_per_frame, parameter);
    }
};

int count_depth(const Frame& frame, bool (*wanted)(std::int32_t))
{
    int n = 0;
    for (std::int32_t d : frame.depth)
        n += wanted(d);
    return n;
}

bool all_black(const Frame& frame)
{
    for (Pixel p : frame.pixels)
        if (p & 0xFFFFFF)
            return false;
    return true;
}

// The projection of points with a camera aimed from position to target, as the
// scenes aim theirs; view_angle_z is left 0.
std::vector<MeshVertex> project(std::vector<MeshVertex> points, FloatVector position, FloatVector target,
                                int depth_factor)
{
    view_position = position;
    view_target = target;
    aim_view();
    view_angle_z = 0.0f;
    std::vector<MeshVertex> out(points.size());
    transform_vertices(points.data(), out.data(), int(points.size()), 1, depth_factor, 0, 0, 0);
    return out;
}

// ---------------------------------------------------------------- both scenes

TEST_F(Scenes, LateStartsAndQuitsEndAtOnce)
{
    struct Case { const char* name; void (*scene)(); int parameter, position, quit, presents; } const cases[] = {
        {"chain past its end", chain_run, 50, 3440, 0, 1},      // one frame drawn and shown
        {"chain, nothing playing", chain_run, 50, 65535, 0, 1},
        {"chain after a quit", chain_run, 50, 3000, 1, 0},
        {"column after a wrap", column_run, 150, 0, 0, 0},      // one frame drawn, not shown
        {"column below 512", column_run, 150, 511, 0, 0},
        {"column past its end", column_run, 150, 4154, 0, 0},
        {"column after a quit", column_run, 150, 3500, 1, 0},
    };
    for (const Case& c : cases) {
        quit_requested = c.quit;
        clear_frame(0);
        const int before = backend->presents;
        run(c.scene, c.parameter, {c.position});
        EXPECT_EQ(backend->presents - before, c.presents) << c.name;
        bool drawn = false;
        for (Pixel p : WorkFrame)
            drawn |= p != 0;
        EXPECT_EQ(drawn, c.quit == 0) << c.name;
    }
}

// ---------------------------------------------------------------- the chain

// Link i as the scene makes it at rest: a torus pulled long along y, offset up the
// chain, every other one a quarter turn about y. Positions are singles before they
// are truncated, as the scene keeps them.
std::vector<MeshVertex> rest_link(int i)
{
    std::vector<MeshVertex> link;
    for (int r = 0; r < 7; ++r) {
        const double theta = (r + 0.5) * pi * 0.3333333333333333;
        const double radius = std::trunc(90 + 25 * std::cos(theta));
        for (int k = 0; k < 17; ++k) {
            const double phi = k * pi * 0.125;
            const float x = float(radius * std::cos(phi) + (-1045 + 190 * i) + 40 - (k > 3 && k < 12 ? 80 : 0));
            const float y = float(-radius * std::sin(phi)), z = float(25 * std::sin(theta));
            rotate_point(std::int32_t(y), std::int32_t(x), std::int32_t(z), 0.0f, (i & 1) ? 64.0f : 0.0f, 0.0f);
            link.push_back(rotated_point);
        }
    }
    return link;
}

TEST_F(Scenes, ChainFirstFrameShowsItsFirstCameraAndBackdrop)
{
    // SceneTime stays 0: the first camera from (0, 0, 430) toward (50, 0, 30). The sway
    // phase 3 i leaves link 0 at rest there, and turns link i by
    // (13 sin(pi i / 32), 160 sin(3 pi i / 83), 13 sin(pi i / 24)).
    run(chain_run, 50, {3100, 3440});
    ASSERT_EQ(frames.size(), 2u);
    const std::vector<MeshVertex> projected(ProjectedVertices, ProjectedVertices + 1549);
    for (int i : {0, 1, 6, 11}) {
        std::vector<MeshVertex> link = rest_link(i);
        for (MeshVertex& v : link) {
            const double t = pi * (3 * i);   // pi (3 i + A) with A = 0
            rotate_point(v.x, v.y, v.z, float(13 * std::sin(t * 0.010416666666666666)),
                         float(160 * std::sin(t * 0.012048192771084338)),
                         float(13 * std::sin(t * 0.013888888888888888)));
            v = rotated_point;
        }
        const std::vector<MeshVertex> expected = project(link, {0, 0, 430}, {50, 0, 30}, 7);
        for (int k = 0; k < 119; ++k) {
            const MeshVertex& got = projected[121 + 119 * i + k];
            ASSERT_TRUE(got.x == expected[k].x && got.y == expected[k].y && got.z == expected[k].z)
                << "link " << i << " vertex " << k;
        }
    }
    // The backdrop, unturned from the origin: z -850 scales by 8000 / 49649.
    struct { int vertex, x, y; } const backdrop[] = {{0, -1173 + 160, -947 + 100}, {60, -335 + 160, -270 + 100},
                                                     {120, 502 + 160, 406 + 100}};
    for (const auto& b : backdrop) {
        EXPECT_EQ(projected[b.vertex].x, b.x) << b.vertex;
        EXPECT_EQ(projected[b.vertex].y, b.y) << b.vertex;
        EXPECT_EQ(projected[b.vertex].z, -850) << b.vertex;
    }
}

TEST_F(Scenes, ChainCrossFadesFromThePreviousPictureUntilOrder12)
{
    for (Pixel& p : WorkFrame)
        p = 0x80FF00FF;                 // the spike star's last picture, all four bytes distinct
    run(chain_run, 50, {2912, 2928, 2943, 3072, 3440});
    ASSERT_EQ(frames.size(), 5u);
    const std::vector<Pixel>& own = frames[3].pixels;   // the clock stands still: every frame is this picture
    bool any_own = false;
    for (int i = 0; i < frame_pixels; ++i)
        any_own |= own[i] != 0x80FF00FF;
    ASSERT_TRUE(any_own);
    struct { int frame, amount; } const fades[] = {{0, 0}, {1, 128}, {2, 248}};
    for (const auto& f : fades)
        for (int i = 0; i < frame_pixels; ++i) {
            Pixel expected = 0;
            for (int shift = 0; shift < 32; shift += 8) {
                const std::uint32_t w = (own[i] >> shift) & 0xFF, p = (0x80FF00FFu >> shift) & 0xFF;
                expected |= ((p * (256 - f.amount) + w * f.amount) >> 8) << shift;
            }
            ASSERT_EQ(frames[f.frame].pixels[i], expected) << "amount " << f.amount << " pixel " << i;
        }
}

TEST_F(Scenes, ChainDissolvesToBlackFromOrder13Row80)
{
    // 1.5 s a frame: a dissolve at speed 4 is complete 1.4 s after it starts.
    run(chain_run, 50, {3407, 3408, 3420, 3440}, 1500);
    ASSERT_EQ(frames.size(), 4u);
    EXPECT_FALSE(all_black(frames[0]));
    EXPECT_FALSE(all_black(frames[1]));     // begins at threshold 255: a few pixels only
    EXPECT_TRUE(all_black(frames[2]));      // started once, not again at every frame
    EXPECT_TRUE(all_black(frames[3]));
}

// With the near limit below every face of the picture (the backdrop lies at -850,
// the links about -430), draw_object skips them all and only the echo, at -5000,
// is left in the frame.
constexpr int echo_only = -1000;

bool is_echo(std::int32_t d) { return d == echo_depth; }

TEST_F(Scenes, ChainEchoOfTheBackdropUsesTheProjectionLeftBeforeIt)
{
    // A front-facing grid over the whole frame where the backdrop's projection will be.
    for (int a = 0; a < 11; ++a)
        for (int b = 0; b < 11; ++b)
            ProjectedVertices[11 * a + b] = {320 - 32 * a, 20 * b, -900};
    run(chain_run, echo_only, {3100, 3100, 3440});
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(count_depth(frames[0], is_echo), frame_pixels);
    // From the second frame on the backdrop's own projection is echoed: it faces away
    // (the picture draws it double-sided, the echo does not), so only the links remain.
    const int links = count_depth(frames[1], is_echo);
    EXPECT_GT(links, 1000);
    EXPECT_LT(links, frame_pixels / 2);
}

bool is_grey(Pixel p) { return (p & 0xFF) == ((p >> 8) & 0xFF) && (p & 0xFF) == ((p >> 16) & 0xFF); }

// How many pixels of the links' mask, moved by (dx, dy), fall on the echo.
int overlap(const std::vector<bool>& links, const Frame& echo, int dx, int dy)
{
    int n = 0;
    for (int y = 0; y < frame_height; ++y)
        for (int x = 0; x < frame_width; ++x) {
            const int ex = x + dx, ey = y + dy;
            if (links[y * frame_width + x] && ex >= 0 && ex < frame_width && ey >= 0 && ey < frame_height)
                n += is_echo(echo.depth[ey * frame_width + ex]);
        }
    return n;
}

TEST_F(Scenes, ChainEchoCoincidesWithTheLinksAtFirstAndDriftsLater)
{
    // The echo of each vertex moves by -(z + 10000) / 4000 times (fx, fy), about 2.4 (fx, fy)
    // for the links. The links of the picture are its grey pixels (the glow is grey,
    // the backdrop is not).
    struct { std::uint32_t ms_per_frame; int dx, dy; } const cases[] = {
        {0, 0, 0},       // A = 0: fx = fy = 0
        {555, -44, -9},  // A = 10: fx = 60 sin(pi / 10) = 18.5, fy = 10 sin(10 pi / 77) = 4.0
    };
    for (const auto& c : cases) {
        backend->ticks_ms = 0;          // the same clock for both runs: the same second frame
        run(chain_run, 50, {3100, 3100, 3440}, c.ms_per_frame);
        const Frame picture = frames[1];
        backend->ticks_ms = 0;
        run(chain_run, echo_only, {3100, 3100, 3440}, c.ms_per_frame);
        const Frame& echo = frames[1];
        ASSERT_EQ(picture.scene_time, echo.scene_time);
        std::vector<bool> links(frame_pixels);
        int link_count = 0;
        for (int i = 0; i < frame_pixels; ++i)
            link_count += links[i] = is_grey(picture.pixels[i]);
        const int echo_count = count_depth(echo, is_echo);
        ASSERT_GT(echo_count, 1000);
        EXPECT_GE(overlap(links, echo, c.dx, c.dy), echo_count * 9 / 10) << "A " << echo.scene_time * 0.4;
        if (c.dx == 0 && c.dy == 0) {
            EXPECT_EQ(link_count, echo_count);
            EXPECT_EQ(overlap(links, echo, 0, 0), echo_count);
        } else {
            EXPECT_LT(overlap(links, echo, 0, 0), echo_count / 2);
            EXPECT_LT(overlap(links, echo, 0, c.dy), echo_count / 2);   // sideways, not only down
        }
    }
}

// ---------------------------------------------------------------- the column

constexpr int first_disc = 119, first_cone = 935;

TEST_F(Scenes, ColumnTwistAtTimeZeroIsTheWaveAlone)
{
    run(column_run, 150, {0});              // one frame at SceneTime 0, not shown
    struct { int ring; float angle; } const rings[] = {{0, 0.0f}, {1, 20.0f}, {3, 40.0f}, {5, 20.0f}};
    for (const auto& r : rings) {
        std::vector<MeshVertex> ring;
        for (int i = 0; i < 17; ++i) {
            rotate_point(std::int32_t(-100 * std::cos(i * pi / 8)), -450 + 150 * r.ring,
                         std::int32_t(100 * std::sin(i * pi / 8)), 0.0f, r.angle, 0.0f);
            ring.push_back(rotated_point);
        }
        const std::vector<MeshVertex> expected = project(ring, {0, 0, 200}, {0, 0, 0}, 12);
        for (int i = 0; i < 17; ++i) {
            const MeshVertex& got = ProjectedVertices[17 * r.ring + i];
            EXPECT_TRUE(got.x == expected[i].x && got.y == expected[i].y && got.z == expected[i].z)
                << "ring " << r.ring << " point " << i;
        }
    }
}

TEST_F(Scenes, ColumnDiscsAreFansWithOneEmptyFacePerCell)
{
    run(column_run, 150, {0});
    // Each disc: 17 spokes of (centre, rim). The centres coincide, so the face
    // (rim k+1, centre k+1, centre k) of every cell has no area; the rim points differ.
    for (int disc = 0; disc < 24; ++disc) {
        const MeshVertex* spokes = ProjectedVertices + first_disc + disc * 34;
        for (int k = 1; k < 17; ++k) {
            EXPECT_TRUE(spokes[2 * k].x == spokes[0].x && spokes[2 * k].y == spokes[0].y &&
                        spokes[2 * k].z == spokes[0].z)
                << "disc " << disc << " centre " << k;
            if (k < 16) {
                EXPECT_FALSE(spokes[2 * k + 1].x == spokes[1].x && spokes[2 * k + 1].y == spokes[1].y)
                    << "disc " << disc << " rim " << k;
            }
        }
    }
    bool white = false;                     // the opaque discs still show
    for (Pixel p : WorkFrame)
        white |= (p & 0xFFFFFF) == 0xFFFFFF;
    EXPECT_TRUE(white);
}

TEST_F(Scenes, ColumnConesFadeOutwardAndOnTheFarSide)
{
    run(column_run, 150, {0});
    for (int cone = 0; cone < 24; ++cone) {
        const int z_centre = ProjectedVertices[first_disc + cone * 34].z;   // view z: larger is nearer
        const std::uint8_t* shades = VertexColours + (first_cone + cone * 68) * 3;
        for (int k = 0; k < 17; ++k)
            for (int m = 1; m < 4; ++m)
                EXPECT_GE(shades[(k * 4 + m) * 3], shades[(k * 4 + m - 1) * 3]) << "cone " << cone;
        EXPECT_EQ(shades[0], shades[4 * 3]) << "cone " << cone;   // one shade per ring
        for (int other = 0; other < 24; ++other)
            if (ProjectedVertices[first_disc + other * 34].z > z_centre + 20) {   // nearer the camera
                EXPECT_LE(VertexColours[(first_cone + other * 68) * 3], shades[0]) << cone << " " << other;
            }
    }
}

TEST_F(Scenes, ColumnFadesInHoldsAndDarkensIntoTheEnd)
{
    // 100 ms a frame: 15 fade steps every 10 frames.
    std::vector<int> script(12, 3440);                  // fades in
    script.insert(script.end(), {3850, 3850, 3950});    // rearmed from 0, nothing changes yet
    script.insert(script.end(), 24, 4100);              // darkens by 8 a step
    script.push_back(4154);
    run(column_run, 150, script, 100);
    ASSERT_EQ(frames.size(), script.size() - 1);
    EXPECT_EQ(frames[0].fade, 0xFFFFFFu);
    EXPECT_TRUE(all_black(frames[0]));
    EXPECT_EQ(frames[11].fade, 0u);                     // 53 SceneTime units: past 13 steps
    for (int f = 12; f < 16; ++f)
        EXPECT_EQ(frames[f].fade, 0u) << f;
    EXPECT_FALSE(all_black(frames[15]));
    for (std::size_t f = 16; f < frames.size(); ++f)
        EXPECT_GE(frames[f].fade & 0xFF, frames[f - 1].fade & 0xFF) << f;
    EXPECT_GT(frames[18].fade, 0u);
    EXPECT_EQ(frames.back().fade, 0xFFFFFFu);           // 2.3 s on: black before the part ends
    EXPECT_TRUE(all_black(frames.back()));
}

} // namespace
