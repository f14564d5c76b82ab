// The triangle rasterizers, draw_object's tests and dispatch, sprites, the glow
// texture and the render-target contract.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "display/display.h"
#include "engine3d/engine3d_local.h"
#include "platform/files.h"
#include "shell/shell.h"
#include "texture/texture.h"

using namespace mirelo;

namespace {

// The top byte is 0 and the other three differ from one another, so a swapped or partly written
// channel shows up in an exact comparison.
constexpr Pixel background = 0x00102030;
constexpr Pixel index_marker = 0x00800000;   // red byte of IndexTexture: a drawn texel is never the background

Pixel IndexTexture[65536];   // texel i = i | marker: a pixel names the texel it came from
Pixel ZeroTexture[65536];
Pixel ConstTexture[65536];   // every texel const_texel
Pixel TintTexture[65536];    // every texel 0x00804020
constexpr Pixel const_texel = 0x10203040;

// The constructor of the global below runs before main, so the three textures are filled before a
// test starts. ZeroTexture needs no loop because static storage starts at zero.
struct TexturesReady {
    TexturesReady()
    {
        for (int i = 0; i < 65536; ++i) {
            IndexTexture[i] = Pixel(i) | index_marker;
            ConstTexture[i] = const_texel;
            TintTexture[i] = 0x00804020;
        }
    }
} textures_ready;

// The order of the enumerators must match the array in member_name, which is indexed by the
// enumerator's integer value.
enum class Member { textured, envmapped, tinted, flat };
const char* member_name(Member m)
{
    const char* names[] = {"textured", "envmapped", "tinted", "flat"};
    return names[int(m)];
}

// The default values let a test write {x, y} when depth and texture coordinates do not matter;
// they are then 0.
struct Corner { int x, y, z = 0, u = 0, v = 0; };

// Loads the three entries of TriangleSetup that the rasterizers read. The same u and v serve as
// texture and environment coordinates. The constants are neutral: a tint of 128 returns the texel
// unchanged, and a shade of 0 gives the source colour with nothing of the destination. Tests that
// need other values overwrite the entries after this call.
void set_triangle(const Corner& a, const Corner& b, const Corner& c)
{
    const Corner corners[3] = {a, b, c};
    for (int k = 0; k < 3; ++k)
        TriangleSetup[k] = {corners[k].x, corners[k].y, corners[k].z, corners[k].u, corners[k].v,
                            corners[k].u, corners[k].v, 128, 128, 128, 0};
}

// The environment texture is all zero, so the envmapped sum leaves the texel index readable. The
// flat member has no texel and paints one colour everywhere.
void draw_member(Member m)   // opaque, depth-writing variants; the texels name their index
{
    switch (m) {
    case Member::textured: draw_textured_triangle(IndexTexture, 0); break;
    case Member::envmapped: draw_envmapped_triangle(IndexTexture, ZeroTexture); break;
    case Member::tinted: draw_tinted_triangle(IndexTexture); break;
    case Member::flat: draw_flat_triangle(0x00ABCDEF, 0); break;
    }
}

// Coverage is read from the depth, not the colour, so it works for a source of any colour. It
// holds only for modes that write depth, after a clear that reset the depth.
bool drawn(int x, int y) { return ZBuffer[y * frame_width + x] != depth_empty; }
Pixel pixel(int x, int y) { return WorkFrame[y * frame_width + x]; }

// The engine keeps its state in globals, so each test starts from the same values, and TearDown
// restores them for whatever runs next. VertexColours and TriangleSetup are not reset here: a test
// that changes VertexColours must zero them itself, and one that rasterizes directly must fill
// TriangleSetup first.
class Engine : public ::testing::Test {
protected:
    void SetUp() override
    {
        set_render_target(WorkTarget);
        clear_frame(background);
        // Used by draw_object as the near limit: a face with a vertex at z = 50 or more is
        // skipped, while 49 still draws.
        scene_parameter = 50;
        first_face = 0;
        view_angle_x = view_angle_y = view_angle_z = 0.0f;
        view_position = {0, 0, 0};
        screen_centre_x = 160;
        screen_centre_y = 100;
    }
    void TearDown() override { SetUp(); }
};

const Member all_members[] = {Member::textured, Member::envmapped, Member::tinted, Member::flat};

// ---------------------------------------------------------------- coverage and clipping

TEST_F(Engine, CoverageOfHalvesInEveryMemberAndVertexOrder)
{
    // columns gives the number of pixels expected in a row, counted from x = 0, and rows the
    // number of rows. The lambdas capture nothing, so they convert to plain function pointers.
    struct Shape { Corner a, b, c; int (*columns)(int row); int rows; };
    const Shape shapes[] = {
        {{0, 0}, {10, 0}, {0, 10}, [](int r) { return 10 - r; }, 10},   // flat top: lower half only
        {{0, 0}, {0, 10}, {10, 10}, [](int r) { return r; }, 10},       // flat bottom: upper half only
        {{20, 5}, {60, 5}, {100, 5}, [](int) { return 0; }, 0},         // all y equal
    };
    // The six permutations cover both windings, since the rasterizers themselves do no back-face
    // test, and put each corner in turn first, so the vertex sorting is exercised.
    const int orders[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
    for (Member m : all_members)
        for (const Shape& s : shapes)
            for (const auto& order : orders) {
                clear_frame(background);
                const Corner corners[3] = {s.a, s.b, s.c};
                set_triangle(corners[order[0]], corners[order[1]], corners[order[2]]);
                draw_member(m);
                int wrong = 0;
                for (int y = 0; y < 20; ++y)
                    for (int x = 0; x < 120; ++x) {
                        // Right and bottom edges are exclusive. In the first shape row 3 fills x =
                        // 0 to 6, seven pixels, and row 10 stays empty. The scanned area reaches
                        // past each of the first two shapes, so an extra pixel is counted as well
                        // as a missing one.
                        bool expected = y < s.rows && x < s.columns(y);
                        wrong += drawn(x, y) != expected;
                    }
                EXPECT_EQ(wrong, 0) << member_name(m) << " shape " << &s - shapes << " order " << order[0]
                                    << order[1] << order[2];
            }
}

// The same triangle moved off an edge of the frame draws the same values where it is
// still visible: rows above the screen are stepped, clipped spans advance their
// attributes. The left clip advances the full 16.16 values while the pixels step only
// their 8.8 lanes, so there the 16.16 members may read a neighbouring texel.
TEST_F(Engine, ClippedTrianglesKeepTheirValues)
{
    static std::vector<Pixel> reference, moved;
    static std::vector<std::int32_t> reference_depth, moved_depth;
    struct Shift { int dx, dy; };
    // Up, left, up and left together, right, and down. The unshifted triangle spans x 20 to 250
    // and y 0 to 150 and so lies wholly inside the frame; each shift pushes part of it over an
    // edge, for example x = 250 to 400 with dx = 150.
    const Shift shifts[] = {{0, -20}, {0, -40}, {-50, 0}, {-50, -40}, {150, 0}, {0, 120}};
    for (Member m : all_members) {
        // Draws one shifted copy and saves colour and depth, because the next call clears both.
        // The shift changes x and y only, so corresponding pixels should carry the same
        // attributes.
        auto render = [&](int dx, int dy, std::vector<Pixel>& picture, std::vector<std::int32_t>& depth) {
            clear_frame(background);
            set_triangle({20 + dx, 0 + dy, 100, 3, 7}, {250 + dx, 40 + dy, 60, 60, 250},
                         {40 + dx, 150 + dy, 10, 200, 30});
            draw_member(m);
            picture.assign(WorkFrame, WorkFrame + frame_pixels);
            depth.assign(ZBuffer, ZBuffer + frame_pixels);
        };
        render(0, 0, reference, reference_depth);
        for (const Shift& s : shifts) {
            render(s.dx, s.dy, moved, moved_depth);
            // Only a left shift of these two members gets the one-texel tolerance; the tinted and
            // flat members must match exactly under every shift.
            const bool lanes_rounded = s.dx < 0 && (m == Member::textured || m == Member::envmapped);
            int mismatches = 0, far_off = 0;
            for (int y = 0; y < frame_height; ++y)
                for (int x = 0; x < frame_width; ++x) {
                    // Maps a pixel of the moved picture back to the reference: with dx = -50,
                    // column 0 shows what column 50 showed. A position that maps outside the
                    // reference frame was never covered, so background and empty depth are
                    // expected there.
                    const int rx = x - s.dx, ry = y - s.dy, i = y * frame_width + x;
                    const bool inside = rx >= 0 && rx < frame_width && ry >= 0 && ry < frame_height;
                    const Pixel want = inside ? reference[ry * frame_width + rx] : background;
                    const std::int32_t want_depth = inside ? reference_depth[ry * frame_width + rx] : depth_empty;
                    // Depth gets no tolerance, not even where the texels do, and uncovered pixels
                    // must still be exactly background.
                    mismatches += moved_depth[i] != want_depth;
                    if (!lanes_rounded || want == background) {
                        mismatches += moved[i] != want;
                    } else {
                        // The texel name is split into its two index bytes, and each may be off by
                        // one; the bytes above them must be equal. The differences need no wrap
                        // handling because the coordinates used here stay between 3 and 250.
                        const int du = int((moved[i] >> 8) & 255) - int((want >> 8) & 255);
                        const int dv = int(moved[i] & 255) - int(want & 255);
                        far_off += std::abs(du) > 1 || std::abs(dv) > 1 || (moved[i] & ~0xFFFFu) != (want & ~0xFFFFu);
                    }
                }
            EXPECT_EQ(mismatches, 0) << member_name(m) << " shifted " << s.dx << ", " << s.dy;
            EXPECT_EQ(far_off, 0) << member_name(m) << " shifted " << s.dx << ", " << s.dy;
        }
    }
}

TEST_F(Engine, TrianglesFarOffTheFrameDrawNothingOutside)
{
    // Wider and taller than the frame on every side; the sanitized build checks each write.
    for (Member m : all_members) {
        clear_frame(background);
        // All four frame corners lie inside this triangle, so every edge of the frame clips it.
        // Its z is 0, which still differs from depth_empty, so drawn() can see it.
        set_triangle({-5000, -3000}, {9000, 100}, {100, 9000});
        draw_member(m);
        EXPECT_TRUE(drawn(0, 0) && drawn(319, 0) && drawn(0, 199) && drawn(319, 199)) << member_name(m);
    }
}

// ---------------------------------------------------------------- depth

TEST_F(Engine, EqualDepthPassesAndDepthIsZTimes65536)
{
    set_triangle({0, 0, 7}, {40, 0, 7}, {0, 40, 7});
    draw_flat_triangle(0x111111, 0);
    // 7 << 16 is 458752, the integer z held in 16.16 form.
    EXPECT_EQ(ZBuffer[5 * frame_width + 5], 7 << 16);
    draw_flat_triangle(0x222222, 0);   // equal depth: drawn again
    EXPECT_EQ(pixel(5, 5), 0x222222u);
    // A larger z is nearer: 6 loses against the stored 7, and the earlier colour stays.
    set_triangle({0, 0, 6}, {40, 0, 6}, {0, 40, 6});
    draw_flat_triangle(0x333333, 0);   // behind
    EXPECT_EQ(pixel(5, 5), 0x222222u);
    // Depth is interpolated from exactly the top vertex.
    set_triangle({100, 10, -300}, {140, 10, 20}, {90, 60, 200});
    draw_flat_triangle(0x444444, 0);
    // The top row runs from z = -300 at x = 100 to z = 20 at x = 140, a rise of 320 over 40
    // pixels. That is 8 per pixel, so the next pixel holds -292 * 65536. The negative value is
    // written as a product because shifting a negative number left is not defined in older C++
    // standards.
    EXPECT_EQ(ZBuffer[10 * frame_width + 100], -300 * 65536);
    EXPECT_EQ(ZBuffer[10 * frame_width + 101], -300 * 65536 + (320 << 16) / 40);
}

TEST_F(Engine, SpanModesThatLeaveTheDepthUntouched)
{
    // draws says whether the first triangle changes the colour, writes_depth whether it changes
    // the depth. The two are independent: textured mode 2 draws without writing depth, and mode 3
    // does neither.
    struct Case { const char* name; void (*draw)(); bool writes_depth; bool draws; };
    const Case cases[] = {
        {"textured 0", [] { draw_textured_triangle(ConstTexture, 0); }, true, true},
        {"textured 1", [] { draw_textured_triangle(ConstTexture, 1); }, true, true},
        {"textured 2", [] { draw_textured_triangle(ConstTexture, 2); }, false, true},
        {"textured 3", [] { draw_textured_triangle(ConstTexture, 3); }, false, false},
        {"envmapped", [] { draw_envmapped_triangle(ConstTexture, ZeroTexture); }, true, true},
        {"tinted", [] { draw_tinted_triangle(ConstTexture); }, true, true},
        {"flat 0", [] { draw_flat_triangle(0x00FFFFFF, 0); }, true, true},
        {"flat 1", [] { draw_flat_triangle(0x00FFFFFF, 1); }, false, true},
        {"flat 200", [] { draw_flat_triangle(0x00FFFFFF, 200); }, false, true},
    };
    for (const Case& c : cases) {
        clear_frame(background);
        set_triangle({0, 0, 30}, {50, 0, 30}, {0, 50, 30});
        c.draw();
        EXPECT_EQ(pixel(5, 5) != background, c.draws) << c.name;
        EXPECT_EQ(drawn(5, 5), c.writes_depth) << c.name;
        set_triangle({0, 0, 10}, {50, 0, 10}, {0, 50, 10});   // behind what was drawn
        // A second triangle at z = 10 probes the depth left behind. It is hidden if the first one
        // stored z = 30, and shows if the depth was still empty. This checks the effect on later
        // drawing as well as the stored value.
        draw_flat_triangle(0x00000001, 0);
        EXPECT_EQ(pixel(5, 5) == 1u, !c.writes_depth) << c.name;
    }
}

// ---------------------------------------------------------------- texels and pixel rules

TEST_F(Engine, TexelCoordinatesWrapAndTheTexturedMemberIsTransposed)
{
    // index holds the texel numbers expected at the first three pixels of row 0. vary_u chooses
    // which coordinate runs along the row; the other stays 0.
    struct Case { const char* name; Member member; bool vary_u; int index[3]; };
    const Case cases[] = {
        {"textured v is the column", Member::textured, false, {255, 0, 1}},
        {"textured u is the row", Member::textured, true, {255 * 256, 0, 256}},
        {"envmapped u is the column", Member::envmapped, true, {255, 0, 1}},
        {"envmapped v is the row", Member::envmapped, false, {255 * 256, 0, 256}},
        {"tinted u is the column", Member::tinted, true, {255, 0, 1}},
        {"tinted v is the row", Member::tinted, false, {255 * 256, 0, 256}},
    };
    for (const Case& c : cases) {
        clear_frame(background);
        // Row 0 runs from coordinate 255 at x = 0 to 355 at x = 100: one texel per pixel.
        Corner a{0, 0}, b{100, 0}, d{0, 100};
        (c.vary_u ? a.u : a.v) = 255;
        (c.vary_u ? b.u : b.v) = 355;
        (c.vary_u ? d.u : d.v) = 255;
        set_triangle(a, b, d);
        draw_member(c.member);
        // Coordinates 255, 256 and 257 must wrap to 255, 0 and 1. Where the running coordinate is
        // the row, they name texels 65280, 0 and 256.
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(pixel(x, 0), Pixel(c.index[x]) | index_marker) << c.name << " pixel " << x;
    }
    // The environment coordinates index the environment texture the same way.
    set_triangle({0, 0}, {100, 0}, {0, 100});
    // set_triangle copied u and v here, so the environment coordinates are set apart after it.
    // With ev fixed at 3 the expected texels are 1023, 768 and 769: the column wraps and the row
    // does not change.
    TriangleSetup[0].eu = TriangleSetup[2].eu = 255;
    TriangleSetup[1].eu = 355;
    TriangleSetup[0].ev = TriangleSetup[1].ev = TriangleSetup[2].ev = 3;
    draw_envmapped_triangle(ZeroTexture, IndexTexture);
    for (int x = 0; x < 3; ++x)
        EXPECT_EQ(pixel(x, 0), Pixel(3 * 256 + (255 + x) % 256) | index_marker);
}

TEST_F(Engine, PixelRulesPerByte)
{
    // Each texture takes 256 KB, so they are static to keep them off the stack.
    static Pixel Texture[65536], Env[65536];
    struct Case {
        const char* name;
        Pixel texel, env, destination;
        int shade, c0, c1, c2;
        int member_mode;   // 0..2 textured span mode, 10 envmapped, 20 tinted, 30/31 flat
        Pixel expected;
    };
    // Shade is the weight of the destination out of 256. At 255, byte 0x10 over 0xF0 gives (16 * 1
    // + 240 * 255) >> 8 = 239, or 0xEF. A tint is a factor over 128, cut off at 255: 0x20 at tint
    // 255 gives 32 * 255 / 128 = 63, or 0x3F, while 0xC0 would reach 382 and becomes 0xFF.
    const Case cases[] = {
        {"translucent shade 0 is the texel", const_texel, 0, 0xF0E0D0C0, 0, 0, 0, 0, 1, const_texel},
        {"translucent shade 128", const_texel, 0, 0xF0E0D0C0, 128, 0, 0, 0, 1, 0x80808080},
        {"translucent shade 255", const_texel, 0, 0xF0E0D0C0, 255, 0, 0, 0, 1, 0xEFDFCFBF},
        {"additive", const_texel, 0, 0x80808080, 0, 0, 0, 0, 2, 0x90A0B0C0},
        {"additive saturates", const_texel, 0, 0xF0E1D0C0, 0, 0, 0, 0, 2, 0xFFFFFFFF},
        {"envmapped saturates", const_texel, 0x01F00000, 0, 0, 0, 0, 0, 10, 0x11FF3040},
        {"tint 128 is the texel", 0xC3A5F00F, 0, 0, 0, 128, 128, 128, 20, 0xC3A5F00F},
        {"tint 255 doubles and saturates", 0x00C04020, 0, 0, 0, 255, 255, 255, 20, 0x00FF7F3F},
        {"tint per byte: blue, green, red", 0x00804020, 0, 0, 0, 255, 128, 0, 20, 0x0000403F},
        {"flat opaque", 0, 0, 0xF0E0D0C0, 0, 0, 0, 0, 30, 0x00ABCDEF},
        {"flat shade 255", 0, 0, 0xF0E0D0C0, 255, 0, 0, 0, 31, 0xEFDFCFC0},
    };
    for (const Case& c : cases) {
        for (int i = 0; i < 65536; ++i) {
            Texture[i] = c.texel;
            Env[i] = c.env;
        }
        clear_frame(c.destination);
        set_triangle({0, 0}, {30, 0}, {0, 30});
        // All three vertices get the same values, so interpolation cannot alter them and the
        // sampled pixel shows the plain blending rule.
        for (TriangleVertex& t : TriangleSetup) {
            t.shade = c.shade;
            t.c0 = c.c0;
            t.c1 = c.c1;
            t.c2 = c.c2;
        }
        // Modes 0 to 2 go straight to the textured member. For the flat member 30 is subtracted,
        // so 30 is opaque and 31 translucent.
        if (c.member_mode <= 2)
            draw_textured_triangle(Texture, c.member_mode);
        else if (c.member_mode == 10)
            draw_envmapped_triangle(Texture, Env);
        else if (c.member_mode == 20)
            draw_tinted_triangle(Texture);
        else
            draw_flat_triangle(0x00ABCDEF, c.member_mode - 30);
        EXPECT_EQ(pixel(3, 3), c.expected) << c.name << std::hex << ": " << pixel(3, 3);
    }
}

TEST(PackedBytes, MatchThePlainPerByteRules)
{
    // The fixed seed makes every run test the same 20000 sets of operands. The arithmetic relies
    // on unsigned wrap-around, which is well defined.
    std::uint32_t state = 12345;
    auto next = [&] { return state = state * 1103515245u + 12345u; };
    for (int n = 0; n < 20000; ++n) {
        const Pixel a = next(), b = next();
        // The weight comes from the top byte because the low bits of this kind of generator repeat
        // after few steps. It stays in 0 to 255, so the first operand keeps a weight of at least
        // 1.
        const std::uint32_t s = next() >> 24;
        Pixel add = 0, sub = 0, mix = 0;
        // The reference works on one byte at a time, so no carry or borrow can reach a neighbour;
        // the packed functions must give the same result on whole words. The largest mix, 255 *
        // 256 >> 8, is 255 and still fits its byte.
        for (int k = 0; k < 32; k += 8) {
            const int x = (a >> k) & 255, y = (b >> k) & 255;
            add |= Pixel(std::min(255, x + y)) << k;
            sub |= Pixel(std::max(0, x - y)) << k;
            mix |= Pixel((x * (256 - int(s)) + y * int(s)) >> 8) << k;
        }
        ASSERT_EQ(add_bytes_saturating(a, b), add);
        ASSERT_EQ(subtract_bytes_saturating(a, b), sub);
        ASSERT_EQ(mix_bytes(a, b, s), mix);
    }
}

// ---------------------------------------------------------------- draw_object

// One face over three projected vertices; every per-face array draw_object may read.
struct OneFace {
    MeshVertex projected[3];
    MeshFace faces[1] = {{0, 1, 2}};
    TexCoord texcoords[3] = {};
    FaceStyle styles[1];
    FaceValue values[1];
    MeshVertex normals[3] = {};

    // The vertices are taken as already projected, so tests give screen positions directly. The
    // meaning of value depends on the mode: a colour for flat faces, a texture through
    // face_value_of for textured ones, a size for sprites.
    OneFace(MeshVertex a, MeshVertex b, MeshVertex c, std::int32_t mode, std::uint32_t param, FaceValue value)
        : projected{a, b, c}, styles{{mode, param}}, values{value} {}
    // The face count is 1 and the arrays hold a single face, so first_face must be 0 here, as
    // SetUp leaves it. Textures not passed are null, so a test must supply those its mode reads.
    void draw(const Pixel* object_texture = nullptr, const Pixel* env = nullptr, const Pixel* sprite = nullptr)
    {
        draw_object(faces, projected, 1, texcoords, object_texture, normals, env, styles, values, sprite);
    }
};

const FaceValue flat_white = 0x00FFFFFF;

TEST_F(Engine, NearAndFarLimits)
{
    // One vertex at or past a limit rejects the whole face: a single z of 50 is enough, and so is
    // a single -95000. The face is not clipped against either plane.
    struct Case { int za, zb, zc; bool drawn; };
    const Case cases[] = {
        {0, 0, 49, true}, {0, 0, 50, false}, {50, 0, 0, false}, {49, 49, 49, true},
        {-94999, -94999, -94999, true}, {-95000, -95000, -95000, false}, {0, -95000, 0, false},
    };
    for (const Case& c : cases) {
        clear_frame(background);
        OneFace face({10, 10, c.za}, {50, 10, c.zb}, {10, 50, c.zc}, face_mode_flat, 0, flat_white);
        face.draw();
        EXPECT_EQ(pixel(15, 15) == 0x00FFFFFFu, c.drawn) << c.za << " " << c.zb << " " << c.zc;
    }
    scene_parameter = -100;   // a scene's own near limit
    // Two vertices lie at -101, in front of the limit, and one exactly on it at -100, which
    // rejects the face. The frame is not cleared again here: the check relies on the last case of
    // the loop having drawn nothing.
    OneFace face({10, 10, -101}, {50, 10, -101}, {10, 50, -100}, face_mode_flat, 0, flat_white);
    face.draw();
    EXPECT_EQ(pixel(15, 15), background);
}

TEST_F(Engine, ClockwiseFacesShowAndDoubleSidedOnesSkipTheTest)
{
    const MeshVertex p0 = {10, 10, 0}, p1 = {50, 10, 0}, p2 = {10, 50, 0};
    struct Case { MeshVertex a, b, c; std::int32_t mode; bool drawn; };
    // Swapping two corners reverses the winding, while rotating all three keeps it, so p1, p2, p0
    // still shows.
    const Case cases[] = {
        {p0, p1, p2, face_mode_flat, true},                        // clockwise with y down
        {p0, p2, p1, face_mode_flat, false},
        {p0, p2, p1, face_mode_flat | face_double_sided, true},
        {p1, p0, p2, face_mode_flat, false},
        {p1, p2, p0, face_mode_flat, true},
    };
    for (const Case& c : cases) {
        clear_frame(background);
        OneFace face(c.a, c.b, c.c, c.mode, 0, flat_white);
        face.draw();
        EXPECT_EQ(pixel(15, 15) == 0x00FFFFFFu, c.drawn) << &c - cases;
    }
}

TEST_F(Engine, TranslucentStyleWithZeroShadesDrawsOpaque)
{
    auto render = [&](std::uint32_t param, int shade) {
        clear_frame(background);
        // Each pixel gets a different value, so mixing in even a little of the destination would
        // change the picture. The product wraps as unsigned arithmetic.
        for (int i = 0; i < frame_pixels; ++i)
            WorkFrame[i] = Pixel(i * 2654435761u);
        OneFace face({5, 5, 0}, {200, 20, 10}, {30, 180, 20}, face_mode_textured, param,
                     face_value_of(IndexTexture));
        face.texcoords[1] = {90, 250, 0};
        face.texcoords[2] = {255, 3, 0};
        // The entries are three bytes per vertex, and the first byte of each is the shade in the
        // translucent modes. Only vertex 1 receives the tested shade.
        VertexColours[0] = VertexColours[3] = VertexColours[6] = 0;
        VertexColours[3] = std::uint8_t(shade);
        face.draw();
        std::vector<Pixel> picture(WorkFrame, WorkFrame + frame_pixels);
        // Depth is appended to the colours, so one vector comparison covers both buffers. A
        // translucent style with zero shades must therefore also write depth like the opaque one.
        picture.insert(picture.end(), ZBuffer, ZBuffer + frame_pixels);
        return picture;
    };
    const std::vector<Pixel> opaque = render(0, 0);
    EXPECT_EQ(render(1, 0), opaque);
    // One non-zero shade among the three vertices is enough to bring back the translucent drawing.
    EXPECT_NE(render(1, 255), opaque);
    VertexColours[3] = 0;
}

TEST_F(Engine, DispatchByModeAndStyle)
{
    struct Case {
        const char* name;
        std::int32_t mode;
        std::uint32_t param;
        FaceValue value;
        MeshVertex normal;      // of all three vertices
        std::uint8_t colour[3]; // VertexColours of all three vertices
        Pixel expected;
    };
    const FaceValue zero = face_value_of(ZeroTexture), constant = face_value_of(ConstTexture);
    // An environment coordinate is the normal's component halved toward zero plus 128: -160 gives
    // 48, -3 gives 127, 5 gives 130 and -1 gives 128. Flat translucent at shade 128 averages white
    // with the background: (255 * 128 + 16 * 128) >> 8 = 135, or 0x87 in red. The additive case
    // can use a plain + because none of its byte sums overflows.
    const Case cases[] = {
        {"object texture", 0, 0x80, zero, {}, {}, const_texel},
        {"additive", 0, 2, constant, {}, {}, 0x10203040 + background},
        {"textured style 3 draws nothing", 0, 3, constant, {}, {}, background},
        {"envmap at (48, 128)", 1, 0, zero, {-160, 0, 0}, {}, (128 * 256 + 48) | index_marker},
        {"envmap halves toward zero", 1, 0, zero, {-3, 5, 0}, {}, (130 * 256 + 127) | index_marker},
        {"envmap of -1 is 128", 1, 0, zero, {-1, -1, 0}, {}, (128 * 256 + 128) | index_marker},
        {"tinted by vertex colours", 2, 0, face_value_of(TintTexture), {}, {255, 128, 0}, 0x0000403F},
        {"flat opaque", 5, 0, 0x00336699, {}, {}, 0x00336699},
        {"flat translucent", 5, 1, 0x00FFFFFF, {}, {128, 0, 0}, 0x00878F97},
        {"mode 4", 4, 0, constant, {}, {}, background},
        {"mode 6", 6, 0, constant, {}, {}, background},
        {"mode 15", 15, 0, constant, {}, {}, background},
    };
    for (const Case& c : cases) {
        clear_frame(background);
        OneFace face({10, 10, 0}, {50, 10, 0}, {10, 50, 0}, c.mode, c.param, c.value);
        for (int v = 0; v < 3; ++v) {
            face.normals[v] = c.normal;
            for (int k = 0; k < 3; ++k)
                VertexColours[v * 3 + k] = c.colour[k];
        }
        // Every case receives both textures, so picking the wrong one changes the pixel. In the
        // first case the face's own texture is zero, and style 0x80 must take the object texture
        // instead.
        face.draw(ConstTexture, IndexTexture);
        EXPECT_EQ(pixel(15, 15), c.expected) << c.name << std::hex << ": " << pixel(15, 15);
    }
    for (int i = 0; i < 9; ++i)
        VertexColours[i] = 0;
}

TEST_F(Engine, FirstFaceStartsTheRange)
{
    static MeshVertex projected[60];
    static MeshFace faces[20];
    static FaceStyle styles[20];
    static FaceValue values[20];
    // Twenty separate triangles 15 pixels apart, the last ending at x = 295, so each face can be
    // recognised by its own pixel inside the frame.
    for (int f = 0; f < 20; ++f) {
        projected[3 * f] = {15 * f, 0, 0};
        projected[3 * f + 1] = {15 * f + 10, 0, 0};
        projected[3 * f + 2] = {15 * f, 10, 0};
        faces[f] = {3 * f, 3 * f + 1, 3 * f + 2};
        styles[f] = {face_mode_flat, 0};
        values[f] = 0x00FFFFFF;
    }
    first_face = 10;
    // The count is relative to first_face: 5 faces from 10 means 10 to 14. Flat faces need no
    // coordinates, normals or textures, so those pointers may be null here.
    draw_object(faces, projected, 5, nullptr, nullptr, nullptr, nullptr, styles, values, nullptr);
    for (int f = 0; f < 20; ++f)
        EXPECT_EQ(pixel(15 * f + 1, 1) == 0x00FFFFFFu, f >= 10 && f < 15) << f;
}

// ---------------------------------------------------------------- sprites

int lit_pixels() { int n = 0; for (Pixel p : WorkFrame) n += p != 0; return n; }

TEST_F(Engine, SpriteFacesScaleWithDepthAndIgnoreTheFaceTests)
{
    static Pixel Unit[65536];
    for (Pixel& p : Unit)
        p = 0x00010101;
    struct Case { int z; int near_limit; bool facing_away; int lit_columns; };
    // The z of the first vertex decides: a negative one makes the face a sprite. The size is value
    // * 8000 / (8000 - 49 * z), rounded down: at z = -400 the divisor is 8000 + 19600 = 27600, and
    // 800000 / 27600 gives 28.
    const Case cases[] = {
        {0, 50, false, 0},          // not a sprite: passes the face tests, then mode 3 draws nothing
        {-1, 50, false, 99},        // 100 * 8000 / 8049
        {-1, -1000, false, 99},     // the near limit does not apply
        {-1, 50, true, 99},         // nor the back-face test
        {-400, 50, false, 28},      // 800000 / 27600
        {-200000, 50, false, 0},    // size 0
    };
    for (const Case& c : cases) {
        clear_frame(0);
        scene_parameter = c.near_limit;
        const MeshVertex b = {150, 100, 0}, d = {100, 150, 0};
        // Only the first corner gets the case's depth, and it is also the sprite's centre.
        // Swapping the other two turns the face away.
        OneFace face({100, 100, c.z}, c.facing_away ? d : b, c.facing_away ? b : d, face_mode_sprite, 0, 100);
        face.draw(nullptr, nullptr, Unit);
        int columns = 0;
        // Row 100 passes through the centre, so its lit pixels give the width. The total must be
        // the square of that, which shows that the height matches and nothing lies outside.
        for (int x = 0; x < frame_width; ++x)
            columns += pixel(x, 100) != 0;
        EXPECT_EQ(columns, c.lit_columns) << c.z;
        EXPECT_EQ(lit_pixels(), c.lit_columns * c.lit_columns) << c.z;
    }
}

TEST_F(Engine, SpriteTexelsClippingAndCounters)
{
    // Sprites add to the frame, so it is cleared to zero before each exact check; the pixel then
    // equals the texel.
    clear_frame(0);
    draw_sprite(50, 60, 1, 0, 0, IndexTexture);   // one pixel, texel (0, 0), step 0
    EXPECT_EQ(pixel(50, 60), index_marker);
    EXPECT_EQ(lit_pixels(), 1);

    clear_frame(0);
    // A sprite is centred on its position, so this one covers -5 to 4 on both axes and 5 by 5
    // pixels remain. The clipped part still advances the coordinates: pixel 4 is step 9, and 9 *
    // 6553 >> 8 = 230.
    draw_sprite(0, 0, 10, 0, 0, IndexTexture);    // step 6553: starts at 5 * 6553 = 32765, texel 127
    EXPECT_EQ(lit_pixels(), 25);
    EXPECT_EQ(pixel(0, 0), (127 * 256 + 127) | index_marker);
    EXPECT_EQ(pixel(1, 0), (127 * 256 + 153) | index_marker);   // 39318 >> 8
    EXPECT_EQ(pixel(4, 4), (230 * 256 + 230) | index_marker);

    clear_frame(0);
    // The sprite starts at (313, 193), where it reads texel (0, 0), and is cut off after column
    // 319 and row 199.
    draw_sprite(318, 198, 10, 0, 0, IndexTexture);   // lower-right corner: 7 x 7 remain
    EXPECT_EQ(lit_pixels(), 49);
    EXPECT_EQ(pixel(319, 199), (153 * 256 + 153) | index_marker);   // 6 * 6553 >> 8
    EXPECT_EQ(pixel(313, 193), index_marker);

    clear_frame(0);
    // The sprite starts at -28 on both axes, so the frame's corner reads texel 28.
    draw_sprite(100, 100, 256, 0, 0, IndexTexture);  // one texel per pixel, clipped to rows 0..199
    EXPECT_EQ(pixel(100, 100), (128 * 256 + 128) | index_marker);
    EXPECT_EQ(pixel(101, 101), (129 * 256 + 129) | index_marker);
    EXPECT_EQ(pixel(0, 0), (28 * 256 + 28) | index_marker);

    for (int size : {0, -5}) {
        clear_frame(0);
        draw_sprite(100, 100, std::int16_t(size), 0, 0, IndexTexture);
        EXPECT_EQ(lit_pixels(), 0) << size;
    }
    clear_frame(0);
    // The first one begins at x = 390 and the second ends before y = -20. Neither touches the
    // frame, so they can share one clear.
    draw_sprite(400, 100, 20, 0, 0, IndexTexture);    // wholly right of the frame
    draw_sprite(100, -30, 20, 0, 0, IndexTexture);    // wholly above
    EXPECT_EQ(lit_pixels(), 0);
}

TEST_F(Engine, SpritesAddSubtractAndNeverWriteDepth)
{
    static Pixel Flat[65536];
    for (Pixel& p : Flat)
        p = 0x00402090;
    clear_frame(0);
    draw_sprite(100, 100, 20, 0, 0, Flat);
    draw_sprite(100, 100, 20, 0, 0, Flat);
    EXPECT_EQ(pixel(100, 100), 0x008040FFu);   // twice, saturating
    EXPECT_EQ(ZBuffer[100 * frame_width + 100], depth_empty);

    // Per byte: 0x40 - 0x50 stops at 0, 0x20 - 0x10 leaves 0x10 and 0x90 - 0x10 leaves 0x80. These
    // are added to the 0x01 already there.
    clear_frame(0x01010101);
    draw_sprite(100, 100, 20, 0, 0x00501010, Flat);
    EXPECT_EQ(pixel(100, 100), 0x01011181u);   // max(0, T - subtract) added

    // Depth: z * 65536 against the stored value, equal passes.
    clear_frame(0);
    for (int i = 0; i < frame_pixels; ++i)
        ZBuffer[i] = 5 << 16;
    draw_sprite(100, 100, 20, 4, 0, Flat);
    EXPECT_EQ(pixel(100, 100), 0u);
    draw_sprite(100, 100, 20, 5, 0, Flat);
    EXPECT_EQ(pixel(100, 100), 0x00402090u);
}

TEST_F(Engine, SceneFrameTargetTestsAgainstZero)
{
    static Pixel Flat[65536];
    for (Pixel& p : Flat)
        p = 0x00010203;
    // The scene frame is set to zero by hand because SetUp clears while WorkTarget is selected,
    // and the checks below expect plain sums.
    for (Pixel& p : SceneFrame)
        p = 0;
    set_render_target(SceneTarget);
    // The depth plane of this target holds zeros, so depths 0 and 300 pass and -1 fails. The flat
    // triangle below has z = -1 and must fail in the same way.
    draw_sprite(50, 50, 10, 0, 0, Flat);      // depth 0 >= 0
    draw_sprite(150, 50, 10, 300, 0, Flat);
    draw_sprite(250, 50, 10, -1, 0, Flat);    // behind the all-zero plane
    set_triangle({0, 100, -1}, {100, 100, -1}, {0, 190, -1});
    draw_flat_triangle(0x00FFFFFF, 0);
    set_render_target(WorkTarget);
    EXPECT_EQ(SceneFrame[50 * frame_width + 50], 0x00010203u);
    EXPECT_EQ(SceneFrame[50 * frame_width + 150], 0x00010203u);
    EXPECT_EQ(SceneFrame[50 * frame_width + 250], 0u);
    EXPECT_EQ(SceneFrame[120 * frame_width + 10], 0u);
    int nonzero_depth = 0;
    // The sprites that passed must not have stored a depth, and the rejected triangle must not
    // have either, so the plane is still all zero.
    for (std::int32_t d : SceneTarget.depth)
        nonzero_depth += d != 0;
    EXPECT_EQ(nonzero_depth, 0);
    EXPECT_EQ(pixel(50, 50), background);     // the WorkFrame was not the target
}

TEST_F(Engine, GlowTextureKeepsTheTexelsOutsideTheCopy)
{
    // The flare is a grey cone: 128 at the centre (128, 128), one less per texel of distance, and
    // 0 from a distance of 128 on.
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            int d = std::max(0, 128 - int(std::hypot(x - 128, y - 128)));
            FlareMap[y * 256 + x] = Pixel(d * 0x010101);
        }
    static Pixel Glow[65536];
    // The fill value marks texels the copy must not touch, so a stray write before or after the
    // copied block is noticed.
    for (Pixel& p : Glow)
        p = 0xDEADBEEF;
    render_glow_texture(120, Glow, 0x00202020);
    // The copy starts at texel 7192 and holds 200 rows of 256, which is 51200 texels, so it ends
    // at 58392.
    for (int i = 0; i < 7192; ++i)
        ASSERT_EQ(Glow[i], 0xDEADBEEFu) << i;
    for (int i = 58392; i < 65536; ++i)
        ASSERT_EQ(Glow[i], 0xDEADBEEFu) << i;
    // Only the first 256 of the frame's 320 columns are copied; each frame row becomes one texture
    // row.
    for (int y = 0; y < frame_height; ++y)
        for (int x = 0; x < 256; ++x)
            ASSERT_EQ(Glow[7192 + y * 256 + x], WorkFrame[y * frame_width + x]) << x << ", " << y;
    // Two passes less 0x20 and one in full: texel (127, 63) of the flare is 63.
    EXPECT_EQ(pixel(70, 100), Pixel((2 * (63 - 32) + 63) * 0x010101));
    // Texel (127, 63) lies 65 from the centre, so it is 128 - 65 = 63, and the sum checked above
    // is 31 + 31 + 63 = 125. Nearer the centre the three passes exceed 255 and must saturate to
    // white.
    EXPECT_EQ(pixel(100, 100), 0x00FFFFFFu);
    EXPECT_EQ(pixel(0, 0), 0u);
}

} // namespace

