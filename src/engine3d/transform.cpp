// The per-frame integer transform and projection, view aiming and vertex normals.
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <numbers>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

#include "common/simd.h"
#include "engine3d/engine3d_local.h"

namespace mirelo {

namespace {

struct RotationFactors { std::int32_t ca, sa, cb, sb, cc, sc; };   // 16.16, about X, Y, Z

std::int32_t cos_factor(float angle)
{
    return truncate_to_int(std::cos(angle * std::numbers::pi * 0.0078125) * 65536.0);
}

std::int32_t sin_factor(float angle)
{
    return truncate_to_int(std::sin(angle * std::numbers::pi * 0.0078125) * 65536.0);
}

// Y, then X, then Z, as rotate_point; products wrap in 32 bits (callers keep inputs
// within +-16383 so they do not).
MeshVertex rotate_fixed(std::int32_t x, std::int32_t y, std::int32_t z, const RotationFactors& r)
{
    std::int32_t z1 = (z * r.cb - x * r.sb) >> 16;
    std::int32_t x1 = (z * r.sb + x * r.cb) >> 16;
    std::int32_t z2 = (y * r.sa + z1 * r.ca) >> 16;
    std::int32_t y2 = (y * r.ca - z1 * r.sa) >> 16;
    std::int32_t y3 = (x1 * r.sc + y2 * r.cc) >> 16;
    std::int32_t x3 = (x1 * r.cc - y2 * r.sc) >> 16;
    return {x3, y3, z2};
}

constexpr double radians_to_angle = 0.3183098861837907 * 128;   // 1/pi, times 128

struct TransformSetup {
    RotationFactors r;
    std::int32_t scale, tx, ty, tz;              // the translation is 0 for rotate-only
    std::int32_t depth_factor, centre_x, centre_y, offset_x, offset_y;
};

// The plain loop, one record at a time; the packed one does what it leaves.
void transform_plain(const MeshVertex* src, MeshVertex* dst, int count, const TransformSetup& s, bool rotate_only)
{
    if (rotate_only) {
        for (int i = 0; i < count; ++i) {
            MeshVertex p = rotate_fixed(src[i].x * s.scale, src[i].y * s.scale, src[i].z * s.scale, s.r);
            dst[i] = {p.x + s.offset_x, p.y + s.offset_y, p.z};
        }
        return;
    }
    for (int i = 0; i < count; ++i) {
        MeshVertex p = rotate_fixed(src[i].x * s.scale + s.tx, src[i].y * s.scale + s.ty, src[i].z * s.scale + s.tz, s.r);
        // The magnification is capped near the viewer (d >= 999) but not far away.
        std::int32_t depth = p.z * s.depth_factor;
        if (depth >= 1000)
            depth = 1000;
        std::int32_t d = 7999 - 7 * depth;
        dst[i] = {(p.x * 8000) / d + s.centre_x, (p.y * 8000) / d + s.centre_y, p.z};
    }
}

#if defined(__SSE2__)
// Eight records at a time where the processor has AVX2. The integer steps are the
// plain loop's in 32-bit lanes, wrapping alike. The divisions go through doubles:
// for int32 n and d the quotient's rounding error is below 2^-22 / |d|, less than
// any non-integer quotient's distance to the next integer (at least 1 / |d|), so
// truncating it gives n / d exactly; only where the instruction would trap (d = 0,
// INT32_MIN / -1), which the scenes' depths never reach, do the two differ.
[[gnu::target("avx2")]] inline __m256i products(__m256i a, std::int32_t b)
{
    return _mm256_mullo_epi32(a, _mm256_set1_epi32(b));
}

[[gnu::target("avx2")]] inline __m256i divide_lanes(__m256i n, __m256i d)
{
    const __m128i low = _mm256_cvttpd_epi32(_mm256_div_pd(_mm256_cvtepi32_pd(_mm256_castsi256_si128(n)),
                                                          _mm256_cvtepi32_pd(_mm256_castsi256_si128(d))));
    const __m128i high = _mm256_cvttpd_epi32(_mm256_div_pd(_mm256_cvtepi32_pd(_mm256_extracti128_si256(n, 1)),
                                                           _mm256_cvtepi32_pd(_mm256_extracti128_si256(d, 1))));
    return _mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1);
}

// Eight records are three registers [x0 y0 z0 x1 y1 z1 x2 y2] [z2 x3 ... x5] [y5 z5 ... z7]:
// each component's eight lanes sit once in each position across the three, so one
// blend of the three and one permutation sort them, and the same undo it.
[[gnu::target("avx2")]] int transform_eights(const MeshVertex* src, MeshVertex* dst, int count, const TransformSetup& s,
                                             bool rotate_only)
{
    const __m256i order_x = _mm256_setr_epi32(0, 3, 6, 1, 4, 7, 2, 5);
    const __m256i order_y = _mm256_setr_epi32(1, 4, 7, 2, 5, 0, 3, 6);
    const __m256i order_z = _mm256_setr_epi32(2, 5, 0, 3, 6, 1, 4, 7);
    const __m256i unorder_x = _mm256_setr_epi32(0, 3, 6, 1, 4, 7, 2, 5);
    const __m256i unorder_y = _mm256_setr_epi32(5, 0, 3, 6, 1, 4, 7, 2);
    const __m256i unorder_z = _mm256_setr_epi32(2, 5, 0, 3, 6, 1, 4, 7);
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        const auto* in = reinterpret_cast<const __m256i*>(src + i);
        const __m256i v0 = _mm256_loadu_si256(in), v1 = _mm256_loadu_si256(in + 1), v2 = _mm256_loadu_si256(in + 2);
        // Blend masks: bit k takes lane k from the second operand.
        const __m256i x = _mm256_permutevar8x32_epi32(
            _mm256_blend_epi32(_mm256_blend_epi32(v0, v1, 0x92), v2, 0x24), order_x);
        const __m256i y = _mm256_permutevar8x32_epi32(
            _mm256_blend_epi32(_mm256_blend_epi32(v0, v1, 0x24), v2, 0x49), order_y);
        const __m256i z = _mm256_permutevar8x32_epi32(
            _mm256_blend_epi32(_mm256_blend_epi32(v0, v1, 0x49), v2, 0x92), order_z);
        __m256i px = products(x, s.scale), py = products(y, s.scale), pz = products(z, s.scale);
        if (!rotate_only) {
            px = _mm256_add_epi32(px, _mm256_set1_epi32(s.tx));
            py = _mm256_add_epi32(py, _mm256_set1_epi32(s.ty));
            pz = _mm256_add_epi32(pz, _mm256_set1_epi32(s.tz));
        }
        const RotationFactors& r = s.r;
        const __m256i z1 = _mm256_srai_epi32(_mm256_sub_epi32(products(pz, r.cb), products(px, r.sb)), 16);
        const __m256i x1 = _mm256_srai_epi32(_mm256_add_epi32(products(pz, r.sb), products(px, r.cb)), 16);
        const __m256i z2 = _mm256_srai_epi32(_mm256_add_epi32(products(py, r.sa), products(z1, r.ca)), 16);
        const __m256i y2 = _mm256_srai_epi32(_mm256_sub_epi32(products(py, r.ca), products(z1, r.sa)), 16);
        const __m256i y3 = _mm256_srai_epi32(_mm256_add_epi32(products(x1, r.sc), products(y2, r.cc)), 16);
        const __m256i x3 = _mm256_srai_epi32(_mm256_sub_epi32(products(x1, r.cc), products(y2, r.sc)), 16);
        __m256i ox, oy;
        if (rotate_only) {
            ox = _mm256_add_epi32(x3, _mm256_set1_epi32(s.offset_x));
            oy = _mm256_add_epi32(y3, _mm256_set1_epi32(s.offset_y));
        } else {
            const __m256i depth = _mm256_min_epi32(products(z2, s.depth_factor), _mm256_set1_epi32(1000));
            const __m256i d = _mm256_sub_epi32(_mm256_set1_epi32(7999), products(depth, 7));
            ox = _mm256_add_epi32(divide_lanes(products(x3, 8000), d), _mm256_set1_epi32(s.centre_x));
            oy = _mm256_add_epi32(divide_lanes(products(y3, 8000), d), _mm256_set1_epi32(s.centre_y));
        }
        const __m256i sx = _mm256_permutevar8x32_epi32(ox, unorder_x);
        const __m256i sy = _mm256_permutevar8x32_epi32(oy, unorder_y);
        const __m256i sz = _mm256_permutevar8x32_epi32(z2, unorder_z);
        auto* out = reinterpret_cast<__m256i*>(dst + i);
        _mm256_storeu_si256(out, _mm256_blend_epi32(_mm256_blend_epi32(sx, sy, 0x92), sz, 0x24));
        _mm256_storeu_si256(out + 1, _mm256_blend_epi32(_mm256_blend_epi32(sx, sy, 0x24), sz, 0x49));
        _mm256_storeu_si256(out + 2, _mm256_blend_epi32(_mm256_blend_epi32(sx, sy, 0x49), sz, 0x92));
    }
    return i;
}
#endif

} // namespace

