// Mesh generators run while precalculating: point rotation, the welded octahedron
// sphere, the cube grid, grid faces and the shared SphereObject.
#include <cmath>
#include <numbers>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "common/simd.h"
#include "engine3d/engine3d_local.h"

namespace mirelo {

namespace {

constexpr double angle_to_radians = std::numbers::pi * 0.0078125;   // 1/256 turn; pi times 1/128

constexpr FloatPoint Octahedron[24] = {
    {1, 0, 0},  {0, 0, 1}, {0, 1, 0},  {0, 1, 0},  {0, 0, 1},  {-1, 0, 0}, {-1, 0, 0}, {0, 0, 1},
    {0, -1, 0}, {0, -1, 0}, {0, 0, 1}, {1, 0, 0},  {1, 0, 0},  {0, 1, 0},  {0, 0, -1}, {0, 1, 0},
    {-1, 0, 0}, {0, 0, -1}, {-1, 0, 0}, {0, -1, 0}, {0, 0, -1}, {0, -1, 0}, {1, 0, 0},  {0, 0, -1},
};

// Both faces that share an edge compute its midpoint from the same two points in the
// same order of operations, so the copies are bit-identical and weld into one vertex.
FloatPoint unit_midpoint(const FloatPoint& p, const FloatPoint& q)
{
    FloatPoint m = {(p.x + q.x) * 0.5f, (p.y + q.y) * 0.5f, (p.z + q.z) * 0.5f};
    double squared = double(m.x) * m.x + double(m.y) * m.y + double(m.z) * m.z;
    if (squared != 0.0) {
        double r = 1.0 / std::sqrt(squared);
        m = {float(m.x * r), float(m.y * r), float(m.z * r)};
    }
    return m;
}

bool same_vertex(const MeshVertex& a, const MeshVertex& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

MeshVertex WeldedScratch[welded_capacity];
std::int32_t IndexScratch[10000];

// Y, then X, then Z, truncating after each axis.
MeshVertex turn_point_plain(std::int32_t x, std::int32_t y, std::int32_t z, const PointTurn& t)
{
    std::int32_t x1 = truncate_to_int(x * t.cb + z * t.sb);
    std::int32_t z1 = truncate_to_int(z * t.cb - x * t.sb);
    std::int32_t y2 = truncate_to_int(y * t.ca - z1 * t.sa);
    std::int32_t z2 = truncate_to_int(y * t.sa + z1 * t.ca);
    std::int32_t x3 = truncate_to_int(x1 * t.cc - y2 * t.sc);
    std::int32_t y3 = truncate_to_int(x1 * t.sc + y2 * t.cc);
    return {x3, y3, z2};
}

#if defined(__SSE2__)
// The same, each axis's two results in the two lanes of one register: the same
// products and sums rounded in the same way (a - b is a + -b, and a sum does not
// depend on the order of its terms), and the truncating conversion gives INT32_MIN
// out of range just as truncate_to_int does.
MeshVertex turn_point_packed(std::int32_t x, std::int32_t y, std::int32_t z, const PointTurn& t)
{
    const __m128d xz = _mm_cvtepi32_pd(_mm_unpacklo_epi32(_mm_cvtsi32_si128(x), _mm_cvtsi32_si128(z)));
    const __m128d about_y = _mm_add_pd(_mm_mul_pd(xz, _mm_set1_pd(t.cb)),
                                       _mm_mul_pd(_mm_shuffle_pd(xz, xz, 1), _mm_set_pd(-t.sb, t.sb)));
    const __m128d x1z1 = _mm_cvtepi32_pd(_mm_cvttpd_epi32(about_y));
    const __m128d yz1 = _mm_cvtsi32_sd(x1z1, y);   // y in the low lane
    const __m128i y2z2 = _mm_cvttpd_epi32(_mm_add_pd(_mm_mul_pd(yz1, _mm_set1_pd(t.ca)),
                                                     _mm_mul_pd(_mm_shuffle_pd(yz1, yz1, 1), _mm_set_pd(t.sa, -t.sa))));
    const __m128d x1y2 = _mm_unpacklo_pd(x1z1, _mm_cvtepi32_pd(y2z2));
    const __m128i x3y3 = _mm_cvttpd_epi32(_mm_add_pd(_mm_mul_pd(x1y2, _mm_set1_pd(t.cc)),
                                                     _mm_mul_pd(_mm_shuffle_pd(x1y2, x1y2, 1), _mm_set_pd(t.sc, -t.sc))));
    return {_mm_cvtsi128_si32(x3y3), _mm_cvtsi128_si32(_mm_shuffle_epi32(x3y3, 1)),
            _mm_cvtsi128_si32(_mm_shuffle_epi32(y2z2, 1))};
}

// Four points at once in the lanes of double registers, each lane the scalar form's
// products and sums in its order: the same roundings, so the same integers.
[[gnu::target("avx2")]] void turn_points_fours(const MeshVertex* from, MeshVertex* to, int count, const PointTurn& t)
{
    const __m256d ca = _mm256_set1_pd(t.ca), sa = _mm256_set1_pd(t.sa), cb = _mm256_set1_pd(t.cb);
    const __m256d sb = _mm256_set1_pd(t.sb), cc = _mm256_set1_pd(t.cc), sc = _mm256_set1_pd(t.sc);
    for (int i = 0; i + 4 <= count; i += 4) {
        const MeshVertex* p = from + i;   // read whole before the four are written, so from may be to
        const __m128i xi = _mm_setr_epi32(p[0].x, p[1].x, p[2].x, p[3].x);
        const __m128i yi = _mm_setr_epi32(p[0].y, p[1].y, p[2].y, p[3].y);
        const __m128i zi = _mm_setr_epi32(p[0].z, p[1].z, p[2].z, p[3].z);
        const __m256d x = _mm256_cvtepi32_pd(xi), y = _mm256_cvtepi32_pd(yi), z = _mm256_cvtepi32_pd(zi);
        const __m256d x1 = _mm256_cvtepi32_pd(_mm256_cvttpd_epi32(_mm256_add_pd(_mm256_mul_pd(x, cb), _mm256_mul_pd(z, sb))));
        const __m256d z1 = _mm256_cvtepi32_pd(_mm256_cvttpd_epi32(_mm256_sub_pd(_mm256_mul_pd(z, cb), _mm256_mul_pd(x, sb))));
        const __m128i y2i = _mm256_cvttpd_epi32(_mm256_sub_pd(_mm256_mul_pd(y, ca), _mm256_mul_pd(z1, sa)));
        const __m128i z2 = _mm256_cvttpd_epi32(_mm256_add_pd(_mm256_mul_pd(y, sa), _mm256_mul_pd(z1, ca)));
        const __m256d y2 = _mm256_cvtepi32_pd(y2i);
        const __m128i x3 = _mm256_cvttpd_epi32(_mm256_sub_pd(_mm256_mul_pd(x1, cc), _mm256_mul_pd(y2, sc)));
        const __m128i y3 = _mm256_cvttpd_epi32(_mm256_add_pd(_mm256_mul_pd(x1, sc), _mm256_mul_pd(y2, cc)));
        alignas(16) std::int32_t xs[4], ys[4], zs[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(xs), x3);
        _mm_store_si128(reinterpret_cast<__m128i*>(ys), y3);
        _mm_store_si128(reinterpret_cast<__m128i*>(zs), z2);
        for (int k = 0; k < 4; ++k)
            to[i + k] = {xs[k], ys[k], zs[k]};
    }
}
#endif

} // namespace

void turn_points(const MeshVertex* from, MeshVertex* to, int count, const PointTurn& turn)
{
    int done = 0;
#if defined(__SSE2__)
    if (simd_level >= SimdLevel::avx2) {
        turn_points_fours(from, to, count, turn);
        done = count & ~3;
    }
#endif
    for (int i = done; i < count; ++i)
        to[i] = turn_point(from[i].x, from[i].y, from[i].z, turn);
}

PointTurn make_point_turn(float angle_x, float angle_y, float angle_z)
{
    double a = angle_x * angle_to_radians, b = angle_y * angle_to_radians, c = angle_z * angle_to_radians;
    return {std::cos(a), std::sin(a), std::cos(b), std::sin(b), std::cos(c), std::sin(c)};
}

MeshVertex turn_point(std::int32_t x, std::int32_t y, std::int32_t z, const PointTurn& t)
{
#if defined(__SSE2__)
    if (simd_level >= SimdLevel::sse2)
        return turn_point_packed(x, y, z, t);
#endif
    return turn_point_plain(x, y, z, t);
}

void rotate_point(std::int32_t x, std::int32_t y, std::int32_t z, float angle_x, float angle_y, float angle_z)
{
    rotated_point = turn_point(x, y, z, make_point_turn(angle_x, angle_y, angle_z));
}

void subdivide_octahedron()
{
    // Other levels keep the previous counts; only 2 and 3 are ever asked for.
    if (sphere_subdivision_level == 2) {
        gen_face_count = 128;
        gen_index_count = 384;
    } else if (sphere_subdivision_level == 3) {
        gen_face_count = 512;
        gen_index_count = 1536;
    }
    for (int i = 0; i < 24; ++i)
        SubdivisionA[i] = Octahedron[i];

    int faces = 8;
    for (int pass = 0; pass < sphere_subdivision_level; ++pass) {
        if (faces * 12 > subdivision_b_capacity)
            fatal("subdivide_octahedron: level %d needs more than %d points", sphere_subdivision_level,
                  subdivision_b_capacity);
        for (int f = 0; f < faces; ++f) {
            const FloatPoint a = SubdivisionA[3 * f], b = SubdivisionA[3 * f + 1], c = SubdivisionA[3 * f + 2];
            const FloatPoint ab = unit_midpoint(a, b), ac = unit_midpoint(a, c), bc = unit_midpoint(b, c);
            FloatPoint* out = &SubdivisionB[12 * f];
            const FloatPoint four[12] = {a, ab, ac, ab, b, bc, ac, ab, bc, ac, bc, c};
            for (int k = 0; k < 12; ++k)
                out[k] = four[k];
        }
        faces *= 4;
        for (int i = 0; i < subdivision_b_capacity; ++i)
            SubdivisionA[i] = SubdivisionB[i];
    }
}

void weld_vertices()
{
    int unique = 1;
    WeldedScratch[0] = RawVertices[0];
    // The whole raw buffer, written or not: its zero tail becomes one trailing (0, 0, 0).
    for (int i = 0; i < raw_vertex_capacity; ++i) {
        int j = 0;
        while (j < unique && !same_vertex(WeldedScratch[j], RawVertices[i]))
            ++j;
        if (j < unique)
            continue;
        if (unique == max_gen_vertices)
            fatal("weld_vertices: more than %d unique vertices", max_gen_vertices);
        WeldedScratch[unique++] = RawVertices[i];
    }
    for (int i = 0; i < gen_index_count; ++i) {
        std::int32_t raw = GenFaces[i];
        if (raw < 0 || raw >= raw_vertex_capacity)
            fatal("weld_vertices: index %d names raw vertex %d of %d", i, raw, raw_vertex_capacity);
        int j = 0;
        while (!same_vertex(WeldedScratch[j], RawVertices[raw]))
            ++j;
        IndexScratch[i] = j;
    }
    for (int i = 0; i < 3 * gen_face_count; ++i)
        GenFaces[i] = IndexScratch[i];
    for (int i = 0; i < unique; ++i)
        GenVertices[i] = WeldedScratch[i];
    gen_vertex_count = unique;
}

void build_sphere_mesh(std::int32_t radius)
{
    subdivide_octahedron();
    // All of buffer B whatever the level: past a level-2 soup it is the zero tail.
    for (int i = 0; i < subdivision_b_capacity; ++i) {
        const FloatPoint& p = SubdivisionB[i];
        RawVertices[i] = {truncate_to_int(double(p.x) * radius), truncate_to_int(double(p.y) * radius),
                          truncate_to_int(double(p.z) * radius)};
        GenFaces[i] = i;
    }
    weld_vertices();
}

void build_cube_grid_vertices(MeshVertex* vertices, TexCoord* texcoords)
{
    static constexpr float FaceAngles[6][3] = {
        {0, 0, 0}, {0, 0, 64}, {0, 0, 128}, {0, 0, 192}, {64, 0, 0}, {-64, 0, 0},
    };
    int n = 0;
    for (int f = 0; f < 6; ++f)
        for (int i = 0; i < 7; ++i)
            for (int j = 0; j < 7; ++j, ++n) {
                rotate_point(-900 + 300 * j, 900, -900 + 300 * i, FaceAngles[f][0], FaceAngles[f][1],
                             FaceAngles[f][2]);
                vertices[n] = rotated_point;
                texcoords[n].u = (i * 256) / 6;   // the last row and column reach 256, which wraps to 0
                texcoords[n].v = (j * 256) / 6;
            }
}

int build_grid_faces(int rows, int columns, int blocks, std::int32_t mode, std::uint32_t style_param,
                     FaceValue face_value, int first_vertex, int first_face_index,
                     MeshFace* faces, FaceStyle* styles, FaceValue* values)
{
    int f = first_face_index;
    for (int k = 0; k < blocks; ++k)
        for (int r = 0; r < rows - 1; ++r)
            for (int c = 0; c < columns - 1; ++c, f += 2) {
                std::int32_t v = first_vertex + k * rows * columns + r * columns + c;
                faces[f] = {v, v + 1, v + columns + 1};
                faces[f + 1] = {v + columns + 1, v + columns, v};
                styles[f] = styles[f + 1] = {mode, style_param};
                values[f] = values[f + 1] = face_value;
            }
    return f;
}

void build_sphere_object()
{
    sphere_subdivision_level = 2;
    build_sphere_mesh(7000);
    SphereObject.face_count = 128;
    SphereObject.vertex_count = gen_vertex_count;
    // 1152 int32 values of each: more than the sphere uses, the rest is the generators' tail.
    for (int i = 0; i < 384; ++i) {
        const MeshVertex& p = GenVertices[i];
        SphereObject.vertices[i] = p;
        SphereObject.faces[i] = {GenFaces[3 * i], GenFaces[3 * i + 1], GenFaces[3 * i + 2]};
        SphereObject.texcoords[i] = {p.x / 80, p.y / 80, p.z / 80};
    }
    for (int f = 0; f < 128; ++f) {
        SphereObject.styles[f] = {face_double_sided | face_mode_textured, style_object_texture};
        SphereObject.values[f] = 0;
    }
}

} // namespace mirelo
