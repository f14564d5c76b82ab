// The packed geometry paths against the plain ones they stand in for: the same
// inputs through every level of simd_level this processor has must give the same
// integers, including the out-of-range and NaN cases that turn into INT32_MIN.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "common/simd.h"
#include "engine3d/engine3d_local.h"

using namespace mirelo;

namespace {

// The conversion as it reads without the processor's help.
std::int32_t truncate_plainly(double v)
{
    if (!(v > -2147483649.0 && v < 2147483648.0))
        return INT32_MIN;
    return static_cast<std::int32_t>(v);
}

bool same_vertex(const MeshVertex& a, const MeshVertex& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

// Runs body once at every level this processor and build have, the plain one first,
// and puts the widest back.
template <typename Body>
void at_every_level(Body body)
{
    const SimdLevel widest = simd_level_supported();
    for (int level = 0; level <= int(widest); ++level) {
        simd_level = SimdLevel(level);
        body(level);
    }
    simd_level = widest;
}

static_assert(truncate_to_int(-2.75) == -2 && truncate_to_int(2147483647.9) == 2147483647 &&
              truncate_to_int(2147483648.0) == INT32_MIN && truncate_to_int(-2147483648.9) == INT32_MIN);

TEST(Truncation, MatchesThePlainRuleAtTheEdgesAndAnywhere)
{
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    const double edges[] = {0.0, -0.0, 0.5, -0.5, 0.9999999999999999, -1.0000000000000002, 2147483647.0,
                            2147483647.9999998, 2147483648.0, -2147483648.0, -2147483648.9999995, -2147483649.0,
                            1e300, -1e300, 4.9e-324, inf, -inf, nan, -nan};
    for (double v : edges)
        EXPECT_EQ(truncate_to_int(v), truncate_plainly(v)) << v;
    std::mt19937_64 random(7);
    for (int i = 0; i < 200000; ++i) {
        // Every bit pattern is a double (NaNs, subnormals and infinities among them);
        // half of them scaled into the int32 range, where the work is.
        std::uint64_t bits = random();
        double v;
        std::memcpy(&v, &bits, sizeof v);
        if (i % 2 == 0)
            v = double(std::int64_t(bits)) * 0x1p-31;
        ASSERT_EQ(truncate_to_int(v), truncate_plainly(v)) << v;
    }
}

// Random points within the +-16383 the scenes keep to and far past it, turned by
// angles that are whole (exact zeros and ones among the factors), fractional or
// huge; every point through every level must land on the same integers.
TEST(TurnPoint, PackedMatchesPlain)
{
    std::mt19937 random(11);
    std::uniform_int_distribution<std::int32_t> small(-16383, 16383), any(INT32_MIN, INT32_MAX);
    std::uniform_real_distribution<float> fraction(-300.0f, 300.0f);
    struct Job { std::int32_t x, y, z; PointTurn turn; };
    std::vector<Job> jobs;
    for (int i = 0; i < 20000; ++i) {
        float angles[3];
        for (float& a : angles)
            a = i % 3 == 0 ? float(int(fraction(random)) / 64 * 64) : i % 3 == 1 ? fraction(random)
                                                                               : fraction(random) * 1e6f;
        const bool wide = i % 5 == 0;
        jobs.push_back({wide ? any(random) : small(random), wide ? any(random) : small(random),
                        wide ? any(random) : small(random), make_point_turn(angles[0], angles[1], angles[2])});
    }
    const double nan = std::numeric_limits<double>::quiet_NaN();
    jobs.push_back({100, 200, 300, {nan, 0.5, 1.0, 0.0, 0.0, 1.0}});
    jobs.push_back({100, 200, 300, {1.0, 0.0, -0.0, nan, 1.0, 0.0}});
    std::vector<MeshVertex> plain;
    at_every_level([&](int level) {
        for (std::size_t i = 0; i < jobs.size(); ++i) {
            const Job& j = jobs[i];
            const MeshVertex got = turn_point(j.x, j.y, j.z, j.turn);
            if (level == 0)
                plain.push_back(got);
            else
                ASSERT_TRUE(same_vertex(got, plain[i])) << "level " << level << ", point " << i;
        }
    });
}

// Runs of 0 to 13 points sharing one turn, so that every remainder past the groups
// of four comes up: each must land where turn_point puts it alone, and the record
// after the run must stay as it was.
TEST(TurnPoints, RunsMatchOnePointAtATime)
{
    std::mt19937 random(12);
    std::uniform_int_distribution<std::int32_t> small(-16383, 16383), any(INT32_MIN, INT32_MAX);
    std::uniform_real_distribution<float> fraction(-300.0f, 300.0f);
    at_every_level([&](int level) {
        for (int round = 0; round < 2000; ++round) {
            const int count = round % 14;
            const PointTurn turn = round % 3 == 0 ? make_point_turn(float(round % 9 * 64), 0.0f, float(round % 5 * 32))
                                                  : make_point_turn(fraction(random), fraction(random), fraction(random));
            const bool wide = round % 7 == 0;
            std::vector<MeshVertex> points(count + 1);
            for (MeshVertex& p : points)
                p = wide ? MeshVertex{any(random), any(random), any(random)}
                         : MeshVertex{small(random), small(random), small(random)};
            std::vector<MeshVertex> turned = points;
            turn_points(turned.data(), count, turn);
            for (int i = 0; i < count; ++i)
                ASSERT_TRUE(same_vertex(turned[i], turn_point(points[i].x, points[i].y, points[i].z, turn)))
                    << "level " << level << ", round " << round << ", point " << i;
            ASSERT_TRUE(same_vertex(turned[count], points[count])) << "level " << level << ", round " << round;
        }
    });
}

// Random meshes of 0 to 40 records (so every remainder past the groups of eight)
// with coordinates kept, after scale and translation, inside the +-16383 that the
// products need, through random views, both modes and every depth factor the scenes
// use; the records around the destination range must stay as they were.
TEST(TransformVertices, PackedMatchesPlain)
{
    std::mt19937 random(5);
    auto uniform = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    const int depth_factors[] = {1, 6, 7, 8, 9, 12};
    for (int round = 0; round < 3000; ++round) {
        const int count = round % 41, scale = round % 7 == 0 ? 40 : 1;
        const int reach = scale == 40 ? 200 : 8000;
        std::vector<MeshVertex> src(count + 4), expected;
        for (MeshVertex& v : src)
            v = {uniform(-reach, reach), uniform(-reach, reach), uniform(-reach, reach)};
        // Whole multiples of a quarter turn leave factors of exactly 0 and 65536.
        auto angle = [&] { return round % 4 == 0 ? float(64 * uniform(-4, 4)) : float(uniform(-40000, 40000)) / 77; };
        view_angle_x = angle(), view_angle_y = angle(), view_angle_z = angle();
        view_position = {float(uniform(-8000, 8000)) / 3, float(uniform(-8000, 8000)) / 3, float(uniform(-8000, 8000)) / 3};
        screen_centre_x = uniform(-400, 400), screen_centre_y = uniform(-400, 400);
        normal_offset_x = uniform(-200, 200), normal_offset_y = uniform(-200, 200);
        const int depth_factor = depth_factors[round % 6];
        const std::uint8_t rotate_only = round % 3 == 0;
        const int src_offset = 3 * (round % 3), dst_offset = 3 * (round % 2);
        at_every_level([&](int level) {
            std::vector<MeshVertex> dst(count + 4, MeshVertex{12345, -6789, 42});
            transform_vertices(src.data(), dst.data(), count, scale, depth_factor, rotate_only, src_offset, dst_offset);
            if (level == 0) {
                expected = dst;
                return;
            }
            for (int i = 0; i < count + 4; ++i)
                ASSERT_TRUE(same_vertex(dst[i], expected[i])) << "level " << level << ", round " << round << ", record " << i;
        });
    }
    view_angle_x = view_angle_y = view_angle_z = 0.0f;
    view_position = {0.0f, 0.0f, 0.0f};
    screen_centre_x = 160, screen_centre_y = 100;
    normal_offset_x = normal_offset_y = 0;
}

// Face lists as the scenes make them (grids, sharing every vertex with up to six
// faces) and as they might be: random corners, a vertex twice in one face, flat
// and zero-area faces, coordinates whose products wrap, normals not cleared first.
TEST(VertexNormals, PackedMatchesPlain)
{
    std::mt19937 random(3);
    auto uniform = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    for (int round = 0; round < 300; ++round) {
        const int vertex_count = uniform(3, 600), first = uniform(0, 5);
        const int reach = round % 5 == 0 ? 60000 : round % 5 == 1 ? 3 : 2000;
        std::vector<MeshVertex> vertices(vertex_count);
        for (MeshVertex& v : vertices)
            v = {uniform(-reach, reach), uniform(-reach, reach), uniform(-reach, reach)};
        std::vector<MeshFace> faces(first);
        if (round % 2 == 0) {
            const int columns = uniform(2, 20), rows = std::max(2, vertex_count / columns);
            std::vector<FaceStyle> styles(first + 2 * rows * columns);
            std::vector<FaceValue> values(styles.size());
            faces.resize(styles.size());
            const int end = build_grid_faces(rows, columns, 1, 0, 0, 0, 0, first, faces.data(), styles.data(),
                                             values.data());
            faces.resize(end);
            for (int i = rows * columns; i > vertex_count; --i)
                vertices.push_back({uniform(-reach, reach), uniform(-reach, reach), uniform(-reach, reach)});
        } else {
            for (int f = uniform(1, 900); f > 0; --f) {
                MeshFace face = {uniform(0, vertex_count - 1), uniform(0, vertex_count - 1), uniform(0, vertex_count - 1)};
                if (f % 7 == 0)
                    face.c = face.a;
                faces.push_back(face);
            }
        }
        const int offset = uniform(0, 4000);   // where in the shared tables the mesh's vertices sit
        for (MeshFace& face : faces)
            face = {face.a + offset, face.b + offset, face.c + offset};
        std::vector<MeshVertex> placed(offset + vertices.size());
        std::copy(vertices.begin(), vertices.end(), placed.begin() + offset);
        std::vector<MeshVertex> start(placed.size()), expected;
        for (MeshVertex& v : start)
            v = round % 3 == 0 ? MeshVertex{0, 0, 0} : MeshVertex{uniform(-200, 200), uniform(-200, 200), uniform(-200, 200)};
        at_every_level([&](int level) {
            std::copy(start.begin(), start.end(), VertexNormals);
            compute_vertex_normals(faces.data(), int(faces.size()) - first, placed.data(), first);
            if (level == 0) {
                expected.assign(VertexNormals, VertexNormals + start.size());
                return;
            }
            for (std::size_t i = 0; i < start.size(); ++i)
                ASSERT_TRUE(same_vertex(VertexNormals[i], expected[i])) << "level " << level << ", round " << round
                                                                        << ", vertex " << i;
        });
    }
}

} // namespace