void transform_vertices(const MeshVertex* src, MeshVertex* dst, int count, std::int32_t scale,
                        std::int32_t depth_factor, std::uint8_t rotate_only, int src_offset, int dst_offset)
{
    // Reads view_angle_x/y/z, view_position, screen_centre_x/y, normal_offset_x/y.
    TransformSetup setup;
    setup.r = {cos_factor(view_angle_x), sin_factor(view_angle_x), cos_factor(view_angle_y),
               sin_factor(view_angle_y), cos_factor(view_angle_z), sin_factor(view_angle_z)};
    setup.scale = scale;
    setup.tx = setup.ty = setup.tz = 0;
    if (!rotate_only) {
        setup.tx = truncate_to_int(view_position.x);
        setup.ty = truncate_to_int(view_position.y);
        setup.tz = truncate_to_int(view_position.z);
    }
    setup.depth_factor = depth_factor;
    setup.centre_x = screen_centre_x, setup.centre_y = screen_centre_y;
    setup.offset_x = normal_offset_x, setup.offset_y = normal_offset_y;
    src += src_offset / 3;
    dst += dst_offset / 3;
    int done = 0;
#if defined(__SSE2__)
    if (simd_level >= SimdLevel::avx2)
        done = transform_eights(src, dst, count, setup, rotate_only != 0);
#endif
    transform_plain(src + done, dst + done, count - done, setup, rotate_only != 0);
}

