// Scene 9, the third of the second part: the viewer floats inside a closed textured
// room and looks around while nine toothed gears turn on square shafts, pairs of
// gears sharing a shaft. Darkens to black over the last rows of order 10.
#include "scenes/gear_room.h"

#include <cmath>
#include <numbers>

#include "common/run_state.h"
#include "display/display.h"
#include "engine3d/engine3d.h"
#include "scenes/gear_room.h"
#include "scenes/gear_room_local.h"
#include "scenes/scenes.h"
#include "texture/texture.h"

namespace mirelo {

MeshVertex GearRoomVertices[gear_room_vertex_count];
TexCoord GearRoomTexCoords[gear_room_vertex_count];
MeshFace GearRoomFaces[gear_room_face_count];

namespace {

using std::numbers::pi;

constexpr int gear_slices = 17, slice_points = 3;      // slice 16 closes the last tooth
constexpr int gear_layer_vertices = gear_slices * slice_points;                 // 51
constexpr int gear_vertices = 2 * gear_layer_vertices;                          // 102
constexpr int gear_faces = 96;
constexpr int shaft_rings = 7, shaft_points = 5;                                // the fifth closes the square
constexpr int shaft_vertices = shaft_rings * shaft_points;                      // 35
constexpr int room_vertices = 294, room_faces = 432;
constexpr int first_gear_vertex = room_vertices;
constexpr int first_shaft_vertex = first_gear_vertex + gear_count * gear_vertices;   // 1212
constexpr int first_gear_face = room_faces;
constexpr int first_shaft_face = first_gear_face + gear_count * gear_faces;        // 1296
static_assert(first_shaft_vertex + gear_count * shaft_vertices == gear_room_vertex_count);
static_assert(first_shaft_face + gear_count * 2 * (shaft_rings - 1) * (shaft_points - 1) == gear_room_face_count);

constexpr int tooth_height = 40;
constexpr int shaft_half_width = 40;
constexpr int layer_depth[2] = {100, 0};               // front, back
// Where the two rim points of a slice sit, in sixteenths of a turn past the slice's
// start: the rim runs from 0 to 1.3 on the front and back the other way round (the
// third point is the hub).
constexpr float slice_offsets[2][2] = {{0.0f, 1.3f}, {1.3f, 0.0f}};
static_assert(slice_offsets[1][0] == slice_offsets[0][1] && slice_offsets[1][1] == slice_offsets[0][0]);

constexpr int darken_after = music_position_of(10, 89);
constexpr int gear_room_end = gear_room_cue.end;

FaceStyle GearRoomStyles[gear_room_face_count];
FaceValue GearRoomValues[gear_room_face_count];

int vertex_count = 0, face_count = 0;
int room_vertex_count = 0, room_face_count = 0;
int gear_texcoords_done = 0;           // the gears keep the texture coordinates of their first, unturned build

void build_gear(int g)
{
    const GearPlacement& gear = GearTable[g];
    const PointTurn turn = make_point_turn(gear.angle_x, gear.angle_y, gear.angle_z);
    const std::int32_t texel_radius = GearRadii[g] + tooth_height;
    // Both layers use the same two rim angles per slice, in the other order.
    double rim_cos[gear_slices][2], rim_sin[gear_slices][2];
    for (int k = 0; k < gear_slices; ++k)
        for (int j = 0; j < 2; ++j) {
            const double a = (k + double(GearPhases[g]) + slice_offsets[0][j]) * (pi * 0.125);
            rim_cos[k][j] = std::cos(a);
            rim_sin[k][j] = std::sin(a);
        }
    for (int layer = 0; layer < 2; ++layer) {
        for (int k = 0; k < gear_slices; ++k) {
            const int radius = GearRadii[g] + (k & 1 ? tooth_height : 0);
            for (int j = 0; j < slice_points; ++j, ++vertex_count) {
                std::int32_t x = 0, y = 0;
                if (j < 2) {
                    const int a = layer == 0 ? j : 1 - j;
                    x = truncate_to_int(radius * rim_cos[k][a]);
                    y = truncate_to_int(radius * rim_sin[k][a]);
                }
                const MeshVertex p = turn_point(x, y, layer_depth[layer], turn);
                GearRoomVertices[vertex_count] = {truncate_to_int(p.x + double(gear.offset_x)),
                                                  truncate_to_int(p.y + double(gear.offset_y)),
                                                  truncate_to_int(p.z + double(gear.offset_z))};
                if (gear_texcoords_done == 0)
                    GearRoomTexCoords[vertex_count] = {x * 80 / texel_radius + 128, y * 80 / texel_radius + 128, 0};
            }
        }
    }
}

// A square tube about z turning with its gear, closed by a point at each end.
void build_shaft(int g)
{
    const ShaftPlacement& shaft = ShaftTable[g];
    const PointTurn turn = make_point_turn(float(shaft.angle_x), float(shaft.angle_y), float(shaft.angle_z));
    const double quarter_turns = double(GearPhases[g]) / 4;
    double corner_cos[shaft_points], corner_sin[shaft_points];   // every ring has the same corners
    for (int q = 0; q < shaft_points; ++q) {
        const double a = (quarter_turns + q) * (pi * 0.5);
        corner_cos[q] = std::cos(a);
        corner_sin[q] = std::sin(a);
    }
    for (int i = 0; i < shaft_rings; ++i) {
        const bool cap = i == 0 || i == shaft_rings - 1;
        const std::int32_t z = cap ? (i == 0 ? -2 : 2) * shaft.length : (i - 3) * shaft.length;
        const int r = cap ? 0 : shaft_half_width;
        for (int q = 0; q < shaft_points; ++q, ++vertex_count) {
            const MeshVertex p = turn_point(truncate_to_int(r * corner_cos[q]), truncate_to_int(r * corner_sin[q]), z, turn);
            GearRoomVertices[vertex_count] = {p.x + shaft.offset_x, p.y + shaft.offset_y, p.z + shaft.offset_z};
            GearRoomTexCoords[vertex_count] = {64 * q, 30 * i, 0};
        }
    }
}

// Every gear and shaft vertex from GearPhases; the room's stay as built.
void build_gear_vertices()
{
    vertex_count = room_vertex_count;
    for (int g = 0; g < gear_count; ++g)
        build_gear(g);
    for (int g = 0; g < gear_count; ++g)
        build_shaft(g);
    gear_texcoords_done = 1;
}

// Called once by gear_room_init, after the room's faces.
void build_gear_faces()
{
    int f = room_face_count;
    for (int g = 0; g < gear_count; ++g) {
        const int b = first_gear_vertex + gear_vertices * g;
        auto a0 = [b](int k) { return b + 3 * k; };
        auto a1 = [b](int k) { return b + 3 * k + 1; };
        auto a2 = [b](int k) { return b + 3 * k + 2; };
        auto b0 = [b](int k) { return b + gear_layer_vertices + 3 * k; };
        auto b1 = [b](int k) { return b + gear_layer_vertices + 3 * k + 1; };
        auto b2 = [b](int k) { return b + gear_layer_vertices + 3 * k + 2; };
        for (int k = 0; k < gear_slices - 1; ++k)
            GearRoomFaces[f++] = {a0(k), a1(k), a2(k)};
        for (int k = 0; k < gear_slices - 1; ++k)
            GearRoomFaces[f++] = {b0(k), b1(k), b2(k)};
        for (int k = 0; k < gear_slices - 1; ++k) {
            GearRoomFaces[f++] = {b0(k), a1(k), a0(k)};          // the outer edge of slice k
            GearRoomFaces[f++] = {a0(k), b1(k), b0(k)};
            GearRoomFaces[f++] = {b0(k), a0(k + 1), a1(k)};      // the flank up or down to slice k + 1
            GearRoomFaces[f++] = {a0(k + 1), b0(k), b1(k + 1)};
        }
    }
    f = build_grid_faces(shaft_rings, shaft_points, gear_count, face_mode_textured, 0, face_value_of(GearTexture),
                         first_shaft_vertex, f, GearRoomFaces, GearRoomStyles, GearRoomValues);
    for (int i = first_gear_face; i < f; ++i) {
        GearRoomStyles[i] = {face_mode_textured, 0};
        GearRoomValues[i] = face_value_of(GearTexture);
    }
    face_count = f;
}

void aim_gear_room_camera(float t)
{
    const double s = pi * double(t);
    view_position = {float(650 * std::sin(s / 102)), float(350 + 350 * std::sin(s / 66)),
                     float(650 * std::cos(s / 81))};
    view_target = {float(100 * std::cos(s / 63)), float(200 * std::cos(s / 62) - 200),
                   float(100 * std::cos(s / 63))};
    aim_view();
    view_angle_z = float(28 * std::sin(s / 40));
}

// Gears 1 and 2, 3 and 4, 5 and 6 share a shaft and so a phase.
void set_gear_phases(float t)
{
    const double time = t;
    const float phases[gear_count] = {
        float(0.5 * time),       float(0.2 * time + 1),   float(0.2 * time + 1),
        float(0.4 * time),       float(0.4 * time),       float(1 - 0.8 * time),
        float(1 - 0.8 * time),   float(-(4 * time / 3)),  float(0.5 * time),
    };
    for (int g = 0; g < gear_count; ++g)
        GearPhases[g] = phases[g];
}

} // namespace

void gear_room_init()
{
    set_texture_size(256, 256);
    generate_texture(GearTextureScript, GearTexture);
    generate_texture(RoomTextureScript, RoomTexture);
    face_count = build_grid_faces(7, 7, 6, face_mode_textured, 0, face_value_of(RoomTexture), 0, 0, GearRoomFaces,
                                  GearRoomStyles, GearRoomValues);
    build_cube_grid_vertices(GearRoomVertices, GearRoomTexCoords);
    vertex_count = room_vertex_count = room_vertices;
    room_face_count = face_count;
    build_gear_vertices();
    build_gear_faces();
    if (vertex_count != gear_room_vertex_count || face_count != gear_room_face_count)
        fatal("gear_room_init: %d vertices and %d faces, not %d and %d", vertex_count, face_count,
              gear_room_vertex_count, gear_room_face_count);
}

void gear_room_run()
{
    fade_ramp_state = -1;
    fade_base_r = fade_base_g = fade_base_b = 0;
    fade_colour = 0;
    start_scene_timer();
    if (quit_requested)
        return;
    while (true) {
        clear_zbuffer();               // the frame is not cleared: what no face covers keeps the last picture
        update_scene_time();
        anim_time = float(double(SceneTime) * 0.5);
        const float t = anim_time;
        aim_gear_room_camera(t);
        set_gear_phases(t);
        build_gear_vertices();
        transform_vertices(GearRoomVertices, ProjectedVertices, vertex_count, 1, 7, 0, 0, 0);
        draw_object(GearRoomFaces, ProjectedVertices, face_count, GearRoomTexCoords, nullptr, RotatedNormals,
                    nullptr, GearRoomStyles, GearRoomValues, nullptr);
        const int p = music_position();
        if (p > darken_after)
            update_fade_ramp(10, 13, 13);
        present_frame(1, 2);
        if (presentation_suppressed || p > gear_room_end || quit_requested)
            return;
    }
}

} // namespace mirelo
