// Scene 7, the first of the second part: four lanterns with open windows and a light
// inside each stand on a round floor about a sphere that wobbles and twists, all
// over the first part's closing picture, which darkens while its title lingers.
// The camera circles and bobs; near the end of its music the picture dissolves to black.
#include "scenes/lanterns.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <numbers>

#include "common/run_state.h"
#include "display/display.h"
#include "engine3d/engine3d.h"
#include "scenes/end_pictures.h"
#include "scenes/lanterns.h"
#include "scenes/quotient_cache.h"
#include "scenes/scenes.h"
#include "texture/texture.h"

namespace mirelo {

namespace {

using std::numbers::pi;

constexpr int ring_count = 33, ring_points = 9;                 // every lantern and the floor: 33 x 9
constexpr int grid_vertices = ring_count * ring_points;         // 297
constexpr int grid_faces = 2 * (ring_count - 1) * (ring_points - 1);   // 512
constexpr int lantern_count = 4;
constexpr int floor_first_vertex = lantern_count * grid_vertices;       // 1188
constexpr int sphere_first_vertex = floor_first_vertex + grid_vertices; // 1485
constexpr int sphere_vertices = 259;                            // the level-3 sphere, welded, with its (0, 0, 0)
constexpr int light_first_vertex = sphere_first_vertex + sphere_vertices;   // 1744
constexpr int scene_vertex_count = light_first_vertex + lantern_count;      // 1748
constexpr int floor_first_face = lantern_count * grid_faces;    // 2048
constexpr int sphere_first_face = floor_first_face + grid_faces;   // 2560
constexpr int sphere_faces = 512;
constexpr int light_first_face = sphere_first_face + sphere_faces;  // 3072
constexpr int scene_face_count = light_first_face + lantern_count;  // 3076
static_assert(sphere_first_vertex == 1485 && light_first_vertex == 1744 && light_first_face == 3072);

// Cells of rows 6..9 (heights 5..9, y -550..-350) and the odd columns stay open.
constexpr int window_first_row = 6, window_last_row = 9;
constexpr std::int32_t face_mode_open = 60;     // low bits 12: a mode that draws nothing

constexpr std::int32_t light_y = -480;              // inside the window band
constexpr FaceValue light_size = 950;
constexpr Pixel light_subtract = 0x20FF;        // no blue and a little less green: warm yellow-orange lights
constexpr Pixel glow_subtract = 0x0020FF;

constexpr int dissolve_after = music_position_of(3, 89);
constexpr int lanterns_end = lanterns_cue.end;   // with 128-row orders the next is 4, 0
constexpr int tilt_start = 1000, tilt_step = 4;

// Divisor and centre of each block: lanterns 0..3 at half size around the middle,
// block 4 the floor at full size.
struct RingPlacement { int divisor, x, z; };
constexpr RingPlacement Placements[5] = {{2, 1500, 0}, {2, -1500, 0}, {2, 0, 1500}, {2, 0, -1500}, {1, 0, 0}};

// The lantern's profile from tip to foot (height step, radius); the repeated heights
// make the flat steps of the brim, the shoulder and the foot.
struct Ring { int height, radius; };
constexpr Ring LanternProfile[ring_count] = {
    {0, 0},    {1, 150},  {2, 300},  {3, 450},  {4, 600},                                      // the cap
    {4, 450},  {5, 420},  {6, 390},  {7, 360},  {8, 330},  {9, 300},  {10, 270},              // brim to shoulder
    {10, 170}, {11, 170}, {12, 170}, {13, 170}, {14, 170}, {15, 170}, {16, 170}, {17, 170},
    {18, 170}, {19, 170}, {20, 170}, {21, 170}, {22, 170}, {23, 170}, {24, 170},              // the stem
    {24, 240}, {25, 240}, {26, 240}, {27, 240}, {28, 240}, {29, 240},                         // the foot
};
constexpr int floor_height = 22, floor_radius_step = 120;

MeshVertex SceneVertices[scene_vertex_count];
TexCoord SceneTexCoords[scene_vertex_count];
MeshFace SceneFaces[scene_face_count];
FaceStyle SceneStyles[scene_face_count];
FaceValue SceneValues[scene_face_count];
MeshVertex SphereRestShape[sphere_vertices];    // the sphere as built, radius 700

int vertex_count = 0, face_count = 0;
int sphere_vertex_count = 0, sphere_vertex_first = 0;
int tilt = tilt_start;                          // frames, not time: never reset, the aim sinks once
int orbit_radius = 0;
std::uint8_t dissolve_started = 0;

void add_lantern_ring(int h, int r, int block, int n, int m)
{
    const RingPlacement& place = Placements[block];
    const std::int32_t y = ((h - m / 2) * 100) / place.divisor;
    for (int i = 0; i <= n; ++i) {
        const double theta = i * pi * 0.25;
        const std::int32_t x = truncate_to_int(-r * std::cos(theta)) / place.divisor + place.x;
        const std::int32_t z = truncate_to_int(r * std::sin(theta)) / place.divisor + place.z;
        SceneVertices[vertex_count] = {x, y, z};
        if (block < 4)
            SceneTexCoords[vertex_count] = {(i * 256) / 8, h * 8, 0};
        else
            SceneTexCoords[vertex_count] = {x / 25 + 128, z / 25 + 128, 0};
        ++vertex_count;
    }
}

void build_lantern_geometry()
{
    for (int k = 0; k < lantern_count; ++k)
        for (int row = window_first_row; row <= window_last_row; ++row)
            for (int column = 1; column < ring_points - 1; column += 2) {
                const int f = k * grid_faces + 2 * (row * (ring_points - 1) + column);
                SceneStyles[f].mode = SceneStyles[f + 1].mode = face_mode_open;
            }
    for (int b = 0; b < lantern_count; ++b)
        for (const Ring& ring : LanternProfile)
            add_lantern_ring(ring.height, ring.radius, b, ring_points - 1, ring_count - 1);
    for (int j = 0; j < ring_count; ++j)
        add_lantern_ring(floor_height, floor_radius_step * j, 4, ring_points - 1, ring_count - 1);
}

void aim_lantern_camera(float t)
{
    const double a = double(t) * pi;
    const double bob = std::sin(a / 201);
    orbit_radius = truncate_to_int(2500 * bob);
    view_position = {float(orbit_radius * std::sin(a / 127)), float(700 + 700 * bob),
                     float(orbit_radius * std::cos(a / 127))};
    view_target = {float(300 + 300 * std::cos(a / 86)), float(5 * tilt + 200), float(400 * std::cos(a / 72))};
    aim_view();
    view_angle_z = float(10 * std::sin(a * 0.02));
}

QuotientCache<double> stretch_x, stretch_z;    // by y / 39 and by x1 / 55
QuotientCache<PointTurn> tip_x, tip_z;          // the turns about x (by y / 42) and about z (by x1 / 45)

// The rest shape stretched along x and z by waves running up and around it, each
// point then tipped by two more waves; at half size into the mesh. The tip turns
// each point about x by one wave's angle and about z by the other's: a turn made of
// the first's x factors, and the z factors of the second, is make_point_turn of both.
void wobble_sphere(float t)
{
    const double time = t;
    stretch_x.forget(), stretch_z.forget(), tip_x.forget(), tip_z.forget();
    for (int k = 0; k < sphere_vertex_count; ++k) {
        const MeshVertex& rest = SphereRestShape[k];
        const double sx = stretch_x.get(rest.y / 39, [&](int q) { return std::sin(pi * (q + time) / 47); });
        const std::int32_t x1 = truncate_to_int(-rest.x * (1.2 + (2.0 / 3.0) * sx));
        const double sz = stretch_z.get(x1 / 55, [&](int q) { return std::sin(pi * (q + time) / 53); });
        const std::int32_t z1 = truncate_to_int(rest.z * (1.2 + (2.0 / 3.0) * sz));
        const PointTurn about_x = tip_x.get(rest.y / 42, [&](int q) {
            return make_point_turn(float(10 * std::sin(pi * (q + time) / 53)), 0.0f, 0.0f);
        });
        const PointTurn about_z = tip_z.get(x1 / 45, [&](int q) {
            return make_point_turn(0.0f, 0.0f, float(15 * std::sin(pi * (q + time) / 65)));
        });
        const PointTurn tip = {about_x.ca, about_x.sa, about_x.cb, about_x.sb, about_z.cc, about_z.sc};
        const MeshVertex p = turn_point(x1, rest.y, z1, tip);
        SceneVertices[sphere_vertex_first + k] = {p.x / 2, p.y / 2, p.z / 2};
    }
}

} // namespace

void lanterns_init()
{
    set_texture_size(256, 256);
    generate_texture(LanternTextureScript, LanternTexture);
    generate_texture(LanternFloorTextureScript, LanternFloorTexture);
    generate_texture(LanternSphereTextureScript, LanternSphereTexture);

    sphere_subdivision_level = 3;
    build_sphere_mesh(700);
    if (gen_vertex_count != sphere_vertices || gen_face_count != sphere_faces)
        fatal("lanterns_init: a sphere of %d vertices and %d faces, not %d and %d", gen_vertex_count, gen_face_count,
              sphere_vertices, sphere_faces);
    sphere_vertex_count = gen_vertex_count;
    for (int k = 0; k < sphere_vertex_count; ++k)
        SphereRestShape[k] = GenVertices[k];

    vertex_count = 0;
    int f = build_grid_faces(ring_count, ring_points, lantern_count, face_double_sided | face_mode_textured, 0,
                             face_value_of(LanternTexture), 0, 0, SceneFaces, SceneStyles, SceneValues);
    f = build_grid_faces(ring_count, ring_points, 1, face_mode_textured, 0, face_value_of(LanternFloorTexture),
                         floor_first_vertex, f, SceneFaces, SceneStyles, SceneValues);
    build_lantern_geometry();

    for (int s = 0; s < sphere_faces; ++s, ++f) {
        SceneFaces[f] = {GenFaces[3 * s] + sphere_first_vertex, GenFaces[3 * s + 1] + sphere_first_vertex,
                         GenFaces[3 * s + 2] + sphere_first_vertex};
        SceneStyles[f] = {face_mode_envmapped, 0};
        SceneValues[f] = face_value_of(LanternSphereTexture);
    }
    sphere_vertex_first = sphere_first_vertex;
    face_count = f;
    for (int k = 0; k < sphere_vertex_count; ++k, ++vertex_count) {
        const MeshVertex half = {SphereRestShape[k].x / 2, SphereRestShape[k].y / 2, SphereRestShape[k].z / 2};
        SceneVertices[vertex_count] = half;
        SceneTexCoords[vertex_count] = {half.x / 4 + 128, half.y / 4 + 128, half.z / 4 + 128};
    }

    render_glow_texture(256, LanternGlowTexture, glow_subtract);

    // One sprite face per lantern: only its first corner is read.
    for (int s = 0; s < lantern_count; ++s, ++vertex_count, ++face_count) {
        SceneVertices[vertex_count] = {Placements[s].x, light_y, Placements[s].z};
        SceneFaces[face_count] = {vertex_count, vertex_count, vertex_count};
        SceneStyles[face_count] = {face_mode_sprite, light_subtract};
        SceneValues[face_count] = light_size;
    }
    if (vertex_count != scene_vertex_count || face_count != scene_face_count)
        fatal("lanterns_init: %d vertices and %d faces, not %d and %d", vertex_count, face_count, scene_vertex_count,
              scene_face_count);
}

void lanterns_run()
{
    dissolve_started = 0;
    start_scene_timer();
    if (quit_requested)
        return;
    while (true) {
        update_scene_time();
        anim_time = float(double(SceneTime) * 0.4);
        const float t = anim_time;
        clear_zbuffer();
        const int p = music_position();

        const std::uint8_t darkening = std::uint8_t(std::clamp(4 * p, 0, 255));
        for (std::uint8_t& byte : end_picture_darkening)
            byte = darkening;
        if (darkening < 255)
            show_end_picture();
        else
            std::fill(std::begin(WorkFrame), std::end(WorkFrame), Pixel(0));   // what 255 off every byte leaves

        aim_lantern_camera(t);
        wobble_sphere(t);
        tilt = std::max(tilt - tilt_step, 0);

        clear_vertex_normals(scene_vertex_count);
        compute_vertex_normals(SceneFaces, sphere_faces, SceneVertices, sphere_first_face);
        transform_vertices(VertexNormals, RotatedNormals, sphere_vertex_count, 1, 1, 1, 3 * sphere_vertex_first,
                           3 * sphere_vertex_first);
        transform_vertices(SceneVertices, ProjectedVertices, scene_vertex_count, 1, 7, 0, 0, 0);
        draw_object(SceneFaces, ProjectedVertices, scene_face_count, SceneTexCoords, nullptr, RotatedNormals,
                    LanternGlowTexture, SceneStyles, SceneValues, LanternGlowTexture);

        if (p > dissolve_after) {
            if (!dissolve_started) {
                dissolve_started = 1;
                start_dissolve();
            }
            dissolve_step(3.0f, BlackFrame, DissolveMap);
        }
        const Pixel title_fade = Pixel(std::clamp(4 * p - 252, 0, 255));
        add_title_overlay(title_fade * 0x10101);
        present_frame(1, 0);
        if (p > lanterns_end || quit_requested)
            return;
    }
}

} // namespace mirelo
