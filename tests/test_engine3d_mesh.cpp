// Mesh generators, the integer transform, view aiming and vertex normals.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <numbers>
#include <set>
#include <tuple>

#include "engine3d/engine3d_local.h"

using namespace mirelo;

namespace {

::testing::AssertionResult near_vertex(const MeshVertex& got, int x, int y, int z, int tolerance)
{
    // The tolerance applies to each axis by itself, so a result may be off by that much in x, y
    // and z at once; tolerance 0 demands exact integers.
    if (std::abs(got.x - x) <= tolerance && std::abs(got.y - y) <= tolerance && std::abs(got.z - z) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << got.x << ", " << got.y << ", " << got.z << ") is not within "
                                         << tolerance << " of (" << x << ", " << y << ", " << z << ")";
}

// The welded sphere as a closed surface: corners once, every index below the trailing
// zero vertex, consistent winding, Euler characteristic 2.
void expect_welded_sphere(int radius, int faces, int vertices)
{
    // The counts are asserted before the loops below because those loops use them to index the
    // generator's arrays.
    ASSERT_EQ(gen_face_count, faces);
    ASSERT_EQ(gen_index_count, 3 * faces);
    ASSERT_EQ(gen_vertex_count, vertices);
    // The vertex count includes one zero vertex after the unique points: 67 means 66 points on the
    // sphere plus this one.
    const MeshVertex& last = GenVertices[gen_vertex_count - 1];
    EXPECT_TRUE(last.x == 0 && last.y == 0 && last.z == 0);

    const int corners[6][3] = {{radius, 0, 0}, {-radius, 0, 0}, {0, radius, 0},
                               {0, -radius, 0}, {0, 0, radius}, {0, 0, -radius}};
    for (const auto& c : corners) {
        int found = 0;
        for (int i = 0; i < gen_vertex_count; ++i)
            found += GenVertices[i].x == c[0] && GenVertices[i].y == c[1] && GenVertices[i].z == c[2];
        EXPECT_EQ(found, 1) << "corner " << c[0] << ", " << c[1] << ", " << c[2];
    }
    // The bound stops one short of the count, since the trailing zero vertex has length 0 and
    // would fail the radius check.
    for (int i = 0; i + 1 < gen_vertex_count; ++i) {
        const MeshVertex& p = GenVertices[i];
        double length = std::sqrt(double(p.x) * p.x + double(p.y) * p.y + double(p.z) * p.z);
        // Coordinates are integers, so dropping a fraction below one on each axis moves the length
        // by less than sqrt(3), about 1.73; the tolerance of 2 covers that.
        EXPECT_NEAR(length, radius, 2.0) << "vertex " << i;
    }

    // Edges are stored with the smaller index first, so an edge that two triangles walk in
    // opposite directions enters the set once.
    std::set<std::pair<int, int>> edges;
    int inward = 0;
    for (int f = 0; f < faces; ++f) {
        const int a = GenFaces[3 * f], b = GenFaces[3 * f + 1], c = GenFaces[3 * f + 2];
        for (int index : {a, b, c})
            ASSERT_TRUE(index >= 0 && index < gen_vertex_count - 1) << "face " << f << " index " << index;
        ASSERT_TRUE(a != b && b != c && a != c) << "face " << f;
        for (auto [p, q] : {std::pair{a, b}, std::pair{b, c}, std::pair{c, a}})
            edges.insert({std::min(p, q), std::max(p, q)});
        // Doubles are needed here: at radius 7000 the cross product times a coordinate goes far
        // beyond 32 bits.
        const MeshVertex &pa = GenVertices[a], &pb = GenVertices[b], &pc = GenVertices[c];
        const double e1[3] = {double(pb.x - pa.x), double(pb.y - pa.y), double(pb.z - pa.z)};
        const double e2[3] = {double(pc.x - pa.x), double(pc.y - pa.y), double(pc.z - pa.z)};
        const double n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                             e1[0] * e2[1] - e1[1] * e2[0]};
        // The sign of the face normal dotted with a corner tells whether the face looks away from
        // the origin or towards it. Either winding is accepted, but a mix of both is not.
        inward += n[0] * pa.x + n[1] * pa.y + n[2] * pa.z < 0;
    }
    EXPECT_TRUE(inward == 0 || inward == faces) << inward << " of " << faces << " faces turn inward";
    // The trailing zero vertex is left out of V - E + F. For 128 faces there are 128 * 3 / 2 = 192
    // edges, and 66 - 192 + 128 = 2; a duplicated point or an open seam changes the sum.
    EXPECT_EQ(vertices - 1 - int(edges.size()) + faces, 2);
}

} // namespace

