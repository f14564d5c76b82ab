// Scene 8: a flight along a ribbed tunnel whose axis bends and sways, through
// three-bladed fans in ducts that come at the viewer one after another and start
// turning with the music; later a wavy floor strip slides in, and four orange
// flashes close the scene. Everything but the textures and the wall's faces is
// rebuilt from formulas every frame.
#include "scenes/fan_tunnel.h"

#include <cmath>
#include <numbers>

#include "common/run_state.h"
#include "display/display.h"
#include "engine3d/engine3d.h"
#include "scenes/fan_tunnel.h"
#include "scenes/scenes.h"
#include "texture/texture.h"

namespace mirelo {

namespace {

using std::numbers::pi;

// Grids in vertex order: the wall, 6 blades (fan 0 then fan 1), 2 hubs, 2 duct rings, the floor.
constexpr int wall_rings = 21, wall_points = 11;
constexpr int blade_rows = 4, blade_columns = 5, blade_blocks = 6;
constexpr int hub_rows = 5, hub_columns = 5;
constexpr int duct_rows = 5, duct_columns = 11;
constexpr int floor_rows = 21, floor_columns = 8;

constexpr int first_blade_vertex = wall_rings * wall_points;                                    // 231
constexpr int first_hub_vertex = first_blade_vertex + blade_rows * blade_columns * blade_blocks;  // 351
constexpr int first_duct_vertex = first_hub_vertex + hub_rows * hub_columns * 2;                // 401
constexpr int first_floor_vertex = first_duct_vertex + duct_rows * duct_columns * 2;            // 511
constexpr int fan_tunnel_vertex_count = first_floor_vertex + floor_rows * floor_columns;        // 679
constexpr int wall_face_count = 400;
constexpr int fan_tunnel_face_count = 1048;
static_assert(first_floor_vertex == 511 && fan_tunnel_vertex_count == 679);

constexpr int spin_start = music_position_of(4, 96);      // 1120: the fans start to turn
constexpr int spin_steady = spin_start + 32;             // past order 4's last row: the angle grows with time
constexpr int floor_start = music_position_of(5, 88);     // 1368: the floor begins to slide in
constexpr int fan_tunnel_end = fan_tunnel_cue.end;     // 1917: ends once the music is past it

// The fans' angle over their first 32 rows, a step every row or so.
constexpr float SpinTable[32] = {2,  3,  4,  4,  5,  6,  7,  7,  8,  9,  10, 10, 11, 12, 13, 13,
                                 14, 15, 16, 16, 17, 18, 19, 19, 20, 21, 22, 22, 23, 24, 25, 25};
constexpr std::int32_t BladeWidths[blade_rows] = {-360, -360, -280, -120};   // from the tip to the hub
constexpr float BladeTurns[3] = {0, 85, 170};                                // 1/256 turn, not 85.33
constexpr std::int32_t blade_row_spacing = 900;
// The blades' bulge towards the viewer, [5 * fan + column]: A while spin_factor > 0,
// B otherwise, so that a fan keeps its bulge when it moves to the other slot.
constexpr std::int32_t BladePitchA[10] = {0, 80, 30, 0, 0, 0, 30, 80, 0, 0};
constexpr std::int32_t BladePitchB[10] = {0, 30, 80, 0, 0, 0, 80, 30, 0, 0};
constexpr int FlashPositions[4] = {1888, 1896, 1908, 1912};

MeshVertex FanTunnelVertices[fan_tunnel_vertex_count];
TexCoord FanTunnelTexCoords[fan_tunnel_vertex_count];
MeshFace FanTunnelFaces[fan_tunnel_face_count];
FaceStyle FanTunnelStyles[fan_tunnel_face_count];
FaceValue FanTunnelValues[fan_tunnel_face_count];
int vertex_count = 0;
int face_count = 0;
int static_face_count = 0;                 // the wall's, built once by fan_tunnel_init
int tunnel_vertex_count = 0;

// Kept from frame to frame and, but for floor_distance, from the program's start on:
// the scene runs once.
float spin_factor = 3.84f;                 // its sign flips whenever the fan slots wrap back
int floor_sign = 1;                        // flips whenever the tunnel rings wrap back
int previous_fan_offset = 0;
int previous_ring_offset = 0;
int remembered_floor_sign = 0;             // floor_sign when the floor last moved; 0 moves it at once
int floor_distance = 20000;                // how far the floor lies behind its final place
int flash_count = 0;
float fan_angle[2];                        // about z, fan 0 and fan 1

// The sway of the tunnel's axis this frame: a point at depth z turns by z * twist / 900
// about x and y, so the bend grows with the distance from depth 0.
double twist_x = 0.0, twist_y = 0.0;

// The points of a ring (or a row) share their depth and so their bend: the last
// depth's turn is kept for the next point. Set the twist with set_twist only.
std::int32_t bend_depth = 0;
bool bend_known = false;
PointTurn bend;

void set_twist(double x, double y)
{
    twist_x = x;
    twist_y = y;
    bend_known = false;
}

// The fifths and quarters of a half turn that the rings, ducts, blades and hubs are
// laid out on, each worked out once.
struct SpokeTable { double fifth_cos[11], fifth_sin[11], quarter_cos[5], quarter_sin[5]; };

SpokeTable make_spoke_table()
{
    SpokeTable t;
    for (int k = 0; k < 11; ++k) {
        t.fifth_cos[k] = std::cos(0.2 * pi * k);
        t.fifth_sin[k] = std::sin(0.2 * pi * k);
    }
    for (int k = 0; k < 5; ++k) {
        t.quarter_cos[k] = std::cos(k * pi / 4);
        t.quarter_sin[k] = std::sin(k * pi / 4);
    }
    return t;
}

const SpokeTable Spokes = make_spoke_table();

// Stores vertex vertex_count, bent by its depth (the further from depth 0, the more)
// and fogged from depth -6962 on, hidden from -15345; shades below min_shade are raised.
// The caller stores its texture coordinates and counts it.
void emit_twisted_vertex(std::uint8_t min_shade, std::int32_t x, std::int32_t y, std::int32_t z)
{
    if (!bend_known || z != bend_depth) {
        bend = make_point_turn(float(z * twist_x / 900), float(z * twist_y / 900), 0.0f);
        bend_depth = z;
        bend_known = true;
    }
    FanTunnelVertices[vertex_count] = turn_point(x, y, z, bend);
    std::int32_t shade = -z / 33 - 210;
    if (shade < min_shade)
        shade = min_shade;
    if (shade > 255)
        shade = 255;
    VertexColours[vertex_count * 3] = std::uint8_t(shade);
}

void add_vertex(std::uint8_t min_shade, std::int32_t x, std::int32_t y, std::int32_t z, std::int32_t u,
                std::int32_t v)
{
    emit_twisted_vertex(min_shade, x, y, z);
    FanTunnelTexCoords[vertex_count] = {u, v, 0};
    ++vertex_count;
}

// Rings of radius 3900, every fourth one 3000; ring_offset moves them towards the viewer.
void build_wall(int ring_offset)
{
    for (int j = 0; j < wall_rings; ++j) {
        const double r = j % 4 == 3 ? 3000 : 3900;
        for (int k = 0; k < wall_points; ++k)
            add_vertex(0, truncate_to_int(-r * Spokes.fifth_cos[k]), truncate_to_int(r * Spokes.fifth_sin[k]),
                       ring_offset - 20000 + 1000 * j, 256 * k / 10 - 40, 64 * j);
    }
    tunnel_vertex_count = vertex_count;
}

// The fans' angle: still before spin_start, then stepping through SpinTable, then
// growing with time; the two fans turn opposite ways.
void set_fan_angles(int p, float t)
{
    double f = 0.0;
    if (p >= spin_start && p < spin_steady)
        f = double(SpinTable[p - spin_start]) * 1.82;
    double g = f * spin_factor;
    if (p >= spin_steady)
        g = (double(t) - 0.3) * spin_factor;
    fan_angle[0] = float(g);
    fan_angle[1] = float(-g);
}

// Two fans, fan_offset moving them towards the viewer: blades, then hubs, then ducts.
void build_fans(int fan_offset)
{
    for (int i = 0; i < 2; ++i) {
        const std::int32_t zf = fan_offset - 20000 + 10000 * i;
        const std::int32_t* pitch = spin_factor > 0 ? BladePitchA + 5 * i : BladePitchB + 5 * i;
        // Each fan shows its own half of the texture; the halves swap with the slots.
        const std::int32_t u_half = (i == 0 && spin_factor < 0) || (i == 1 && spin_factor > 0) ? 128 : 0;
        for (float turn : BladeTurns) {
            const PointTurn blade = make_point_turn(0.0f, 0.0f, float(turn + double(fan_angle[i])));
            for (int n = 0; n < blade_rows; ++n)
                for (int p = 0; p < blade_columns; ++p) {
                    const MeshVertex b = turn_point(truncate_to_int(BladeWidths[n] * Spokes.quarter_cos[p]),
                                                    (n - 3) * blade_row_spacing, truncate_to_int(pitch[p] * 1.4) + zf,
                                                    blade);
                    add_vertex(0, b.x, b.y, b.z, 32 * p + u_half, 128 + 15 * n);
                }
        }
    }
    // Half spheres of radius 400 bulging towards the viewer.
    for (int i = 0; i < 2; ++i) {
        const std::int32_t zh = fan_offset - 20000 + 10000 * i;
        const PointTurn hub = make_point_turn(0.0f, 0.0f, fan_angle[i]);
        for (int r = 0; r < hub_rows; ++r) {
            const std::int32_t rho = truncate_to_int(400 * Spokes.quarter_sin[r]);
            for (int q = 0; q < hub_columns; ++q) {
                const MeshVertex h = turn_point(truncate_to_int(-rho * Spokes.quarter_cos[q]),
                                                truncate_to_int(-400 * Spokes.quarter_cos[r]),
                                                truncate_to_int(rho * Spokes.quarter_sin[q]) + zh, hub);
                add_vertex(0, h.x, h.y, h.z, 66 * q - 4, 66 * r - 4);
            }
        }
    }
    // The ducts do not turn.
    for (int i = 0; i < 2; ++i) {
        const std::int32_t zr = fan_offset - 20100 + 10000 * i;
        for (int r = 0; r < duct_rows; ++r) {
            const double radius = std::trunc(240 * Spokes.fifth_cos[r] + 3200);
            const std::int32_t h = truncate_to_int(130 * Spokes.fifth_sin[r]);
            for (int q = 0; q < duct_columns; ++q) {
                const std::int32_t x = truncate_to_int(radius * Spokes.fifth_cos[q]);
                add_vertex(0, x, truncate_to_int(radius * Spokes.fifth_sin[q]), h + zr, x / 40 + 128, h);
            }
        }
    }
}

// A strip of gentle waves below the axis, floor_distance behind its place; its last
// row drops into the wall. Always a little translucent.
// The wave's phase is a whole step c / 3 + j plus the time: one sine per step a frame.
void build_floor(int ring_offset, float t)
{
    constexpr int phase_steps = (floor_columns - 1) / 3 + floor_rows;
    double wave_sin[phase_steps];
    for (int m = 0; m < phase_steps; ++m)
        wave_sin[m] = std::sin((m + double(t) * double(0.14285715f)) * pi / 2);
    for (int j = 0; j < floor_rows; ++j) {
        const std::int32_t z = ring_offset - 20000 - floor_distance + 1000 * j;
        for (int c = 0; c < floor_columns; ++c) {
            const std::int32_t y = j == floor_rows - 1 ? 4000 : truncate_to_int(240 * wave_sin[c / 3 + j] + 2100);
            add_vertex(110, truncate_to_int((c - 3.5) * -870), y, z, 256 * c / 10, 64 * j);
        }
    }
}

// The moving parts' faces after the wall's; they never change, so they are built once.
void build_dynamic_faces()
{
    const FaceValue fan = face_value_of(FanTexture);
    int f = static_face_count;
    f = build_grid_faces(blade_rows, blade_columns, blade_blocks, face_mode_textured, 1, fan, tunnel_vertex_count,
                         f, FanTunnelFaces, FanTunnelStyles, FanTunnelValues);
    f = build_grid_faces(hub_rows, hub_columns, 2, face_mode_textured, 1, fan, first_hub_vertex, f, FanTunnelFaces,
                         FanTunnelStyles, FanTunnelValues);
    f = build_grid_faces(duct_rows, duct_columns, 2, face_mode_textured, 1, fan, first_duct_vertex, f,
                         FanTunnelFaces, FanTunnelStyles, FanTunnelValues);
    f = build_grid_faces(floor_rows, floor_columns, 1, face_mode_textured | face_double_sided, 1,
                         face_value_of(FloorTexture), first_floor_vertex, f, FanTunnelFaces, FanTunnelStyles,
                         FanTunnelValues);
    face_count = f;
    if (face_count != fan_tunnel_face_count)
        fatal("fan_tunnel_init: %d faces, not %d", face_count, fan_tunnel_face_count);
}

void aim_fan_tunnel_camera(float t)
{
    view_position = {float(1250 * std::cos(pi * t / 50)), float(1250 * std::cos(0.03 * pi * t)), 0.0f};
    view_target = {float(-90 * std::sin(pi * t / 140)), float(90 * std::sin(pi * t / 190)), 8000.0f};
    aim_view();
    view_angle_z = float(8 * std::sin(pi * t / 93));
}

} // namespace

void fan_tunnel_init()
{
    set_texture_size(256, 256);
    generate_texture(FanTextureScript, FanTexture);
    generate_texture(FloorTextureScript, FloorTexture);
    generate_texture(RibTextureScript, RibTexture);
    generate_texture(WallTextureScript, WallTexture);
    static_face_count = build_grid_faces(wall_rings, wall_points, 1, face_mode_textured, 1,
                                         face_value_of(WallTexture), 0, 0, FanTunnelFaces, FanTunnelStyles,
                                         FanTunnelValues);
    if (static_face_count != wall_face_count)
        fatal("fan_tunnel_init: %d wall faces, not %d", static_face_count, wall_face_count);
    // The band behind every narrow ring (grid rows 3, 7, ..., 19) carries the ribs.
    for (int j = 3; j < wall_rings - 1; j += 4)
        for (int f = 20 * j; f < 20 * j + 20; ++f)
            FanTunnelValues[f] = face_value_of(RibTexture);
    tunnel_vertex_count = wall_rings * wall_points;
    build_dynamic_faces();
}

void fan_tunnel_run()
{
    fade_ramp_state = -1;
    fade_base_r = fade_base_g = fade_base_b = 0;
    start_scene_timer();
    floor_distance = 20000;
    if (quit_requested)
        return;
    while (true) {
        clear_frame(0);
        update_scene_time();
        anim_time = float(double(SceneTime) * 0.53);
        const float t = anim_time;
        aim_fan_tunnel_camera(t);
        const int p = music_position();
        vertex_count = 0;

        // s grows by 159 per SceneTime unit; the wall repeats every 4 rings and the
        // fans every slot, so the wraps do not show.
        const std::int32_t s = truncate_to_int(double(t) * 300);
        const std::int32_t fan_offset = s % 10000;
        if (previous_fan_offset > fan_offset)
            spin_factor = -spin_factor;
        previous_fan_offset = fan_offset;
        const std::int32_t ring_offset = s % 4000;
        if (previous_ring_offset > ring_offset)
            floor_sign = -floor_sign;
        previous_ring_offset = ring_offset;

        set_twist(std::sin(pi * t / 140), std::sin(pi * t / 190));
        build_wall(ring_offset);
        set_fan_angles(p, t);
        build_fans(fan_offset);
        // Once the music is far enough, one step of 4000 closer each time the rings wrap.
        if (p >= floor_start && remembered_floor_sign != floor_sign) {
            floor_distance = floor_distance - 4000 < 0 ? 0 : floor_distance - 4000;
            remembered_floor_sign = floor_sign;
        }
        build_floor(ring_offset, t);

        transform_vertices(FanTunnelVertices, ProjectedVertices, vertex_count, 1, 8, 0, 0, 0);
        draw_object(FanTunnelFaces, ProjectedVertices, face_count, FanTunnelTexCoords, nullptr, nullptr, nullptr,
                    FanTunnelStyles, FanTunnelValues, nullptr);

        // A flash each, in order: a jump past several fires every missed one now.
        for (int i = 0; i < 4; ++i)
            if (p >= FlashPositions[i] && flash_count == i) {
                start_fade_ramp();
                fade_base_r = 255;
                fade_base_g = 128;
                fade_base_b = 0;
                flash_count = i + 1;
            }
        update_fade_ramp(-32, -32, -32);   // orange falling to black, 32 a step
        present_frame(1, 1);
        if (presentation_suppressed || p > fan_tunnel_end || quit_requested)
            return;
    }
}

} // namespace mirelo
