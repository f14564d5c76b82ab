// The per-frame integer transform and projection, view aiming and vertex normals.
#include <cmath>
#include <numbers>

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

} // namespace

void transform_vertices(const MeshVertex* src, MeshVertex* dst, int count, std::int32_t scale,
                        std::int32_t depth_factor, std::uint8_t rotate_only, int src_offset, int dst_offset)
{
    // Reads view_angle_x/y/z, view_position, screen_centre_x/y, normal_offset_x/y.
    const RotationFactors r = {cos_factor(view_angle_x), sin_factor(view_angle_x), cos_factor(view_angle_y),
                               sin_factor(view_angle_y), cos_factor(view_angle_z), sin_factor(view_angle_z)};
    src += src_offset / 3;
    dst += dst_offset / 3;
    if (rotate_only) {
        for (int i = 0; i < count; ++i) {
            MeshVertex p = rotate_fixed(src[i].x * scale, src[i].y * scale, src[i].z * scale, r);
            dst[i] = {p.x + normal_offset_x, p.y + normal_offset_y, p.z};
        }
        return;
    }
    const std::int32_t tx = truncate_to_int(view_position.x), ty = truncate_to_int(view_position.y),
                       tz = truncate_to_int(view_position.z);
    const std::int32_t centre_x = screen_centre_x, centre_y = screen_centre_y;
    for (int i = 0; i < count; ++i) {
        MeshVertex p = rotate_fixed(src[i].x * scale + tx, src[i].y * scale + ty, src[i].z * scale + tz, r);
        // The magnification is capped near the viewer (d >= 999) but not far away.
        std::int32_t depth = p.z * depth_factor;
        if (depth >= 1000)
            depth = 1000;
        std::int32_t d = 7999 - 7 * depth;
        dst[i] = {(p.x * 8000) / d + centre_x, (p.y * 8000) / d + centre_y, p.z};
    }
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

void compute_vertex_normals(const MeshFace* faces, int face_count, const MeshVertex* vertices, int first)
{
    for (int f = first; f < first + face_count; ++f) {
        const std::int32_t corners[3] = {faces[f].a, faces[f].b, faces[f].c};
        const MeshVertex &p0 = vertices[corners[0]], &p1 = vertices[corners[1]], &p2 = vertices[corners[2]];
        const MeshVertex e1 = {p1.x - p0.x, p1.y - p0.y, p1.z - p0.z};
        const MeshVertex e2 = {p2.x - p1.x, p2.y - p1.y, p2.z - p1.z};
        const MeshVertex n = {e1.y * e2.z - e2.y * e1.z, e1.z * e2.x - e1.x * e2.z, e1.x * e2.y - e2.x * e1.y};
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

} // namespace mirelo