// One test, in the order the precalculation uses: every level-2 sphere before a level-3 one.
TEST(SphereMesh, LevelsTwoThenThreeAndTheSphereObject)
{
    // The level is global state that the builders read, so it is set before each build. The
    // expected face counts are 8 * 4^2 = 128 at level 2 and 8 * 4^3 = 512 at level 3.
    sphere_subdivision_level = 2;
    build_sphere_mesh(350);
    expect_welded_sphere(350, 128, 67);

    // This build also runs at level 2 and overwrites the generator's arrays, which hold a sphere
    // of radius 7000 afterwards; the second welded-sphere check relies on that.
    build_sphere_object();
    EXPECT_EQ(SphereObject.vertex_count, 67);
    EXPECT_EQ(SphereObject.face_count, 128);
    for (int i = 0; i < SphereObject.vertex_count; ++i) {
        const MeshVertex& p = SphereObject.vertices[i];
        const TexCoord& t = SphereObject.texcoords[i];
        EXPECT_TRUE(t.u == p.x / 80 && t.v == p.y / 80 && t.w == p.z / 80) << i;
    }
    for (int f = 0; f < 128; ++f) {
        EXPECT_EQ(SphereObject.styles[f].mode, 0x80);
        EXPECT_EQ(SphereObject.styles[f].style_param, 0x80u);
        // Index 66 is the trailing zero vertex, which no face may use.
        EXPECT_LT(SphereObject.faces[f].a, 66);
    }
    expect_welded_sphere(7000, 128, 67);

    sphere_subdivision_level = 3;
    build_sphere_mesh(700);
    expect_welded_sphere(700, 512, 259);

    // A second weld re-reads the raw points: same unique list.
    weld_vertices();
    EXPECT_EQ(gen_vertex_count, 259);
}

TEST(GridFaces, CubeOfSixBlocksChainsAndIndexes)
{
    static MeshFace faces[500];
    static FaceStyle styles[500];
    static FaceValue values[500];
    // A block of 7 x 7 points has 6 x 6 cells of two triangles, 72 faces, and six blocks give 432.
    // The return value is the next free face index, which the second call takes as its start.
    int next = build_grid_faces(7, 7, 6, 0x80, 2, 1234, 0, 0, faces, styles, values);
    EXPECT_EQ(next, 432);
    // The cell whose first point is v yields (v, v + 1, v + 8) and then (v + 8, v + 7, v). Block 5
    // starts at point 245 and its last cell at 245 + 40 = 285, hence 293, 292, 285 for face 431.
    struct Case { int face, a, b, c; };
    const Case cases[] = {
        {0, 0, 1, 8},   {1, 8, 7, 0},          // first cell
        {11, 13, 12, 5}, {71, 48, 47, 40},     // last cell of block 0
        {72, 49, 50, 57}, {431, 292 + 1, 292, 285},   // first of block 1, last of block 5
    };
    for (const Case& c : cases)
        EXPECT_TRUE(faces[c.face].a == c.a && faces[c.face].b == c.b && faces[c.face].c == c.c) << c.face;
    EXPECT_TRUE(styles[431].mode == 0x80 && styles[431].style_param == 2 && values[431] == 1234);

    // Here a row has 3 points, so the diagonal corner of the first cell is 300 + 3 + 1 = 304. One
    // row of two cells adds 4 faces to the 432 already there.
    next = build_grid_faces(2, 3, 1, 5, 0, 99, 300, next, faces, styles, values);
    EXPECT_EQ(next, 436);
    EXPECT_TRUE(faces[432].a == 300 && faces[432].b == 301 && faces[432].c == 304);
    EXPECT_EQ(values[435], 99);
}

