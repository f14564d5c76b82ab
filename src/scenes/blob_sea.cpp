// Scene 11: three pulsing blobs, each a glassy core lit by a glow through its normals
// inside an additive shell, among eight swelling barrels between two rippling water
// planes that fade into the sky with distance. Cross-fades in from the bouncing
// balls and dissolves to black.
#include "scenes/blob_sea.h"

#include <cmath>
#include <cstring>
#include <numbers>

#include "common/run_state.h"
#include "display/display.h"
#include "engine3d/engine3d.h"
#include "scenes/blob_sea.h"
#include "scenes/quotient_cache.h"
#include "scenes/scenes.h"
#include "texture/texture.h"

namespace mirelo {

namespace {

using std::numbers::pi;

constexpr int sea_side = 16, sea_vertex_count = 2 * sea_side * sea_side;            // 512
constexpr int column_count = 8, column_rings = 4, column_points = 9;
constexpr int first_column_vertex = sea_vertex_count;
constexpr int first_core_vertex = first_column_vertex + column_count * column_rings * column_points;   // 800
constexpr int blob_count = 3, blob_points = 67;
constexpr int first_shell_vertex = first_core_vertex + blob_count * blob_points;                       // 1001
constexpr int sea_scene_vertex_count = first_shell_vertex + blob_count * blob_points;                  // 1202
constexpr int blob_vertex_total = sea_scene_vertex_count - first_core_vertex;                          // 201

constexpr int sphere_faces = 128;
constexpr int first_core_face = 1284, first_shell_face = first_core_face + blob_count * sphere_faces;
constexpr int sea_scene_face_count = first_shell_face + blob_count * sphere_faces;                     // 2052

constexpr int crossfade_end = music_position_of(14, 0);
constexpr int dissolve_after = music_position_of(15, 95);
constexpr int blob_sea_end = blob_sea_cue.end;

constexpr double wave_rate = 0.14285715;    // a seventh, as a single: one ripple every 28 SceneTime units

struct BlobPlacement {
    float phase;                             // added to anim_time so the blobs pulse out of step
    std::int32_t x, y, z;                    // the centre
};

constexpr BlobPlacement BlobTable[blob_count] = {{0, 0, 0, 1400}, {99, -1300, 0, -1300}, {42, 1300, 0, -1300}};

MeshVertex BlobPoints[blob_points];          // the level-2 sphere of radius 350; the last point is its centre

MeshVertex SeaVertices[sea_scene_vertex_count];
// The blobs divided by 9 for their normals; [0, 800) unused.
MeshVertex SeaNormalPoints[sea_scene_vertex_count];
TexCoord SeaTexCoords[sea_scene_vertex_count];
MeshFace SeaFaces[sea_scene_face_count];
FaceStyle SeaStyles[sea_scene_face_count];
FaceValue SeaValues[sea_scene_face_count];

std::uint8_t blob_sea_dissolve_started = 0;

// Plane 0 lies below (y +2880), plane 1 above; the ripple runs along the rows, its
// phase stepping every three columns.
// The wave's phase is a whole step k / 3 + j plus the time: one sine per step a frame.
int build_water_planes(float t)
{
    constexpr int phase_steps = (sea_side - 1) / 3 + sea_side;
    double ripple[phase_steps];
    for (int m = 0; m < phase_steps; ++m)
        ripple[m] = std::sin((m + double(t) * wave_rate) * pi / 2);
    int n = 0;
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < sea_side; ++j)
            for (int k = 0; k < sea_side; ++k, ++n) {
                std::int32_t x = truncate_to_int(-(k - 7.5) * 1480);
                std::int32_t y = truncate_to_int(-2880 - 350 * ripple[k / 3 + j]);
                if (i == 0) {
                    x = -x;
                    y = -y;
                }
                SeaVertices[n] = {x, y, truncate_to_int((j - 7.5) * 1480)};
                SeaTexCoords[n] = {64 * j, 64 * k, 0};
            }
    return n;
}

// Each barrel swells (wider, shorter) as the wave at its foot passes and stretches
// thin as it leaves; its rings sit at heights -1.5 H .. 1.5 H.
int build_columns(float t, int n)
{
    double spoke_cos[column_points], spoke_sin[column_points];
    for (int k = 0; k < column_points; ++k) {
        const double a = k * pi / 4;
        spoke_cos[k] = std::cos(a);
        spoke_sin[k] = std::sin(a);
    }
    for (int c = 0; c < column_count; ++c) {
        const float theta = float(32 * c);
        const PointTurn turn = make_point_turn(0.0f, theta, 0.0f);   // the barrel's points all share it
        const MeshVertex foot = turn_point(5000, 0, 0, turn);
        const double s = std::sin(((foot.z / 3 + foot.x) + double(t) * wave_rate) * pi / 2);
        const std::int32_t height = truncate_to_int((350 * s + 3100) * 2 / 3);
        const double bulge = (1 - s) * 300;
        for (int j = 0; j < column_rings; ++j) {
            const std::int32_t r = truncate_to_int(bulge * std::sin(j * pi / 3) + 500);
            for (int k = 0; k < column_points; ++k, ++n) {
                SeaVertices[n] = turn_point(truncate_to_int(5000 - r * spoke_cos[k]),
                                            truncate_to_int((j - 1.5) * height), truncate_to_int(r * spoke_sin[k]), turn);
                SeaTexCoords[n] = {64 * j, 64 * k, 0};
            }
        }
    }
    return n;
}

// The wobble: x scaled by a wave running over y, z by one running over the new x,
// then a sway about x and z; the core is the wobbled sphere times 1.5, the shell
// times 1.9.
// The waves read y and xw only through y / 9, y / 22 and xw / 25, so each quotient's
// sine, or turn, is made once per blob. The sway turns about x by one wave's angle and
// about z by the other's: a turn made of the first's x factors and the second's z
// factors is make_point_turn of both.
QuotientCache<double> wave_x, wave_z;           // by y / 9 and by xw / 25
QuotientCache<PointTurn> sway_x, sway_z;        // by y / 22 and by xw / 25

void build_blobs(float t)
{
    for (int b = 0; b < blob_count; ++b) {
        const BlobPlacement& blob = BlobTable[b];
        const double phi = double(blob.phase) + double(t);
        wave_x.forget(), wave_z.forget(), sway_x.forget(), sway_z.forget();
        for (int p = 0; p < blob_points; ++p) {
            const std::int32_t x = -BlobPoints[p].x, y = BlobPoints[p].y, z = BlobPoints[p].z;
            const double sx = wave_x.get(y / 9, [&](int q) { return std::sin((phi + q) * pi / 57); });
            const std::int32_t xw = truncate_to_int(x * (2.0 / 3 * sx + 1.2));
            const double sz = wave_z.get(xw / 25, [&](int q) { return std::sin((phi + q) * pi / 70); });
            const std::int32_t zw = truncate_to_int(z * (2.0 / 3 * sz + 1.2));
            const PointTurn about_x = sway_x.get(y / 22, [&](int q) {
                return make_point_turn(float(10 * std::sin((phi + q) * pi / 40)), 0.0f, 0.0f);
            });
            const PointTurn about_z = sway_z.get(xw / 25, [&](int q) {
                return make_point_turn(0.0f, 0.0f, float(15 * std::sin((phi + q) * pi / 78)));
            });
            const PointTurn sway = {about_x.ca, about_x.sa, about_x.cb, about_x.sb, about_z.cc, about_z.sc};
            const MeshVertex q = turn_point(xw, y, zw, sway);
            const int core = first_core_vertex + blob_points * b + p, shell = first_shell_vertex + blob_points * b + p;
            SeaVertices[core] = {truncate_to_int(1.5 * q.x + blob.x), truncate_to_int(1.5 * q.y + blob.y),
                                 truncate_to_int(1.5 * q.z + blob.z)};
            SeaTexCoords[core] = {xw + 90, y + 90, 0};
            SeaVertices[shell] = {truncate_to_int(1.9 * q.x + blob.x), truncate_to_int(1.9 * q.y + blob.y),
                                  truncate_to_int(1.9 * q.z + blob.z)};
            SeaTexCoords[shell] = {xw / 6 + 90, y / 6 + 90, 0};
        }
    }
}

// Reads anim_time; called by the precalculation and every frame.
void build_blob_sea()
{
    const float t = anim_time;
    int n = build_water_planes(t);
    n = build_columns(t, n);
    if (n != first_core_vertex)
        fatal("build_blob_sea: %d vertices before the blobs, not %d", n, first_core_vertex);
    build_blobs(t);
    // Divided by 9, the face cross products stay small.
    for (int i = first_core_vertex; i < sea_scene_vertex_count; ++i)
        SeaNormalPoints[i] = {SeaVertices[i].x / 9, SeaVertices[i].y / 9, SeaVertices[i].z / 9};
}

// Reads the level-2 sphere in GenFaces.
void build_blob_sea_faces()
{
    int f = build_grid_faces(sea_side, sea_side, 2, face_mode_textured, 1, face_value_of(SeaTexture), 0, 0, SeaFaces,
                             SeaStyles, SeaValues);
    f = build_grid_faces(column_rings, column_points, column_count, face_mode_textured, 0,
                         face_value_of(ColumnTexture), first_column_vertex, f, SeaFaces, SeaStyles, SeaValues);
    if (f != first_core_face)
        fatal("build_blob_sea_faces: the blobs start at face %d, not %d", f, first_core_face);
    // Cores then shells: copy m sits on vertices 800 + 67 m, which for m = 3 is the first shell.
    for (int m = 0; m < 2 * blob_count; ++m)
        for (int i = 0; i < sphere_faces; ++i, ++f) {
            const std::int32_t base = first_core_vertex + blob_points * m;
            SeaFaces[f] = {GenFaces[3 * i] + base, GenFaces[3 * i + 1] + base, GenFaces[3 * i + 2] + base};
        }
    for (f = first_core_face; f < first_shell_face; ++f) {
        SeaStyles[f] = {face_mode_envmapped, 0};
        SeaValues[f] = face_value_of(BlobTexture);
    }
    for (; f < sea_scene_face_count; ++f) {
        SeaStyles[f] = {face_mode_textured, 2};
        SeaValues[f] = face_value_of(ShellTexture);
    }
}

void aim_blob_sea_camera(float t)
{
    const double a = pi * double(t);
    view_position = {float(3600 * std::sin(a / 53)), float(-700 * std::cos(a / 27)), float(3600 * std::cos(a / 45))};
    view_target = {float(700 * std::sin(a / 87)), float(700 * std::cos(a / 67)), float(400 * std::cos(a / 79))};
    aim_view();
    view_angle_z = float(25 * std::sin(a / 27));
}

// The cores' normals in view space, for their environment map.
void turn_blob_normals()
{
    clear_vertex_normals(sea_scene_vertex_count);
    compute_vertex_normals(SeaFaces, blob_count * sphere_faces, SeaNormalPoints, first_core_face);
    transform_vertices(VertexNormals, RotatedNormals, blob_vertex_total, 1, 1, 1, 3 * first_core_vertex,
                       3 * first_core_vertex);
}

// The water is translucent by distance: byte 0 of each sea vertex's colour is its
// view depth / 45, clamped to 0 (at and behind the camera) .. 255 (only sky).
void shade_water()
{
    for (int i = 0; i < sea_vertex_count; ++i) {
        const std::int32_t shade = -ProjectedVertices[i].z / 45;
        VertexColours[3 * i] = std::uint8_t(shade < 0 ? 0 : shade > 255 ? 255 : shade);
    }
}

// The first frame finds the textures where the precalculation left them, long out of
// the caches, and the rasterizers wait on one scattered texel after another: read
// through first, a read a cache line, they stream in at a fraction of that.
volatile std::uint32_t warm_sink;   // the reads' only use: without it they would be dropped

void read_through_textures()
{
    const Pixel* const textures[] = {SeaTexture, ColumnTexture, BlobTexture, ShellTexture, BlobGlowTexture};
    std::uint32_t sum = 0;
    for (const Pixel* texels : textures)
        for (int i = 0; i < 256 * 256; i += 64 / int(sizeof(Pixel)))
            sum += texels[i];
    warm_sink = sum;
}

} // namespace