// ---------------------------------------------------------------- pictures

namespace {

Pixel CheckerTexture[65536], GlowTexture[65536];

// u is the row and v the column, as the textured member reads them. The other members take u as
// the column, so their pictures show the pattern transposed.
void make_picture_textures()
{
    for (int u = 0; u < 256; ++u)
        for (int v = 0; v < 256; ++v) {
            // The squares are 32 texels wide. Bright ones carry u in red and v in blue, so a
            // position in the texture can be read from the picture.
            const bool dark = ((u >> 5) ^ (v >> 5)) & 1;
            Pixel p = dark ? 0x00202840 : Pixel(0x00000000 | (u << 16) | (128 << 8) | v);
            if (std::abs(u - v) < 3)
                p = 0x00FFFFFF;   // the diagonal shows which way the texture runs
            CheckerTexture[u * 256 + v] = p;
            // The glow falls by 2.2 per texel and reaches 0 about 91 texels from the centre, where
            // blue still keeps 40. Each term stays below 256, so the sums never carry into the
            // next byte.
            const int d = std::max(0, 200 - int(std::hypot(u - 128, v - 128) * 2.2));
            GlowTexture[u * 256 + v] = Pixel(d / 2 * 0x010000 + d * 0x000100 + std::min(255, d + 40));
        }
}

void save_picture(const char* name)
{
    // Without the variable, or if the folder cannot be prepared, nothing is written and the test
    // does not fail. Once the folder is ready, a failed write counts as a failure.
    const char* folder = std::getenv("MIRELO_PICTURE_DIR");
    if (!folder || !prepare_output_folder(folder))
        return;
    const std::string path = std::string(folder) + "/" + name + ".png";
    // The frame is passed as raw bytes, four per pixel with rows frame_width * 4 bytes apart. Blue
    // is the lowest byte of a Pixel, so it comes first in memory on a little-endian machine.
    EXPECT_TRUE(write_png_bgr(path.c_str(), frame_width, frame_height,
                              reinterpret_cast<const std::uint8_t*>(WorkFrame), frame_width * 4, 4));
}

} // namespace