TEST(CubeGrid, SixFacesOnTheCubeWithWrappingTexCoords)
{
    static MeshVertex vertices[294];
    static TexCoord texcoords[294];
    // The marker 77 shows that the builder writes u and v but leaves w as it was.
    for (TexCoord& t : texcoords)
        t.w = 77;
    build_cube_grid_vertices(vertices, texcoords);
    const int centres[6][3] = {{0, 900, 0}, {-900, 0, 0}, {0, -900, 0}, {900, 0, 0}, {0, 0, 900}, {0, 0, -900}};
    for (int f = 0; f < 6; ++f) {
        // Point 24 is row 3, column 3, the middle of a 7 x 7 face.
        EXPECT_TRUE(near_vertex(vertices[f * 49 + 24], centres[f][0], centres[f][1], centres[f][2], 1)) << f;
        for (int k = 0; k < 49; ++k) {
            const MeshVertex& p = vertices[f * 49 + k];
            int largest = std::max({std::abs(p.x), std::abs(p.y), std::abs(p.z)});
            // A point lies on the cube's surface when its largest absolute coordinate equals the
            // half side, 900.
            EXPECT_NEAR(largest, 900, 1) << f << " " << k;
        }
    }
    // The steps are i * 256 / 6 truncated, for example 2 * 256 / 6 = 85.3 to 85. u follows the row
    // and v the column.
    const int steps[7] = {0, 42, 85, 128, 170, 213, 256};
    for (int i = 0; i < 7; ++i)
        for (int j = 0; j < 7; ++j) {
            const TexCoord& t = texcoords[3 * 49 + i * 7 + j];
            EXPECT_TRUE(t.u == steps[i] && t.v == steps[j] && t.w == 77);
        }
    EXPECT_EQ(texcoords[48].u & 255, 0);   // 256 on the last row reads texel row 0
}

TEST(RotatePoint, QuarterTurnsAndAxisOrder)
{
    // Angles count 256 to a full turn, so 64 is a quarter turn and 32 is 45 degrees.
    struct Case { int x, y, z; float ax, ay, az; int ex, ey, ez; };
    const Case cases[] = {
        {100, 900, 50, 0, 0, 64, -900, 100, 50},      // about Z: (x, 900, z) -> (-900, x, z)
        {100, 200, 300, 0, 64, 0, 300, 200, -100},    // about Y
        {100, 200, 300, 64, 0, 0, 100, -300, 200},    // about X
        {100, 200, 300, 64, 64, 0, 300, 100, 200},    // Y first, then X (X first gives (200, -300, -100))
        {100, 200, 300, 0, 64, 64, -200, 300, -100},  // Y first, then Z
    };
    for (const Case& c : cases) {
        rotate_point(c.x, c.y, c.z, c.ax, c.ay, c.az);
        EXPECT_TRUE(near_vertex(rotated_point, c.ex, c.ey, c.ez, 1)) << c.ax << " " << c.ay << " " << c.az;
    }
    rotate_point(1000, 0, 0, 0, 32, 0);            // 707.1 and -707.1 truncate toward zero
    // Zero tolerance matters here: rounding down would give -708 for z, and a tolerance of 1 would
    // let it pass.
    EXPECT_TRUE(near_vertex(rotated_point, 707, 0, -707, 0));
}

class Transform : public ::testing::Test {
protected:
    // The view settings are globals shared with other tests, so the same reset runs before and
    // after each test here.
    void SetUp() override
    {
        view_angle_x = view_angle_y = view_angle_z = 0.0f;
        view_position = {0, 0, 0};
        screen_centre_x = 160;
        screen_centre_y = 100;
        normal_offset_x = normal_offset_y = 0;
    }
    void TearDown() override { SetUp(); }
};