void blob_sea_init()
{
    set_texture_size(256, 256);
    generate_texture(SeaTextureScript.data(), SeaTexture);
    generate_texture(ColumnTextureScript.data(), ColumnTexture);
    generate_texture(BlobTextureScript.data(), BlobTexture);
    generate_texture(ShellTextureScript.data(), ShellTexture);
    sphere_subdivision_level = 2;
    build_sphere_mesh(350);
    if (gen_vertex_count > blob_points || gen_face_count != sphere_faces)
        fatal("blob_sea_init: a sphere of %d points and %d faces, not %d and %d", gen_vertex_count, gen_face_count,
              blob_points, sphere_faces);
    std::memcpy(BlobPoints, GenVertices, sizeof BlobPoints);
    build_blob_sea();
    build_blob_sea_faces();
    render_glow_texture(255, BlobGlowTexture, 0xE0E0E0);
}

void blob_sea_run()
{
    // The bouncing balls' last picture, to fade in from.
    std::memcpy(CrossfadePicture, WorkFrame, sizeof CrossfadePicture);
    read_through_textures();
    blob_sea_dissolve_started = 0;
    start_scene_timer();
    if (quit_requested)
        return;
    while (true) {
        update_scene_time();
        anim_time = float(double(SceneTime) * 0.25);
        clear_frame(0x00C8FF);
        aim_blob_sea_camera(anim_time);
        build_blob_sea();
        turn_blob_normals();
        transform_vertices(SeaVertices, ProjectedVertices, sea_scene_vertex_count, 1, 9, 0, 0, 0);
        shade_water();
        draw_object(SeaFaces, ProjectedVertices, sea_scene_face_count, SeaTexCoords, nullptr, RotatedNormals,
                    BlobGlowTexture, SeaStyles, SeaValues, nullptr);
        const int p = music_position();
        if (p > dissolve_after) {
            if (blob_sea_dissolve_started == 0) {
                blob_sea_dissolve_started = 1;
                start_dissolve();
            }
            dissolve_step(4.4f, BlackFrame, DissolveMap);   // leaves anim_time moved; the next frame resets it
        }
        if (p < crossfade_end) {
            crossfade_amount = 8 * p - 27392;    // 0 at order 13 row 96, 248 at row 127
            crossfade_picture();
        }
        present_frame(1, 0);
        if (p > blob_sea_end || quit_requested)
            return;
    }
}

} // namespace mirelo
