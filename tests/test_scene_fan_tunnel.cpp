// Scene 8, the flight through the tunnel of fans, after the real precalculation.
// The scene keeps its counters from the program's start (it runs once), so the suite
// plays its whole stretch once, fresh, as the timeline would, and the tests read that
// recording: the shared tables (ProjectedVertices, VertexColours, the view) and the
// frames presented. Only the early stops run the scene again.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

#include "display/display.h"
#include "engine3d/engine3d.h"
#include "platform/test_backend.h"
#include "scenes/scenes.h"
#include "shell/shell.h"

using namespace mirelo;

namespace {

using std::numbers::pi;
constexpr int vertices = 679;
constexpr int first_blade = 231, first_floor = 511;
constexpr std::uint32_t ms_per_frame = 50;        // about one row of the music a frame
constexpr double ms_per_row = 2500.0 / 146 * 3;   // 146 BPM, 3 ticks a row

struct Frame {
    int position;
    float scene_time, t;
    Pixel fade;
    float angle_x, angle_y, angle_z;
    FloatVector position_3d;
    std::vector<MeshVertex> projected;
    std::vector<std::uint8_t> shades;
    std::vector<Pixel> pixels;          // as presented; blending is off
};

std::vector<int> script;                // the music position of each frame
std::vector<Frame> recording;
int reads_at_end = 0;

int position_of_row(long row) { return music_position_of(4 + int(row / 128), int(row % 128)); }

// The stretch as the music plays it from order 4, one frame every 50 ms, but with
// the rows 1889 .. 1911 skipped: the jump from 1888 to 1912 passes three flash positions.
std::vector<int> flight_script()
{
    std::vector<int> positions;
    for (long k = 0;; ++k) {
        int p = position_of_row(long(k * ms_per_frame / ms_per_row));
        if (p > 1888 && p < 1912)
            p = 1888;
        positions.push_back(p);
        if (p > 1917)
            break;
    }
    for (int i = 0; i < 5; ++i)
        positions.push_back(1919);      // read only if the scene failed to stop
    return positions;
}

// The offsets that move the fans (slots of 10000) and the rings (of 4000) towards the viewer.
int fan_offset(float t) { return truncate_to_int(double(t) * 300) % 10000; }
int ring_offset(float t) { return truncate_to_int(double(t) * 300) % 4000; }

// A point as the scene bends it by depth, then projected through the frame's camera.
MeshVertex bent_and_projected(const Frame& f, std::int32_t x, std::int32_t y, std::int32_t z)
{
    rotate_point(x, y, z, float(z * std::sin(pi * f.t / 140) / 900), float(z * std::sin(pi * f.t / 190) / 900), 0.0f);
    const MeshVertex bent = rotated_point;
    view_angle_x = f.angle_x;
    view_angle_y = f.angle_y;
    view_angle_z = f.angle_z;
    view_position = f.position_3d;
    MeshVertex out;
    transform_vertices(&bent, &out, 1, 1, 8, 0, 0, 0);
    return out;
}

bool same(const MeshVertex& a, const MeshVertex& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

// Blade 0, row 0 of a fan, column 0 (the tip) or 1, turned by angle about z.
MeshVertex blade_point(const Frame& f, int column, std::int32_t depth, std::int32_t pitch, float angle)
{
    const std::int32_t x = column == 0 ? -360 : truncate_to_int(-360 * std::cos(pi / 4));
    rotate_point(x, -2700, truncate_to_int(pitch * 1.4) + depth, 0.0f, 0.0f, angle);
    const MeshVertex turned = rotated_point;
    return bent_and_projected(f, turned.x, turned.y, turned.z);
}

// How far the fans have turned, without the direction.
double fan_turn(const Frame& f)
{
    static const float spin_table[32] = {2,  3,  4,  4,  5,  6,  7,  7,  8,  9,  10, 10, 11, 12, 13, 13,
                                         14, 15, 16, 16, 17, 18, 19, 19, 20, 21, 22, 22, 23, 24, 25, 25};
    if (f.position < 1120)
        return 0.0;
    if (f.position < 1152)
        return double(spin_table[f.position - 1120]) * 1.82 * double(3.84f);
    return (double(f.t) - 0.3) * double(3.84f);
}

struct FanTunnel : ::testing::Test {
    static void SetUpTestSuite()
    {
        test_backend_install();
        start_up();
        precalculate();
        TestBackend& backend = test_backend_install();
        reset_run_state();
        start_up();
        timer_enabled = 1;
        blend_enabled = 0;
        first_face = 0;
        script = flight_script();
        backend.position_of = [](long read) {
            const int p = script[std::size_t(read) < script.size() ? std::size_t(read) : script.size() - 1];
            return std::uint32_t(p >> 8) | std::uint32_t(p & 255) << 16;
        };
        backend.on_lock = [](TestBackend&) {
            Frame f = {script[recording.size()], SceneTime, anim_time, fade_colour, view_angle_x, view_angle_y,
                       view_angle_z, view_position, std::vector<MeshVertex>(ProjectedVertices, ProjectedVertices + vertices),
                       {}, std::vector<Pixel>(WorkFrame, WorkFrame + frame_pixels)};
            for (int i = 0; i < vertices; ++i)
                f.shades.push_back(VertexColours[i * 3]);
            recording.push_back(std::move(f));
        };
        backend.ms_per_present = ms_per_frame;
        // What an earlier scene may leave: a stale fade that the scene must reset.
        fade_colour = 0x00123456;
        fade_ramp_state = 1;
        fade_base_r = fade_base_g = fade_base_b = 200;
        start_music(nullptr, 0);
        scene_parameter = 50;
        fan_tunnel_run();
        reads_at_end = int(backend.position_reads);
        music_free();
        backend.on_lock = nullptr;
    }

    static void TearDownTestSuite() { reset_run_state(); }
};

TEST_F(FanTunnel, EndsAfterShowingTheFrameThatPasses1917)
{
    const std::size_t last = std::size_t(std::find(script.begin(), script.end(), 1918) - script.begin());
    ASSERT_EQ(recording.size(), last + 1);
    EXPECT_EQ(recording.back().position, 1918);
    EXPECT_EQ(recording[last - 1].position, 1917);
    EXPECT_EQ(std::size_t(reads_at_end), last + 1);   // one position read a frame
    EXPECT_EQ(recording.front().fade, 0u);             // the stale fade is gone from the first frame on
}

TEST_F(FanTunnel, WallFollowsTheBentAxisAndTheCamera)
{
    for (std::size_t n = 0; n < recording.size(); n += 37) {
        const Frame& f = recording[n];
        // The camera circles the axis, aimed 8000 ahead at a point that sways with the tunnel.
        view_position = {float(1250 * std::cos(pi * f.t / 50)), float(1250 * std::cos(0.03 * pi * f.t)), 0.0f};
        view_target = {float(-90 * std::sin(pi * f.t / 140)), float(90 * std::sin(pi * f.t / 190)), 8000.0f};
        aim_view();
        ASSERT_EQ(view_angle_x, f.angle_x) << "frame " << n;
        ASSERT_EQ(view_angle_y, f.angle_y) << "frame " << n;
        ASSERT_EQ(float(8 * std::sin(pi * f.t / 93)), f.angle_z) << "frame " << n;
        for (int j = 0; j < 21; ++j)
            for (int k = 0; k < 11; ++k) {
                const double r = j % 4 == 3 ? 3000 : 3900;     // every fourth ring is a narrow rib
                const MeshVertex expected =
                    bent_and_projected(f, truncate_to_int(-r * std::cos(0.2 * pi * k)),
                                       truncate_to_int(r * std::sin(0.2 * pi * k)), ring_offset(f.t) - 20000 + 1000 * j);
                ASSERT_TRUE(same(f.projected[11 * j + k], expected)) << "frame " << n << " ring " << j << " point " << k;
            }
    }
}

TEST_F(FanTunnel, FansTurnFrom1120EachAgainstTheOneBeforeIt)
{
    // The direction flips whenever the slots wrap back, starting positive; the fan that
    // changes slot keeps its angle and its bulge (which blade column leans out most).
    int sign = 1, previous_offset = 0, turning_frames = 0, still_frames = 0, wraps = 0;
    for (std::size_t n = 0; n < recording.size(); ++n) {
        const Frame& f = recording[n];
        const int d = fan_offset(f.t);
        if (d < previous_offset) {
            sign = -sign;
            ++wraps;
        }
        previous_offset = d;
        const float g = float(sign * fan_turn(f));
        const std::int32_t z0 = d - 20000, z1 = d - 10000;
        ASSERT_TRUE(same(f.projected[first_blade], blade_point(f, 0, z0, 0, g))) << "frame " << n;
        ASSERT_TRUE(same(f.projected[first_blade + 60], blade_point(f, 0, z1, 0, -g))) << "frame " << n;
        ASSERT_TRUE(same(f.projected[first_blade + 1], blade_point(f, 1, z0, sign > 0 ? 80 : 30, g))) << "frame " << n;
        ASSERT_TRUE(same(f.projected[first_blade + 61], blade_point(f, 1, z1, sign > 0 ? 30 : 80, -g))) << "frame " << n;
        if (f.position < 1120)
            still_frames += 1;
        else if (g != 0.0f)
            turning_frames += 1;
    }
    EXPECT_GT(still_frames, 50);
    EXPECT_GT(turning_frames, 400);
    EXPECT_GT(wraps, 10);
}

TEST_F(FanTunnel, FloorArrivesInFiveStepsOnceTheMusicReaches1368)
{
    // One step of 4000 at the first frame at 1368 or later, then one each time the rings wrap back.
    int distance = 20000, previous_offset = 0, steps_seen = 0;
    bool moved_once = false;
    for (std::size_t n = 0; n < recording.size(); ++n) {
        const Frame& f = recording[n];
        const int e = ring_offset(f.t);
        const bool wrapped = e < previous_offset;
        previous_offset = e;
        if (f.position >= 1368 && (!moved_once || wrapped) && distance > 0) {
            distance -= 4000;
            moved_once = true;
            ++steps_seen;
        }
        // Row 10, column 0 on its wave, and the last row, which drops into the wall.
        const double wave = (10 + double(f.t) * double(0.14285715f)) * pi / 2;
        const MeshVertex row_10 =
            bent_and_projected(f, 3045, truncate_to_int(240 * std::sin(wave) + 2100), e - 10000 - distance);
        const MeshVertex row_20 = bent_and_projected(f, 3045, 4000, e - distance);
        ASSERT_TRUE(same(f.projected[first_floor + 80], row_10)) << "frame " << n << " distance " << distance;
        ASSERT_TRUE(same(f.projected[first_floor + 160], row_20)) << "frame " << n << " distance " << distance;
        // Fogged by the depth the scene gives, not the bent one; the floor is never fully clear.
        for (int j = 0; j < 21; ++j) {
            auto shade = [](int z, int least) { return std::min(std::max(-z / 33 - 210, least), 255); };
            ASSERT_EQ(f.shades[11 * j], shade(e - 20000 + 1000 * j, 0)) << "frame " << n << " ring " << j;
            ASSERT_EQ(f.shades[first_floor + 8 * j + 7], shade(e - 20000 - distance + 1000 * j, 110))
                << "frame " << n << " floor row " << j;
        }
        if (f.position < 1368) {
            ASSERT_EQ(distance, 20000);
        }
    }
    EXPECT_EQ(steps_seen, 5);
    EXPECT_EQ(distance, 0);
}

TEST_F(FanTunnel, FlashesOrangeOncePerPositionCatchingUpAfterAJump)
{
    float flash_time = -1;
    std::vector<int> flash_positions;
    int fired = 0;
    const int flash_at[4] = {1888, 1896, 1908, 1912};
    for (std::size_t n = 0; n < recording.size(); ++n) {
        const Frame& f = recording[n];
        const int before = fired;
        while (fired < 4 && f.position >= flash_at[fired])
            ++fired;
        if (fired != before) {
            flash_time = f.scene_time;
            flash_positions.push_back(f.position);
        }
        Pixel expected = 0;
        if (flash_time >= 0) {
            const int step = truncate_to_int(double(f.scene_time) - double(flash_time)) / 3;
            expected = Pixel(std::max(255 - 32 * step, 0)) << 16 | Pixel(std::max(128 - 32 * step, 0)) << 8;
        }
        ASSERT_EQ(f.fade, expected) << "frame " << n << " at " << f.position;
        if (fired != before) {          // added to the whole picture, saturating
            for (Pixel p : f.pixels)
                ASSERT_TRUE((p >> 16 & 0xFF) == 255 && (p >> 8 & 0xFF) >= 128) << "frame " << n;
        }
    }
    EXPECT_EQ(flash_positions, (std::vector<int>{1888, 1912}));
}

TEST_F(FanTunnel, StopsAtOnceAfterAQuitAndAfterOneFrameWhenSuppressed)
{
    struct Case { const char* name; int quit, suppressed, presents, reads; bool drawn; } const cases[] = {
        {"quit requested", 1, 0, 0, 0, false},
        {"presentation suppressed", 0, 1, 0, 1, true},
    };
    for (const Case& c : cases) {
        TestBackend& backend = test_backend_install();
        start_up();
        timer_enabled = 1;
        backend.position_of = [](long) { return std::uint32_t(4) | 100u << 16; };   // 1124: the scene would go on
        start_music(nullptr, 0);
        for (Pixel& p : WorkFrame)
            p = 0x00204060;
        quit_requested = c.quit;
        presentation_suppressed = std::uint8_t(c.suppressed);
        const int presents = backend.presents;
        fan_tunnel_run();
        quit_requested = 0;
        presentation_suppressed = 0;
        EXPECT_EQ(backend.presents - presents, c.presents) << c.name;
        EXPECT_EQ(backend.position_reads, c.reads) << c.name;
        bool changed = false;
        for (Pixel p : WorkFrame)
            changed |= p != 0x00204060;
        EXPECT_EQ(changed, c.drawn) << c.name;
        music_free();
    }
}

} // namespace