TEST_F(Transform, PerspectiveProjectionAndDepthCap)
{
    // The rows fit d = 7999 - 7 * min(z * factor, 1000) and x = centre + x * 8000 / d. At z = 142
    // the product is 994, so d = 1041 and 800000 / 1041 = 768, plus 160 gives 928. At z = 143 the
    // product 1001 is capped, which keeps d at 999 and never near zero.
    struct Case { MeshVertex in; int depth_factor; MeshVertex out; };
    const Case cases[] = {
        {{100, 50, 0}, 7, {260, 150, 0}},        // 100 * 8000 / 7999 truncates to 100
        {{-100, -50, 0}, 7, {60, 50, 0}},        // toward zero, not down
        {{100, 50, 142}, 7, {928, 484, 142}},   // d = 1041
        {{100, 50, 143}, 7, {960, 500, 143}},    // capped: d = 999, z kept
        {{100, 50, 5000}, 7, {960, 500, 5000}},
        {{100, 50, -1000}, 7, {174, 107, -1000}},   // d = 56999
        {{100, 50, 100}, 12, {960, 500, 100}},   // 1200 capped as well
    };
    for (const Case& c : cases) {
        MeshVertex out;
        transform_vertices(&c.in, &out, 1, 1, c.depth_factor, 0, 0, 0);
        EXPECT_TRUE(out.x == c.out.x && out.y == c.out.y && out.z == c.out.z)
            << c.in.z << ": (" << out.x << ", " << out.y << ", " << out.z << ")";
    }
}

TEST_F(Transform, ScaleTranslationCentreAndOffsets)
{
    const MeshVertex in[3] = {{1, 1, 1}, {10, -20, 0}, {7, 7, 7}};
    MeshVertex out[4] = {};
    view_position = {10.9f, -5.9f, 0.0f};   // truncated to (10, -5, 0)
    screen_centre_x = 100;
    screen_centre_y = 20;
    // The last two arguments count single coordinates, not records: 3 skips one vertex of the
    // input and 6 skips two of the output.
    transform_vertices(in, out, 1, 3, 7, 0, 3, 6);   // record 1 to record 2
    // Scaling comes before translation: 10 * 3 + 10 = 40 and -20 * 3 - 5 = -65. Rounding -5.9 down
    // to -6 would give -66.
    EXPECT_TRUE(out[2].x == 100 + 40 && out[2].y == 20 - 65 && out[2].z == 0);
    EXPECT_TRUE(out[0].x == 0 && out[1].x == 0 && out[3].x == 0);
}

TEST_F(Transform, QuarterTurnAboutYIsExactInRotateOnly)
{
    const MeshVertex in = {100, 200, 300};
    MeshVertex out;
    view_angle_y = 64.0f;
    view_position = {5000, 5000, 5000};              // not used by the rotate-only transform
    transform_vertices(&in, &out, 1, 1, 1, 1, 0, 0);
    EXPECT_TRUE(out.x == 300 && out.y == 200 && out.z == -100);
    normal_offset_x = normal_offset_y = 128;
    TexCoord coords;
    transform_vertices(&in, &coords, 1, 2, 1, 1, 0, 0);
    // The rotated (300, 200, -100) is doubled, then 128 is added to the first two: 600 + 128 = 728
    // and 400 + 128 = 528. The third gets no offset.
    EXPECT_TRUE(coords.u == 728 && coords.v == 528 && coords.w == -200);
}

