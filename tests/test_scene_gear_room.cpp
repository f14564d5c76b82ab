// Scene 9, the gear room, after the real precalculation, driven frame by frame
// through the test backend's music positions and clock. The mesh is read back
// through scenes/gear_room_local.h; the pictures through the presented frames.
#include <gtest/gtest.h>

#include <numbers>

#include "scene_test.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "display/display.h"
#include "engine3d/engine3d.h"
#include "scenes/gear_room.h"
#include "scenes/gear_room_local.h"
#include "scenes/scenes.h"
#include "shell/shell.h"

using namespace mirelo;

namespace {

using std::numbers::pi;
constexpr int first_shaft_vertex = 1212;

struct Frame {
    std::vector<Pixel> pixels;          // the WorkFrame as presented (blending is off)
    Pixel fade;
    float scene_time;
};

struct GearRoom : SceneTest<Frame> {
    Frame capture() override { return {std::vector<Pixel>(WorkFrame, WorkFrame + frame_pixels), fade_colour, SceneTime}; }

    void run(std::vector<int> script, std::uint32_t ms_per_frame = 0, int parameter = 70)
    {
        play(gear_room_run, std::move(script), ms_per_frame, parameter);
    }
};

// The phase of each gear at animation time t, in sixteenths of a turn.
double gear_phase(int g, double t)
{
    switch (g) {
    case 0: case 8: return 0.5 * t;
    case 1: case 2: return 0.2 * t + 1;
    case 3: case 4: return 0.4 * t;
    case 5: case 6: return 1 - 0.8 * t;
    default: return -(4 * t / 3);
    }
}

// Gear g's 102 vertices turned by phase, straight from the placement tables.
std::vector<MeshVertex> reference_gear(int g, float phase)
{
    const GearPlacement& p = GearTable[g];
    const float offsets[2][3] = {{0.0f, 1.3f, 0.0f}, {1.3f, 0.0f, 0.0f}};
    std::vector<MeshVertex> gear;
    for (int layer = 0; layer < 2; ++layer)
        for (int k = 0; k < 17; ++k)
            for (int j = 0; j < 3; ++j) {
                const int r = GearRadii[g] + (k % 2) * 40;
                const double a = (k + double(phase) + offsets[layer][j]) * pi / 8;
                const int x = j == 2 ? 0 : int(std::trunc(r * std::cos(a)));
                const int y = j == 2 ? 0 : int(std::trunc(r * std::sin(a)));
                rotate_point(x, y, layer == 0 ? 100 : 0, p.angle_x, p.angle_y, p.angle_z);
                gear.push_back({int(rotated_point.x + p.offset_x), int(rotated_point.y + p.offset_y),
                                int(rotated_point.z + p.offset_z)});
            }
    return gear;
}

std::vector<MeshVertex> reference_shaft(int g, float phase)
{
    const ShaftPlacement& s = ShaftTable[g];
    std::vector<MeshVertex> shaft;
    for (int i = 0; i < 7; ++i)
        for (int q = 0; q < 5; ++q) {
            const bool cap = i == 0 || i == 6;
            const int r = cap ? 0 : 40, z = (i == 0 ? -2 : i == 6 ? 2 : i - 3) * s.length;
            const double a = (phase / 4.0 + q) * pi / 2;
            rotate_point(int(std::trunc(r * std::cos(a))), int(std::trunc(r * std::sin(a))), z, float(s.angle_x),
                         float(s.angle_y), float(s.angle_z));
            shaft.push_back({rotated_point.x + s.offset_x, rotated_point.y + s.offset_y, rotated_point.z + s.offset_z});
        }
    return shaft;
}

bool same(const MeshVertex& a, const MeshVertex& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

// ---------------------------------------------------------------- the mesh

TEST_F(GearRoom, GearsAndShaftsTurnWithTheirPhasesAndKeepTheirFirstTexels)
{
    // The clock stands still for the first run (t = 0) and runs 1.7 s a frame for the
    // second, whose last frame is left in the mesh.
    for (std::uint32_t ms : {0u, 1700u}) {
        run({2000, 2000, 2000, 2816}, ms);
        ASSERT_EQ(frames.size(), 4u);
        const double t = double(frames.back().scene_time) * 0.5;
        ASSERT_EQ(anim_time, float(t));
        if (ms != 0) {
            ASSERT_GT(t, 100);
        }
        for (int g = 0; g < gear_count; ++g) {
            const float phase = float(gear_phase(g, t));
            EXPECT_EQ(GearPhases[g], phase) << "gear " << g;
            const std::vector<MeshVertex> gear = reference_gear(g, phase);
            for (int i = 0; i < 102; ++i)
                ASSERT_TRUE(same(GearRoomVertices[294 + 102 * g + i], gear[i]))
                    << "t " << t << " gear " << g << " vertex " << i;
            const std::vector<MeshVertex> shaft = reference_shaft(g, phase);
            for (int i = 0; i < 35; ++i)
                ASSERT_TRUE(same(GearRoomVertices[first_shaft_vertex + 35 * g + i], shaft[i]))
                    << "t " << t << " shaft " << g << " vertex " << i;
        }
        // The texels are those of the unturned gear (offsets subtracted, before the turn
        // about its axes): the texture turns with it.
        for (int g = 0; g < gear_count; ++g) {
            const int r = GearRadii[g] + 40;
            for (int layer = 0; layer < 2; ++layer)
                for (int k = 0; k < 17; ++k)
                    for (int j = 0; j < 3; ++j) {
                        const float offset = (layer == 0) == (j == 1) ? 1.3f : 0.0f;
                        const double a = (k + double(offset)) * pi / 8;
                        const int radius = GearRadii[g] + (k % 2) * 40;
                        const int x = j == 2 ? 0 : int(std::trunc(radius * std::cos(a)));
                        const int y = j == 2 ? 0 : int(std::trunc(radius * std::sin(a)));
                        const TexCoord& got = GearRoomTexCoords[294 + 102 * g + 51 * layer + 3 * k + j];
                        ASSERT_TRUE(got.u == x * 80 / r + 128 && got.v == y * 80 / r + 128)
                            << "t " << t << " gear " << g << " layer " << layer << " slice " << k << " point " << j;
                    }
        }
        for (int g = 0; g < gear_count; ++g)
            for (int i = 0; i < 35; ++i) {
                const TexCoord& got = GearRoomTexCoords[first_shaft_vertex + 35 * g + i];
                EXPECT_TRUE(got.u == 64 * (i % 5) && got.v == 30 * (i / 5)) << "shaft " << g << " vertex " << i;
            }
    }
}

// Which side of each part the viewer sees: the room from inside, the gears and shafts
// from outside. The depth at the middle of the frame, looking straight at a part,
// tells the near side (drawn when the windings are right) from the far side.
TEST_F(GearRoom, EveryPartShowsItsOutsideAndTheRoomItsInside)
{
    run({2816});                        // phase 0: gear 0 has a tooth at angle 0
    std::vector<FaceStyle> styles(gear_room_face_count, FaceStyle{face_mode_textured, 0});
    std::vector<FaceValue> values(gear_room_face_count, face_value_of(GearTexture));
    std::vector<MeshVertex> projected(gear_room_vertex_count);
    struct View { const char* name; int first, count; FloatVector eye, target; int near_z, far_z; } const views[] = {
        // Gear 0: hub at (350, 400), front layer at z 680, back at 580; teeth reach 220.
        {"gear 0 from the front", 432, 96, {350, 400, 1630}, {350, 400, 630}, -950, -1050},
        {"gear 0 from the back", 432, 96, {350, 400, -370}, {350, 400, 630}, -950, -1050},
        {"gear 0 from the side", 432, 96, {1350, 400, 630}, {350, 400, 630}, -780, -1220},
        // Shaft 0: a 40 square about z through (350, 400) from z 490 to 1050.
        {"shaft 0 from the side", 1296, 48, {1350, 400, 770}, {350, 400, 770}, -960, -1040},
        {"shaft 0 from its end", 1296, 48, {350, 400, 2050}, {350, 400, 770}, -1000, -1560},
        // The room: walls 900 from the middle, looked at from it.
        {"room, the wall ahead", 0, 432, {0, 1, 0}, {0, 1, -100}, -900, 900},
        {"room, the wall below", 0, 432, {0, 0, 1}, {0, -100, 1}, -900, 900},
    };
    for (const View& v : views) {
        // The engine adds view_position to every point: the eye sits at its negative,
        // looking toward the negative of view_target.
        view_position = {-v.eye.x, -v.eye.y, -v.eye.z};
        view_target = {-v.target.x, -v.target.y, -v.target.z};
        aim_view();
        view_angle_z = 0.0f;
        transform_vertices(GearRoomVertices, projected.data(), gear_room_vertex_count, 1, 7, 0, 0, 0);
        clear_zbuffer();
        first_face = v.first;
        draw_object(GearRoomFaces, projected.data(), v.count, GearRoomTexCoords, nullptr, nullptr, nullptr,
                    styles.data(), values.data(), nullptr);
        first_face = 0;
        const std::int32_t depth = ZBuffer[100 * frame_width + 160];
        ASSERT_NE(depth, std::int32_t(0x80000000)) << v.name << ": nothing drawn";
        const int z = depth / 65536;
        EXPECT_LT(std::abs(z - v.near_z), std::abs(z - v.far_z)) << v.name << ": depth " << z;
        EXPECT_NEAR(z, v.near_z, 45) << v.name;
    }
}

// ---------------------------------------------------------------- the frame loop

TEST_F(GearRoom, RunsUntilOrder11StartsAndStopsAtOnceWhenAsked)
{
    struct Case { const char* name; std::vector<int> script; int quit, suppressed, presents; } const cases[] = {
        {"through the last row of order 10", {1917, 2687, 2687, 2816}, 0, 0, 4},   // the last frame is shown
        {"nothing playing", {65535}, 0, 0, 1},
        {"after a quit", {2000}, 1, 0, 0},                                         // nothing drawn
        {"presentation suppressed", {2000}, 0, 1, 0},                              // one frame drawn
    };
    for (const Case& c : cases) {
        quit_requested = c.quit;
        presentation_suppressed = std::uint8_t(c.suppressed);
        for (Pixel& p : WorkFrame)
            p = 0x00123456;
        clear_zbuffer();
        const int before = backend->presents;
        run(c.script);
        EXPECT_EQ(backend->presents - before, c.presents) << c.name;
        int covered = 0;
        for (int i = 0; i < frame_pixels; ++i)
            covered += ZBuffer[i] != std::int32_t(0x80000000);
        EXPECT_EQ(covered > frame_pixels / 2, c.quit == 0) << c.name;
    }
}

TEST_F(GearRoom, PixelsNoFaceCoversKeepThePreviousPicture)
{
    // A near limit in front of every face skips them all: the picture stays as it was,
    // only the depth plane is cleared.
    for (Pixel& p : WorkFrame)
        p = 0x80FF00FF;
    run({2000, 2000, 2816}, 100, -100000);
    ASSERT_EQ(frames.size(), 3u);
    for (const Frame& f : frames)
        for (int i = 0; i < frame_pixels; ++i)
            ASSERT_EQ(f.pixels[i], 0x80FF00FFu) << i;
    for (std::int32_t d : ZBuffer)
        ASSERT_EQ(d, std::int32_t(0x80000000));
}

TEST_F(GearRoom, DarkensFromRow90OfOrder10)
{
    // What an earlier scene left must not dim this one.
    fade_colour = 0x404040;
    fade_ramp_state = 1;
    fade_base_r = fade_base_g = fade_base_b = 200;
    // 200 ms a frame: 9 SceneTime units, three ramp steps of (10, 13, 13).
    std::vector<int> script = {1917, 2400, 2649};
    script.insert(script.end(), 12, 2650);
    script.push_back(2816);
    run(script, 200);
    ASSERT_EQ(frames.size(), script.size());
    bool lit = false;
    for (Pixel p : frames[2].pixels)
        lit |= (p & 0xFFFFFF) != 0;
    EXPECT_TRUE(lit);
    for (int f = 0; f < 3; ++f)
        EXPECT_EQ(frames[f].fade, 0u) << f;
    for (std::size_t f = 3; f < frames.size(); ++f) {
        const int step = int(frames[f].scene_time - frames[3].scene_time) / 3;
        const auto channel = [step](int rate) { return std::uint32_t(std::min(rate * step, 255)); };
        EXPECT_EQ(frames[f].fade, channel(10) << 16 | channel(13) << 8 | channel(13)) << "frame " << f;
    }
    EXPECT_EQ(frames.back().fade, 0xFFFFFFu);          // 117 units after the ramp started
    for (Pixel p : frames.back().pixels)
        ASSERT_EQ(p & 0xFFFFFF, 0u);
}

} // namespace