// A turned cube of 432 faces in each member, and the textured sphere from inside; with
// MIRELO_PICTURE_DIR set the frames are written there as PNGs to be looked at.
TEST_F(Engine, PicturesOfEachMember)
{
    // The sizes follow from six blocks of 7 by 7 vertices, 294 in all, and 6 by 6 cells of two
    // triangles each, 432 in all.
    static MeshVertex vertices[294], projected[294];
    static TexCoord texcoords[294];
    static MeshFace faces[432];
    static FaceStyle styles[432];
    static FaceValue values[432];
    make_picture_textures();
    build_cube_grid_vertices(vertices, texcoords);
    for (MeshVertex& p : vertices) {
        // rotate_point leaves its result in the global rotated_point, which must be copied out
        // before the next call overwrites it.
        rotate_point(p.x, p.y, p.z, 28.0f, 35.0f, 10.0f);
        p = rotated_point;
    }
    for (int i = 0; i < 294; ++i) {
        const MeshVertex& p = vertices[i];
        // Coordinates from -900 to 900 map to 0 to 255, with 0 giving 127. The first byte, taken
        // from x, is also the shade in the translucent pictures.
        VertexColours[i * 3] = std::uint8_t((p.x + 900) * 255 / 1800);
        VertexColours[i * 3 + 1] = std::uint8_t((p.y + 900) * 255 / 1800);
        VertexColours[i * 3 + 2] = std::uint8_t((p.z + 900) * 255 / 1800);
    }
    clear_vertex_normals(294);
    // The faces must exist before the normals are computed from them. The normals are transformed
    // while view_position is still at the origin, the vertices after it has moved back. Both
    // results serve all seven pictures, since only styles and values change between them.
    build_grid_faces(7, 7, 6, 0, 0, 0, 0, 0, faces, styles, values);
    compute_vertex_normals(faces, 432, vertices, 0);
    transform_vertices(VertexNormals, RotatedNormals, 294, 1, 1, 1, 0, 0);
    view_position = {0, 0, -1700};
    transform_vertices(vertices, projected, 294, 1, 7, 0, 0, 0);

    struct Picture { const char* name; std::int32_t mode; std::uint32_t param; };
    const Picture pictures[] = {
        {"textured", face_mode_textured, 0},
        {"textured_translucent", face_mode_textured, 1},
        {"textured_additive", face_mode_textured, 2},
        {"envmapped", face_mode_envmapped, 0},
        {"tinted", face_mode_tinted, 0},
        {"flat", face_mode_flat, 0},
        {"flat_translucent", face_mode_flat, 1},
    };
    for (const Picture& p : pictures) {
        clear_frame(0x00181010);
        // Each block has 72 faces and its own colour, and (f & 2) changes every second pair of
        // triangles, so neighbouring cells can be told apart. Flat faces take the colour as their
        // value, the others the texture.
        for (int f = 0; f < 432; ++f) {
            styles[f] = {p.mode, p.param};   // single-sided: the grid faces turn inward, so we see the far walls
            const Pixel block_colours[6] = {0xE04040, 0x40E040, 0x4040E0, 0xE0E040, 0x40E0E0, 0xE040E0};
            values[f] = p.mode == face_mode_flat ? FaceValue(block_colours[f / 72] ^ ((f & 2) ? 0x202020 : 0))
                                                 : face_value_of(CheckerTexture);
        }
        draw_object(faces, projected, 432, texcoords, nullptr, RotatedNormals, GlowTexture, styles, values, nullptr);
        // The test itself checks only that the centre was covered; the rest is judged by eye from
        // the saved picture.
        EXPECT_NE(pixel(160, 100), 0x00181010u) << p.name;
        save_picture(p.name);
    }

    // The shared sphere around the viewer, with a few glow sprites in front of it.
    build_sphere_object();
    clear_frame(0);
    view_position = {0, 0, 0};
    view_angle_y = 20.0f;
    draw_sphere_object(CheckerTexture);
    // The viewer is inside the sphere, so the centre must be covered; depth is checked because a
    // texel's colour alone would not prove it.
    EXPECT_NE(ZBuffer[100 * frame_width + 160], depth_empty);
    // Five sprites with sizes from 30 to 90, at x = 40 to 280 and alternately at y = 100 and 140.
    // The subtracted 0x10 per channel dims the blue that the glow texture keeps outside its disc
    // from 40 to 24.
    for (int k = 0; k < 5; ++k)
        draw_sprite(40 + 60 * k, 100 + (k % 2) * 40, std::int16_t(30 + 15 * k), 100, 0x00101010, GlowTexture);
    save_picture("sphere_and_sprites");
    for (int i = 0; i < 294 * 3; ++i)
        VertexColours[i] = 0;
}