TEST_F(Transform, AimViewTurnsTheDirectionOntoNegativeZ)
{
    // With d = position - target, angle_y is atan(-d.x / d.z) * 128 / pi, plus 128 when d.z is not
    // negative. For d = (10, 0, -10) that is atan(1), or 32.
    struct Case { FloatVector position, target; float angle_y, angle_x; };
    const Case cases[] = {
        {{0, 0, 500}, {0, 0, 0}, 128, 0},        // straight ahead of the target
        {{0, 0, -500}, {0, 0, 0}, 0, 0},         // behind it
        {{30, 40, -20}, {20, 40, -10}, 32, 0},   // d = (10, 0, -10)
        {{0, 10, -10}, {0, 0, 0}, 0, -32},
    };
    for (const Case& c : cases) {
        view_position = c.position;
        view_target = c.target;
        view_angle_z = 5.0f;
        aim_view();
        EXPECT_NEAR(view_angle_y, c.angle_y, 1e-4);
        EXPECT_NEAR(view_angle_x, c.angle_x, 1e-4);
        EXPECT_EQ(view_angle_z, 5.0f);
        EXPECT_NEAR(view_position.x, c.position.x, 1e-5);
        EXPECT_NEAR(view_position.z, c.position.z, 1e-5);
    }
    // Pointing along -z: the rotation of d lands on (0, 0, -|d|).
    view_position = {300, -200, 100};
    view_target = {0, 0, 0};
    aim_view();
    // The direction is passed ten times longer to lose less to integer truncation; its length is
    // sqrt(14000000) = 3741.7.
    rotate_point(3000, -2000, 1000, view_angle_x, view_angle_y, 0);
    EXPECT_TRUE(near_vertex(rotated_point, 0, 0, -3741, 1));
    // d.z = 0 divides by nothing: q is -d.x itself, and the half turn is added.
    view_position = {5, 3, 0};
    view_target = {0, 0, 0};
    aim_view();
    EXPECT_NEAR(view_angle_y, std::atan(-5.0) * 128 / std::numbers::pi + 128, 1e-4);
    // The pitch uses the horizontal length of d, here 5, so the ratio is 3 / 5 = 0.6.
    EXPECT_NEAR(view_angle_x, -std::atan(0.6) * 128 / std::numbers::pi, 1e-4);
}

TEST(VertexNormals, RescaledRunningAverage)
{
    const MeshVertex vertices[] = {{0, 0, 0}, {10, 0, 0}, {0, 10, 0}, {0, 16, 0}, {0, 16, 20},
                                   {0, 0, 0}, {2, 0, -1}, {2, 2, -3}, {1, 1, 1}, {2, 2, 2}, {3, 3, 3}};
    const MeshFace faces[] = {{0, 1, 2}, {0, 3, 4}, {5, 6, 7}, {8, 9, 10}};
    // The nonzero fill makes a missed clear visible, because old values would enter the averages.
    for (int i = 0; i < 12; ++i)
        VertexNormals[i] = {9, 9, 9};
    clear_vertex_normals(11);
    compute_vertex_normals(faces, 1, vertices, 0);
    for (int v : {0, 1, 2})
        EXPECT_TRUE(near_vertex(VertexNormals[v], 0, 0, 160, 0)) << v;
    // Nothing is cleared in between, so vertex 0 still holds (0, 0, 160). Averaging with (320, 0,
    // 0) gives (160, 0, 80), of length 178.9, and rescaling to 160 gives (143, 0, 71). The result
    // therefore depends on the order of the faces.
    compute_vertex_normals(faces, 3, vertices, 1);
    struct Case { int vertex; MeshVertex normal; };
    const Case cases[] = {
        {0, {143, 0, 71}},       // (0, 0, 160) averaged with (320, 0, 0), rescaled
        {2, {0, 0, 160}},
        {3, {160, 0, 0}},
        {6, {53, 106, 106}},     // (1, 2, 2) * 160 / 3, truncated
        {8, {0, 0, 0}},          // collinear: the average is zero
        {10, {0, 0, 0}},
        {11, {9, 9, 9}},         // beyond the cleared range
    };
    for (const Case& c : cases)
        EXPECT_TRUE(near_vertex(VertexNormals[c.vertex], c.normal.x, c.normal.y, c.normal.z, 0)) << c.vertex;
}