void aim_view()
{
    FloatVector d = {view_position.x - view_target.x, view_position.y - view_target.y,
                     view_position.z - view_target.z};
    view_position = d;
    float h = float(std::sqrt(double(d.x) * d.x + double(d.z) * d.z));
    float q = d.z != 0.0f ? -d.x / d.z : -d.x;
    view_angle_y = float(std::atan(double(q)) * radians_to_angle);
    if (!(0.0f > d.z))
        view_angle_y = view_angle_y + 128.0f;
    q = h != 0.0f ? d.y / h : d.y;
    view_angle_x = float(-std::atan(double(q)) * radians_to_angle);
    view_position = {d.x + view_target.x, d.y + view_target.y, d.z + view_target.z};
}

void clear_vertex_normals(int count)
{
    for (int i = 0; i < count; ++i)
        VertexNormals[i] = {0, 0, 0};
}

namespace {

MeshVertex face_normal(const MeshFace& face, const MeshVertex* vertices)
{
    const MeshVertex &p0 = vertices[face.a], &p1 = vertices[face.b], &p2 = vertices[face.c];
    const MeshVertex e1 = {p1.x - p0.x, p1.y - p0.y, p1.z - p0.z};
    const MeshVertex e2 = {p2.x - p1.x, p2.y - p1.y, p2.z - p1.z};
    return {e1.y * e2.z - e2.y * e1.z, e1.z * e2.x - e1.x * e2.z, e1.x * e2.y - e2.x * e1.y};
}

void compute_vertex_normals_plain(const MeshFace* faces, int face_count, const MeshVertex* vertices, int first)
{
    for (int f = first; f < first + face_count; ++f) {
        const std::int32_t corners[3] = {faces[f].a, faces[f].b, faces[f].c};
        const MeshVertex n = face_normal(faces[f], vertices);
        // A running average: each face weighs as much as all earlier ones together.
        for (std::int32_t corner : corners) {
            MeshVertex& normal = VertexNormals[corner];
            const MeshVertex m = {(normal.x + n.x) / 2, (normal.y + n.y) / 2, (normal.z + n.z) / 2};
            if (m.x == 0 && m.y == 0 && m.z == 0) {
                normal = {0, 0, 0};
                continue;
            }
            // Squared in double: the components of large faces overflow 32 bits.
            double k = 160.0 / std::sqrt(double(m.x) * m.x + double(m.y) * m.y + double(m.z) * m.z);
            normal = {truncate_to_int(m.x * k), truncate_to_int(m.y * k), truncate_to_int(m.z * k)};
        }
    }
}

#if defined(__SSE2__)
// Each corner's update reads only its own vertex's normal and its face's, so the
// updates of one vertex form a chain, in face order, that no other vertex's touches;
// face after face, neighbouring corners' chains wait on each other's square root and
// division. Sorted by vertex instead, four vertices' chains share the lanes of one
// register, and step k of every group of four comes before step k + 1 of any, so
// that no step waits on the one before it. The roundings are the plain loop's.
//
// The schedule depends only on the face list: it is made when a list comes that
// differs from the last one, and kept. Each frame the face normals are scattered to
// the step and lane where their corners are folded in.
constexpr int packed_normal_faces = 4096;
constexpr int packed_normal_steps = 3 * packed_normal_faces;   // the groups' lengths add up to at most the corners
constexpr int packed_normal_groups = packed_normal_steps;

struct NormalSchedule {
    MeshFace faces[packed_normal_faces];           // the list it was made for; none while face_count is 0
    int face_count;
    int group_count, longest;
    std::int32_t slot[3 * packed_normal_faces];     // corner 3 f + c: 4 * step + lane
    std::int32_t group_vertex[packed_normal_groups][4];   // -1 in lanes past the last vertex
    std::int32_t group_length[packed_normal_groups][4];   // the lanes' chain lengths, longest first
    std::int32_t group_first_step[packed_normal_groups];
};

NormalSchedule Schedule;
alignas(16) std::int32_t StepNormalX[4 * packed_normal_steps], StepNormalY[4 * packed_normal_steps],
    StepNormalZ[4 * packed_normal_steps];
alignas(16) std::int32_t ChainNormalX[4 * packed_normal_groups], ChainNormalY[4 * packed_normal_groups],
    ChainNormalZ[4 * packed_normal_groups];
std::int32_t CornerCount[max_shared_vertices];
std::int32_t ChainSlot[max_shared_vertices];         // while scheduling: 4 * group + lane of each vertex
std::int32_t LengthBucket[packed_normal_steps + 2];
std::int32_t ByLength[max_shared_vertices];

// false when the list is longer than the schedule holds or names a vertex outside
// the shared tables: the plain loop takes it then.
bool make_normal_schedule(const MeshFace* faces, int face_count)
{
    NormalSchedule& s = Schedule;
    s.face_count = 0;
    if (face_count <= 0 || face_count > packed_normal_faces)
        return false;
    int low = max_shared_vertices, high = -1;
    for (int f = 0; f < face_count; ++f)
        for (std::int32_t v : {faces[f].a, faces[f].b, faces[f].c}) {
            if (v < 0 || v >= max_shared_vertices)
                return false;
            low = v < low ? v : low;
            high = v > high ? v : high;
        }
    for (int v = low; v <= high; ++v)
        CornerCount[v] = 0;
    for (int f = 0; f < face_count; ++f)
        for (std::int32_t v : {faces[f].a, faces[f].b, faces[f].c})
            ++CornerCount[v];
    // The vertices by chain length, longest first (a counting sort), four to a group.
    const int most = 3 * face_count;
    for (int n = 0; n <= most + 1; ++n)
        LengthBucket[n] = 0;
    for (int v = low; v <= high; ++v)
        ++LengthBucket[most - CornerCount[v] + 1];
    for (int n = 1; n <= most + 1; ++n)
        LengthBucket[n] += LengthBucket[n - 1];
    for (int v = low; v <= high; ++v)
        ByLength[LengthBucket[most - CornerCount[v]]++] = v;
    int chains = 0;
    while (chains <= high - low && CornerCount[ByLength[chains]] > 0)
        ++chains;
    s.group_count = (chains + 3) / 4;
    int steps = 0;
    for (int g = 0; g < s.group_count; ++g) {
        s.group_first_step[g] = steps;
        for (int j = 0; j < 4; ++j) {
            const int i = 4 * g + j;
            s.group_vertex[g][j] = i < chains ? ByLength[i] : -1;
            s.group_length[g][j] = i < chains ? CornerCount[ByLength[i]] : 0;
            if (i < chains)
                ChainSlot[ByLength[i]] = 4 * g + j;
        }
        steps += s.group_length[g][0];
    }
    s.longest = s.group_count > 0 ? s.group_length[0][0] : 0;
    // Each corner's place: its vertex's group and lane, at the step of its rank in the chain.
    for (int v = low; v <= high; ++v)
        CornerCount[v] = 0;
    for (int f = 0; f < face_count; ++f) {
        const std::int32_t corners[3] = {faces[f].a, faces[f].b, faces[f].c};
        for (int c = 0; c < 3; ++c) {
            const int chain = ChainSlot[corners[c]];
            s.slot[3 * f + c] = 4 * (s.group_first_step[chain / 4] + CornerCount[corners[c]]++) + chain % 4;
        }
        s.faces[f] = faces[f];
    }
    s.face_count = face_count;
    return true;
}

// (a + b) / 2 in each 32-bit lane, wrapping and rounding toward zero as int32 does.
[[gnu::target("avx2")]] inline __m128i halve_sum(__m128i a, __m128i b)
{
    const __m128i sum = _mm_add_epi32(a, b);
    return _mm_srai_epi32(_mm_add_epi32(sum, _mm_srli_epi32(sum, 31)), 1);
}

[[gnu::target("avx2")]] inline __m128i rescaled(__m128i old, __m256d m, __m256d scale, __m128i zero, __m128i keep)
{
    const __m128i scaled = _mm_andnot_si128(zero, _mm256_cvttpd_epi32(_mm256_mul_pd(m, scale)));
    return _mm_blendv_epi8(scaled, old, keep);
}

inline __m128i load4(const std::int32_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline void store4(std::int32_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }

[[gnu::target("avx2")]] void fold_normal_chains()
{
    const NormalSchedule& s = Schedule;
    int active = s.group_count;                     // the groups with a step k; longest first
    for (int k = 0; k < s.longest; ++k) {
        while (active > 0 && s.group_length[active - 1][0] <= k)
            --active;
        const __m128i step = _mm_set1_epi32(k);
        for (int g = 0; g < active; ++g) {
            const int at = 4 * (s.group_first_step[g] + k);
            const __m128i mx = halve_sum(load4(&ChainNormalX[4 * g]), load4(&StepNormalX[at]));
            const __m128i my = halve_sum(load4(&ChainNormalY[4 * g]), load4(&StepNormalY[at]));
            const __m128i mz = halve_sum(load4(&ChainNormalZ[4 * g]), load4(&StepNormalZ[at]));
            const __m256d dx = _mm256_cvtepi32_pd(mx), dy = _mm256_cvtepi32_pd(my), dz = _mm256_cvtepi32_pd(mz);
            const __m256d squared =
                _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(dx, dx), _mm256_mul_pd(dy, dy)), _mm256_mul_pd(dz, dz));
            const __m256d scale = _mm256_div_pd(_mm256_set1_pd(160.0), _mm256_sqrt_pd(squared));
            // A zero average stays zero (160 / 0 would make it INT32_MIN); lanes whose
            // chain has ended keep what they have.
            const __m128i zero = _mm_cmpeq_epi32(_mm_or_si128(_mm_or_si128(mx, my), mz), _mm_setzero_si128());
            const __m128i keep = _mm_cmpgt_epi32(_mm_add_epi32(step, _mm_set1_epi32(1)), load4(s.group_length[g]));
            store4(&ChainNormalX[4 * g], rescaled(load4(&ChainNormalX[4 * g]), dx, scale, zero, keep));
            store4(&ChainNormalY[4 * g], rescaled(load4(&ChainNormalY[4 * g]), dy, scale, zero, keep));
            store4(&ChainNormalZ[4 * g], rescaled(load4(&ChainNormalZ[4 * g]), dz, scale, zero, keep));
        }
    }
}

