// The 3D engine: meshes and generators, transform and projection, the triangle
// rasterizers, object drawing and sprites.
//
// A mesh is a set of parallel arrays that its scene owns; the engine owns only the
// generator buffers, the shared per-vertex tables and the view settings below. All
// drawing goes through render_rows / render_depth_rows of the current render target.
#pragma once

#include <cstdint>

#include "common/common.h"

namespace mirelo {

// ---------------------------------------------------------------- mesh records

struct MeshVertex { std::int32_t x, y, z; };    // world units; after transform_vertices: screen x, screen y, view z
struct MeshFace { std::int32_t a, b, c; };      // indices into the vertex array and its parallel arrays
struct TexCoord { std::int32_t u, v, w; };      // texels, wrapped modulo 256 when drawn; w is never read

// mode: bits 0-3 the drawing mode (face_mode_*), bit 7 double-sided.
// style_param: per mode (opaque / translucent / additive, or the Pixel a sprite subtracts).
struct FaceStyle { std::int32_t mode; std::uint32_t style_param; };

// One per face: a texture (modes 0, 1, 2), a Pixel colour (mode 5) or a sprite size
// (mode 3). Wide enough for a texture's address on this platform.
using FaceValue = std::intptr_t;

inline FaceValue face_value_of(const Pixel* texture) { return reinterpret_cast<FaceValue>(texture); }

constexpr std::int32_t face_mode_textured = 0, face_mode_envmapped = 1, face_mode_tinted = 2,
                       face_mode_sprite = 3, face_mode_flat = 5;
constexpr std::int32_t face_double_sided = 0x80;
constexpr std::uint32_t style_object_texture = 0x80;   // mode 0: draw_object's object texture, opaque

// transform_vertices reads and writes any of these as three int32 per record.
static_assert(sizeof(MeshVertex) == 12 && sizeof(MeshFace) == 12 && sizeof(TexCoord) == 12);

// ---------------------------------------------------------------- shared per-vertex tables

constexpr int max_shared_vertices = 15000;

inline MeshVertex ProjectedVertices[max_shared_vertices];  // screen x, y (centre added) and unprojected view z
inline MeshVertex VertexNormals[max_shared_vertices];      // length about 160; built by compute_vertex_normals
inline MeshVertex RotatedNormals[max_shared_vertices];     // the rotate-only transform of VertexNormals
inline std::uint8_t VertexColours[max_shared_vertices * 3]; // [vertex * 3 + byte], bytes B, G, R; byte 0 is the shade

// ---------------------------------------------------------------- generators (precalculation only)

constexpr int max_gen_vertices = 3000, max_gen_indices = 9000;

inline MeshVertex GenVertices[max_gen_vertices]; // welded unique sphere vertices; last one is an unused (0, 0, 0)
inline std::int32_t GenFaces[max_gen_indices];   // 3 indices per face into GenVertices after welding
inline int gen_vertex_count = 1;
inline int gen_face_count = 0;                   // set by subdivide_octahedron: 128 at level 2, 512 at level 3
inline int gen_index_count = 0;                  // 3 * gen_face_count
inline int sphere_subdivision_level = 2;         // only 2 and 3 are used; a scene sets it before building

inline MeshVertex rotated_point;                 // the result of rotate_point

// Angles in 1/256 turn. Y first, then X, then Z, truncating after each axis.
void rotate_point(std::int32_t x, std::int32_t y, std::int32_t z, float angle_x, float angle_y, float angle_z);
// rotate_point in two steps, for scenes that turn many points by the same angles:
// the sines and cosines once, then each point; turn_point gives exactly rotate_point's result.
struct PointTurn { double ca, sa, cb, sb, cc, sc; };
PointTurn make_point_turn(float angle_x, float angle_y, float angle_z);
MeshVertex turn_point(std::int32_t x, std::int32_t y, std::int32_t z, const PointTurn& turn);
// turn_point on each of count points, from one array into another (the same one: in place).
void turn_points(const MeshVertex* from, MeshVertex* to, int count, const PointTurn& turn);
inline void turn_points(MeshVertex* points, int count, const PointTurn& turn) { turn_points(points, points, count, turn); }
void subdivide_octahedron();
void weld_vertices();
// GenVertices[0, gen_vertex_count) and GenFaces[0, 3 * gen_face_count) afterwards. Build
// every level-2 sphere before any level-3 one: the welded list relies on a zero tail.
void build_sphere_mesh(std::int32_t radius);
// 6 faces of 7 x 7 points, 294 vertices and texture coordinates from index 0;
// point (i, j) of face f is vertex f * 49 + i * 7 + j.
void build_cube_grid_vertices(MeshVertex* vertices, TexCoord* texcoords);
// Two faces per grid cell of each block, from first_face on; returns the next free face.
int build_grid_faces(int rows, int columns, int blocks, std::int32_t mode, std::uint32_t style_param,
                     FaceValue face_value, int first_vertex, int first_face,
                     MeshFace* faces, FaceStyle* styles, FaceValue* values);

// ---------------------------------------------------------------- view and transform

struct FloatVector { float x, y, z; };

inline float view_angle_x = 0.0f, view_angle_y = 0.0f, view_angle_z = 0.0f;   // 1/256 turn
inline FloatVector view_position = {0.0f, 0.0f, 0.0f};  // added to every scaled vertex (truncated) before rotation
inline FloatVector view_target = {0.0f, 0.0f, 0.0f};    // read only by aim_view
inline std::int32_t screen_centre_x = 160, screen_centre_y = 100;
inline std::int32_t normal_offset_x = 0, normal_offset_y = 0;   // added by the rotate-only transform
inline std::int32_t first_face = 0;                     // draw_object starts here

// count records from src[src_offset / 3] to dst[dst_offset / 3]; offsets count int32s and
// are multiples of 3. Perspective (rotate_only 0): screen x, y and view z; rotate-only:
// rotated x + normal_offset_x, y + normal_offset_y, z. Coordinates after scaling and
// translation must stay within +-16383 so that the 32-bit products cannot overflow.
void transform_vertices(const MeshVertex* src, MeshVertex* dst, int count, std::int32_t scale,
                        std::int32_t depth_factor, std::uint8_t rotate_only, int src_offset, int dst_offset);
inline void transform_vertices(const MeshVertex* src, TexCoord* dst, int count, std::int32_t scale,
                               std::int32_t depth_factor, std::uint8_t rotate_only, int src_offset,
                               int dst_offset)
{
    transform_vertices(src, reinterpret_cast<MeshVertex*>(dst), count, scale, depth_factor, rotate_only,
                       src_offset, dst_offset);
}
void aim_view();                                // view_angle_x, view_angle_y from view_position - view_target
void clear_vertex_normals(int count);
void compute_vertex_normals(const MeshFace* faces, int face_count, const MeshVertex* vertices, int first);

// ---------------------------------------------------------------- rasterizers

// One corner of the triangle the rasterizers draw; draw_object fills all three.
struct TriangleVertex {
    std::int32_t x, y;                           // screen pixels
    std::int32_t z;                              // view z, larger is nearer
    std::int32_t u, v;                           // texels
    std::int32_t eu, ev;                         // environment texels
    std::int32_t c0, c1, c2;                     // colour bytes B, G, R, 0..255 (128 neutral)
    std::int32_t shade;                          // 0 only the source .. 255 almost only the background
};

inline TriangleVertex TriangleSetup[3];          // A, B, C; reordered by y while drawing: scratch

// Span modes of the textured member: 0 opaque, 1 translucent by shade, 2 additive (no
// depth write); others draw nothing. The flat member: 0 opaque, other translucent.
// Rows A.y .. C.y - 1 are drawn, each span from its left x up to, not including, its right x.
void draw_textured_triangle(const Pixel* texture, std::uint32_t span_mode);   // texel [u * 256 + v]
void draw_envmapped_triangle(const Pixel* texture, const Pixel* env_texture); // texels [v * 256 + u]
void draw_tinted_triangle(const Pixel* texture);                              // texel [v * 256 + u]
void draw_flat_triangle(Pixel colour, std::uint32_t span_mode);

// ---------------------------------------------------------------- object drawing and sprites

// Faces first_face .. first_face + face_count - 1. Faces with a vertex at z >= scene_parameter
// or z <= -95000 are skipped, as are back faces (counter-clockwise on screen) unless
// double-sided. Arrays that no face of the used modes reads may be null.
void draw_object(const MeshFace* faces, const MeshVertex* projected, int face_count, const TexCoord* texcoords,
                 const Pixel* object_texture, const MeshVertex* rotated_normals, const Pixel* env_texture,
                 const FaceStyle* styles, const FaceValue* values, const Pixel* sprite_texture);
// Additive, depth-tested, never writes depth; size pixels square, centred; clipped to the frame.
void draw_sprite(std::int32_t centre_x, std::int32_t centre_y, std::int16_t size, std::int32_t depth,
                 Pixel subtract, const Pixel* texture);
// Draws FlareMap three times into the WorkFrame (left there) and copies its columns 0..255
// into destination[7192 .. 58391]; the rest of destination keeps its values.
void render_glow_texture(std::int16_t size, Pixel* destination, Pixel subtract);

struct SphereMesh {
    MeshVertex vertices[384];                    // only vertex_count are live; copied as 1152 int32 values
    MeshFace faces[384];                         // only face_count are live
    TexCoord texcoords[384];                     // vertex x / 80, y / 80, z / 80
    FaceStyle styles[128];                       // all double-sided opaque with the object texture
    FaceValue values[128];
    int vertex_count, face_count;
};

inline SphereMesh SphereObject;                  // the level-2 sphere of radius 7000

void build_sphere_object();                     // precalculation step 6: the shared SphereObject
void draw_sphere_object(const Pixel* texture);  // with the current view; uses first_face like draw_object

} // namespace mirelo
