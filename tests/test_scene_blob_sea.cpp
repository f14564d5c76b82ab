// Scene 11, the blob sea, after the real precalculation, driven frame by frame through
// the test backend's music positions and clock. The scene keeps its mesh to itself,
// so the tests look at what it leaves in the shared tables (ProjectedVertices,
// VertexColours) and at the frames it presents.
#include <gtest/gtest.h>

#include <numbers>

#include "scene_test.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "display/display.h"
#include "engine3d/engine3d.h"
#include "scenes/blob_sea.h"
#include "scenes/scenes.h"
#include "shell/shell.h"
#include "texture/texture_ops.h"

using namespace mirelo;

namespace {

using std::numbers::pi;

struct Frame {
    std::vector<Pixel> pixels;          // the WorkFrame as presented (blending is off)
    float scene_time;
};

struct BlobSea : SceneTest<Frame> {
    Frame capture() override { return {std::vector<Pixel>(WorkFrame, WorkFrame + frame_pixels), SceneTime}; }

    void run(std::vector<int> script, std::uint32_t ms_per_frame = 0)
    {
        play(blob_sea_run, std::move(script), ms_per_frame, 60);
    }
};

// The camera at scene time t (anim_time), as the scene flies it.
void aim_camera(float t)
{
    const double a = pi * double(t);
    view_position = {float(3600 * std::sin(a / 53)), float(-700 * std::cos(a / 27)), float(3600 * std::cos(a / 45))};
    view_target = {float(700 * std::sin(a / 87)), float(700 * std::cos(a / 67)), float(400 * std::cos(a / 79))};
    aim_view();
    view_angle_z = float(25 * std::sin(a / 27));
}

MeshVertex project(MeshVertex p)
{
    MeshVertex out;
    transform_vertices(&p, &out, 1, 1, 9, 0, 0, 0);
    return out;
}

void expect_projected(int vertex, MeshVertex world, const char* what)
{
    const MeshVertex want = project(world), got = ProjectedVertices[vertex];
    EXPECT_TRUE(got.x == want.x && got.y == want.y && got.z == want.z)
        << what << " vertex " << vertex << ": (" << got.x << ", " << got.y << ", " << got.z << ") not ("
        << want.x << ", " << want.y << ", " << want.z << ")";
}

// ---------------------------------------------------------------- textures

// Arguments after each opcode; a script shorter than its array would end early on
// the zero padding, a longer one would not compile.
int script_words(const std::int16_t* script)
{
    using namespace texture_op;
    int n = 1;
    while (true) {
        const std::int16_t op = script[n++];
        switch (op) {
        case end: return n;
        case plasma: case displace: n += 4; break;
        case light_spots: case random_walks: n += 7; break;
        case blur: case blend_saved: case emboss: n += 1; break;
        case mirror4: n += 2; break;
        case blocks: case sine_warp: n += 6; break;
        case scale_rgb: case spotlight: case hsv_adjust: n += 3; break;
        case invert: case clear: case save: break;
        default: return -n;
        }
    }
}

TEST_F(BlobSea, ScriptsEndOnTheirLastWordAndTexturesAreMade)
{
    struct { const char* name; const std::int16_t* script; int words; const Pixel* texture; } const cases[] = {
        {"SeaTexture", SeaTextureScript.data(), int(SeaTextureScript.size()), SeaTexture},
        {"ColumnTexture", ColumnTextureScript.data(), int(ColumnTextureScript.size()), ColumnTexture},
        {"BlobTexture", BlobTextureScript.data(), int(BlobTextureScript.size()), BlobTexture},
        {"ShellTexture", ShellTextureScript.data(), int(ShellTextureScript.size()), ShellTexture},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(script_words(c.script), c.words) << c.name;
        int lit = 0;
        for (int i = 0; i < 256 * 256; ++i)
            lit += (c.texture[i] & 0xFFFFFF) != 0;
        EXPECT_GT(lit, 256 * 256 / 2) << c.name;
    }
    // The glow is pale (0xE0E0E0 taken off a white flare): its brightest texel is grey.
    Pixel brightest = 0;
    for (Pixel p : BlobGlowTexture)
        brightest = std::max(brightest, p & 0xFFFFFF);
    EXPECT_GT(brightest & 0xFF, 0u);
    EXPECT_EQ(brightest & 0xFF, (brightest >> 8) & 0xFF);
    EXPECT_EQ(brightest & 0xFF, (brightest >> 16) & 0xFF);
}

// ---------------------------------------------------------------- ends and quits

TEST_F(BlobSea, EndsOnlyByTheMusicOrAQuit)
{
    struct Case {
        const char* name;
        std::vector<int> script;
        int quit, suppressed, presents;
        long reads;
    } const cases[] = {
        {"past its end", {3968}, 0, 0, 1, 1},                          // one frame drawn and shown
        {"nothing playing", {65535}, 0, 0, 1, 1},
        {"last row of order 15", {3967, 3968}, 0, 0, 2, 2},
        {"after a quit", {3500}, 1, 0, 0, 0},                          // nothing drawn
        {"suppressed", {3424, 3500, 3600, 3950, 3968}, 0, 1, 0, 5},    // runs on unseen until the music ends
    };
    for (const Case& c : cases) {
        quit_requested = c.quit;
        presentation_suppressed = c.suppressed;
        clear_frame(0x123456);
        const int presents = backend->presents;
        const long reads = backend->position_reads;
        run(c.script);
        EXPECT_EQ(backend->presents - presents, c.presents) << c.name;
        EXPECT_EQ(backend->position_reads - reads, c.reads) << c.name;
        EXPECT_EQ(WorkFrame[0] != 0x123456, c.quit == 0) << c.name;
    }
}

// ---------------------------------------------------------------- the picture

TEST_F(BlobSea, CrossFadesFromThePreviousPictureUntilOrder14)
{
    for (Pixel& p : WorkFrame)
        p = 0x80FF00FF;                 // the bouncing balls' last picture, all four bytes distinct
    crossfade_amount = -7;
    // SceneTime stays 0: every frame draws the same picture before the cross-fade.
    run({3424, 3440, 3584, 3968});
    ASSERT_EQ(frames.size(), 4u);
    const std::vector<Pixel>& scene = frames[2].pixels;     // order 14: no cross-fade
    int sky = 0;
    for (int i = 0; i < frame_pixels; ++i) {
        ASSERT_EQ(frames[0].pixels[i], 0x80FF00FFu) << i;   // amount 0: the old picture as it was
        Pixel mixed = 0;
        for (int shift = 0; shift < 32; shift += 8)
            mixed |= ((((0x80FF00FFu >> shift) & 255) * 128 + ((scene[i] >> shift) & 255) * 128) >> 8) << shift;
        ASSERT_EQ(frames[1].pixels[i], mixed) << i;          // amount 128 at row 112
        sky += (scene[i] & 0xFFFFFF) == 0x00C8FF;
    }
    EXPECT_GT(sky, 0);                  // the sky shows between the planes
    EXPECT_EQ(crossfade_amount, 128);   // left alone from order 14 on
}

TEST_F(BlobSea, DissolvesToBlackFromRow96OfOrder15)
{
    // 22.5 SceneTime units a frame; the dissolve runs 4.4 thresholds a unit.
    run({3935, 3936, 3936, 3936, 3936, 3968}, 500);
    ASSERT_EQ(frames.size(), 6u);
    auto black = [](const Frame& f) {
        int n = 0;
        for (Pixel p : f.pixels)
            n += (p & 0xFFFFFF) == 0;
        return n;
    };
    EXPECT_LT(black(frames[0]), frame_pixels / 100);        // not started
    EXPECT_LT(black(frames[1]), frame_pixels / 20);         // started: threshold 255
    EXPECT_GT(black(frames[2]), black(frames[1]));          // 99 units in
    EXPECT_GT(black(frames[3]), black(frames[2]));
    EXPECT_LT(black(frames[3]), frame_pixels);
    EXPECT_EQ(black(frames[4]), frame_pixels);              // past 255: done
    EXPECT_EQ(black(frames[5]), frame_pixels);
}

// ---------------------------------------------------------------- the mesh

TEST_F(BlobSea, FirstFrameHasTheSeaColumnsAndBlobsInPlace)
{
    run({3600, 3968});
    ASSERT_EQ(frames.size(), 2u);
    aim_camera(0.0f);                   // from (0, -700, 3600) toward (0, 700, 400)
    // At t = 0 the ripple is 350 sin(pi / 2 (k div 3 + j)): 0 on even phases, -350 or
    // +350 on odd ones; plane 0 (vertices 0..255) is plane 1 mirrored in x and y.
    struct { int vertex; MeshVertex world; } const sea[] = {
        {256 + 0, {11100, -2880, -11100}},          // plane 1, row 0, column 0
        {256 + 3, {6660, -3230, -11100}},           // column 3: phase 1
        {256 + 16 + 3, {6660, -2880, -9620}},       // row 1, column 3: phase 2
        {256 + 16 * 2 + 15, {-11100, -2530, -8140}},// row 2, column 15: phase 7
        {0 + 3, {-6660, 3230, -11100}},             // plane 0, row 0, column 3
        {254, {9620, 2530, 11100}},                 // plane 0, row 15, column 14: phase 19
    };
    for (const auto& s : sea)
        expect_projected(s.vertex, s.world, "sea");
    // The columns stand 5000 out at 45-degree steps; the wave at their feet leaves the
    // even ones half-swollen (s = 0), column 1 stretched thin (s = 1) and column 3 at
    // its fattest (s = -1). Vertex 512 + 36 c + 9 ring + point.
    struct { int column, ring, point; std::int32_t x, y, z; } const columns[] = {
        {0, 0, 0, 4500, -3099, 0},      // H = 2066: rings at -1.5 H .. 1.5 H, r = 500 at the ends
        {0, 1, 0, 4241, -1033, 0},      // r = trunc(300 sin(pi / 3) + 500) = 759
        {0, 3, 4, 5500, 3099, 0},       // the far side of the ring
        {1, 1, 0, 4500, -1150, 0},      // H = 2300, r = 500 throughout
        {3, 2, 0, 3981, 916, 0},        // H = 1833, r = trunc(600 sin(2 pi / 3) + 500) = 1019
    };
    for (const auto& c : columns) {
        rotate_point(c.x, c.y, c.z, 0.0f, float(32 * c.column), 0.0f);
        expect_projected(512 + 36 * c.column + 9 * c.ring + c.point, rotated_point, "column");
    }
    // Each blob's last point is the sphere's centre, which the wobble keeps at the
    // blob's centre in both the core and the shell.
    const MeshVertex centres[3] = {{0, 0, 1400}, {-1300, 0, -1300}, {1300, 0, -1300}};
    for (int b = 0; b < 3; ++b) {
        expect_projected(800 + 67 * b + 66, centres[b], "core centre");
        expect_projected(1001 + 67 * b + 66, centres[b], "shell centre");
    }
    // The water fades with view depth: shade -z / 45, clamped both ways.
    int nearest = 0, farthest = 0;
    for (int i = 0; i < 512; ++i) {
        const int shade = std::clamp(-ProjectedVertices[i].z / 45, 0, 255);
        ASSERT_EQ(VertexColours[3 * i], shade) << i;
        nearest += shade == 0;
        farthest += shade == 255;
    }
    EXPECT_GT(nearest, 0);
    EXPECT_GT(farthest, 0);
}

// The blobs built independently of the scene: the sphere mirrored in x, wobbled, swayed and
// scaled round their centres, each blob's phase ahead of the last.
std::vector<MeshVertex> expected_blobs(float t)
{
    sphere_subdivision_level = 2;
    build_sphere_mesh(350);
    std::vector<MeshVertex> sphere(GenVertices, GenVertices + 67);
    // The welded list's unused last point, zero when the scene copied it; rebuilt after
    // the precalculation's level-3 spheres, the generators' tail is no longer zero.
    sphere[66] = {0, 0, 0};
    struct { float phase; MeshVertex centre; } const blobs[3] = {
        {0, {0, 0, 1400}}, {99, {-1300, 0, -1300}}, {42, {1300, 0, -1300}}};
    std::vector<MeshVertex> out(402);
    for (int b = 0; b < 3; ++b)
        for (int p = 0; p < 67; ++p) {
            const double phi = blobs[b].phase + double(t);
            const int x = -sphere[p].x, y = sphere[p].y, z = sphere[p].z;
            const int xw = int(std::trunc(x * (2.0 / 3 * std::sin((phi + y / 9) * pi / 57) + 1.2)));
            const double a = (phi + xw / 25) * pi;
            const int zw = int(std::trunc(z * (2.0 / 3 * std::sin(a / 70) + 1.2)));
            rotate_point(xw, y, zw, float(10 * std::sin((phi + y / 22) * pi / 40)), 0.0f,
                         float(15 * std::sin(a / 78)));
            const MeshVertex q = rotated_point, c = blobs[b].centre;
            for (int shell = 0; shell < 2; ++shell) {
                const double k = shell ? 1.9 : 1.5;
                out[201 * shell + 67 * b + p] = {int(std::trunc(k * q.x + c.x)), int(std::trunc(k * q.y + c.y)),
                                                 int(std::trunc(k * q.z + c.z))};
            }
        }
    return out;
}

TEST_F(BlobSea, BlobsPulseOutOfStepFromSceneTimeEvenWhileDissolving)
{
    // 8800 ms a frame: about 396 SceneTime units, 99 of t. The last frame is drawn
    // after two dissolve steps have moved anim_time.
    run({3600, 3936, 3936, 3968}, 8800);
    ASSERT_EQ(frames.size(), 4u);
    const float t = float(double(frames.back().scene_time) * 0.25);
    ASSERT_GT(t, 290.0f);
    const std::vector<MeshVertex> projected(ProjectedVertices + 800, ProjectedVertices + 1202);
    const std::vector<MeshVertex> world = expected_blobs(t);
    aim_camera(t);
    int wrong = 0;
    for (int i = 0; i < 402; ++i) {
        const MeshVertex want = project(world[i]);
        wrong += projected[i].x != want.x || projected[i].y != want.y || projected[i].z != want.z;
    }
    EXPECT_EQ(wrong, 0);
}

} // namespace