bool compute_vertex_normals_packed(const MeshFace* faces, int face_count, const MeshVertex* vertices, int first)
{
    faces += first;
    NormalSchedule& s = Schedule;
    if ((face_count != s.face_count || std::memcmp(faces, s.faces, sizeof(MeshFace) * std::size_t(face_count)) != 0) &&
        !make_normal_schedule(faces, face_count))
        return false;
    for (int f = 0; f < face_count; ++f) {
        const MeshVertex n = face_normal(faces[f], vertices);
        for (int c = 0; c < 3; ++c) {
            const int at = s.slot[3 * f + c];
            StepNormalX[at] = n.x;
            StepNormalY[at] = n.y;
            StepNormalZ[at] = n.z;
        }
    }
    for (int g = 0; g < s.group_count; ++g)
        for (int j = 0; j < 4; ++j) {
            const std::int32_t v = s.group_vertex[g][j];
            const MeshVertex normal = v >= 0 ? VertexNormals[v] : MeshVertex{0, 0, 0};
            ChainNormalX[4 * g + j] = normal.x;
            ChainNormalY[4 * g + j] = normal.y;
            ChainNormalZ[4 * g + j] = normal.z;
        }
    fold_normal_chains();
    for (int g = 0; g < s.group_count; ++g)
        for (int j = 0; j < 4 && s.group_vertex[g][j] >= 0; ++j)
            VertexNormals[s.group_vertex[g][j]] = {ChainNormalX[4 * g + j], ChainNormalY[4 * g + j],
                                                   ChainNormalZ[4 * g + j]};
    return true;
}
#endif

} // namespace

void compute_vertex_normals(const MeshFace* faces, int face_count, const MeshVertex* vertices, int first)
{
#if defined(__SSE2__)
    if (simd_level >= SimdLevel::avx2 && compute_vertex_normals_packed(faces, face_count, vertices, first))
        return;
#endif
    compute_vertex_normals_plain(faces, face_count, vertices, first);
}

} // namespace mirelo
