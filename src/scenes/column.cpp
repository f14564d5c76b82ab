// Scene 6, the last of the first part: a textured column whose rings twist in a
// travelling wave, ringed by six levels of white discs that throw translucent cones
// of light outward. Fades in from black and darkens into the end of the part.
#include "scenes/column.h"

#include <cmath>
#include <numbers>

#include "common/run_state.h"
#include "display/display.h"
#include "engine3d/engine3d.h"
#include "scenes/column.h"
#include "scenes/scenes.h"
#include "texture/texture.h"

namespace mirelo {

namespace {

using std::numbers::pi;

constexpr int column_rings = 7, column_points = 17;            // a 7 x 17 grid
constexpr int levels = 6, sides = 4;                            // 24 discs, 24 cones
constexpr int disc_points = 17, disc_radii = 2;                 // centre (radius 0) and rim (25) of each fan
constexpr int cone_points = 17, cone_rings = 4;
constexpr int first_disc_vertex = column_rings * column_points;                              // 119
constexpr int first_cone_vertex = first_disc_vertex + levels * sides * disc_points * disc_radii;  // 935
constexpr int column_vertex_count = first_cone_vertex + levels * sides * cone_points * cone_rings; // 2567
constexpr int column_face_count = 3264;
static_assert(first_cone_vertex == 935 && column_vertex_count == 2567);

constexpr int fade_in_until = music_position_of(15, 0);
constexpr int hold_from = music_position_of(15, 0), hold_until = music_position_of(15, 64);
constexpr int darken_after = music_position_of(16, 0);
constexpr int wrapped_below = music_position_of(2, 0);          // the module started over
constexpr int column_end = column_cue.end;

MeshVertex ColumnVertices[column_vertex_count];
TexCoord ColumnTexCoords[column_vertex_count];                   // only the column's 119 are set
MeshFace ColumnFaces[column_face_count];
FaceStyle ColumnStyles[column_face_count];
FaceValue ColumnValues[column_face_count];

// How far level L is turned (1/256 turn): a wave travelling up the column on top of
// a steady turn of the whole.
float twist_angle(int level, float t)
{
    const double wave = level + double(t) * double(0.071428575f);
    return float(40 * std::sin(pi * wave * 0.16666666666666666) + 1.6 * double(t));
}

// A turn about the y axis as rotate_point makes it (angle_x = angle_z = 0 leave x
// and z of its later steps exact), with the sine and cosine worked out once per
// angle: a frame turns 5000 points by eleven angles.
struct TurnY { double c, s; };

TurnY turn_y(float angle)
{
    const double b = angle * (pi * 0.0078125);
    return {std::cos(b), std::sin(b)};
}

MeshVertex rotate_y(std::int32_t x, std::int32_t y, std::int32_t z, TurnY turn)
{
    return {truncate_to_int(x * turn.c + z * turn.s), y, truncate_to_int(z * turn.c - x * turn.s)};
}

// A point already turned to its side of the column, turned by the level's twist and
// lifted to the level's height.
MeshVertex place_on_level(const MeshVertex& turned, TurnY twist, int level)
{
    const MeshVertex v = rotate_y(turned.x, turned.y, turned.z, twist);
    return {v.x, truncate_to_int((level - 2.5) * 140 + v.y), v.z};
}

// Every ring and fan has 17 points, a sixteenth turn apart.
struct Spokes { double cos[17], sin[17]; };

Spokes make_spokes()
{
    Spokes t;
    for (int i = 0; i < 17; ++i) {
        t.cos[i] = std::cos(i * pi * 0.125);
        t.sin[i] = std::sin(i * pi * 0.125);
    }
    return t;
}

const Spokes Spoke = make_spokes();

// The discs' and cones' points turned by their side about the column's axis: that
// turn never changes, only the level's twist after it does.
struct SidePoints {
    MeshVertex disc[sides][disc_points][disc_radii];   // radius 0 and 25
    MeshVertex cone[sides][cone_points][cone_rings];   // ring m: 80 m further out, radius 25 + 9 m
};

SidePoints make_side_points()
{
    SidePoints t;
    for (int side = 0; side < sides; ++side) {
        const TurnY turn = turn_y(64.0f * side);
        for (int k = 0; k < disc_points; ++k)
            for (int i = 0; i < disc_radii; ++i) {
                const int r = 25 * i;
                t.disc[side][k][i] =
                    rotate_y(103, truncate_to_int(r * Spoke.cos[k]), truncate_to_int(r * Spoke.sin[k]), turn);
            }
        for (int k = 0; k < cone_points; ++k)
            for (int m = 0; m < cone_rings; ++m) {
                const int r = 25 + 9 * m;
                t.cone[side][k][m] = rotate_y(103 + 80 * m, truncate_to_int(r * Spoke.cos[k]),
                                              truncate_to_int(r * Spoke.sin[k]), turn);
            }
    }
    return t;
}

const SidePoints SideTurned = make_side_points();

// All vertices for the current anim_time; the cones' shades go into VertexColours.
void build_column_vertices()
{
    const float t = anim_time;
    TurnY twists[column_rings];
    for (int j = 0; j < column_rings; ++j)
        twists[j] = turn_y(twist_angle(j, t));
    int n = 0;
    for (int j = 0; j < column_rings; ++j) {
        for (int i = 0; i < column_points; ++i, ++n) {
            ColumnVertices[n] = rotate_y(truncate_to_int(-100 * Spoke.cos[i]), -450 + 150 * j,
                                         truncate_to_int(100 * Spoke.sin[i]), twists[j]);
            ColumnTexCoords[n] = {32 * j, 16 * i, 0};
        }
    }
    // Each disc is a fan of 17 spokes whose centre points all coincide.
    for (int s = 0; s < levels; ++s) {
        for (int side = 0; side < sides; ++side)
            for (int k = 0; k < disc_points; ++k)
                for (int i = 0; i < disc_radii; ++i)
                    ColumnVertices[n++] = place_on_level(SideTurned.disc[side][k][i], twists[s], s);
    }
    // The cones widen from the disc outward and fade toward their ends; those whose
    // disc lies at larger z are fainter throughout.
    for (int s = 0; s < levels; ++s) {
        for (int side = 0; side < sides; ++side) {
            const int disc_centre = first_disc_vertex + (s * sides + side) * disc_points * disc_radii;
            const std::int32_t brightness = truncate_to_int((ColumnVertices[disc_centre].z + 151) * 1.2);
            for (int k = 0; k < cone_points; ++k) {
                for (int m = 0; m < cone_rings; ++m, ++n) {
                    ColumnVertices[n] = place_on_level(SideTurned.cone[side][k][m], twists[s], s);
                    const std::int32_t shade = 74 * m + brightness;
                    VertexColours[n * 3] = std::uint8_t(shade < 255 ? shade : 255);
                }
            }
        }
    }
}

void aim_column_camera(float t)
{
    const double bob = std::sin(pi * double(t) * 0.02);
    view_position = {0.0f, float(80 * bob), 200.0f};
    view_target = {0.0f, float(70 * bob), 0.0f};
    aim_view();
    view_angle_z = float(25 * std::sin(pi * double(t) / 45));
}

} // namespace

void column_init()
{
    set_texture_size(256, 256);
    generate_texture(TwistColumnTextureScript.data(), TwistColumnTexture);
    build_column_vertices();
    int f = build_grid_faces(column_rings, column_points, 1, face_mode_textured, 0, face_value_of(TwistColumnTexture),
                             0, 0, ColumnFaces, ColumnStyles, ColumnValues);
    f = build_grid_faces(disc_points, disc_radii, levels * sides, face_mode_flat | face_double_sided, 0, 0xFFFFFF,
                         first_disc_vertex, f, ColumnFaces, ColumnStyles, ColumnValues);
    f = build_grid_faces(cone_points, cone_rings, levels * sides, face_mode_flat, 1, 0xFFFFFF, first_cone_vertex, f,
                         ColumnFaces, ColumnStyles, ColumnValues);
    if (f != column_face_count)
        fatal("column_init: %d faces, not %d", f, column_face_count);
}

void column_run()
{
    // Starts black: the ramp takes the subtracted colour from 255 down to 0.
    fade_ramp_state = -1;
    fade_base_r = fade_base_g = fade_base_b = 255;
    fade_colour = 0;
    start_scene_timer();
    while (true) {
        if (quit_requested == 1)
            return;
        update_scene_time();
        clear_frame(0);
        const int p = music_position();
        anim_time = float(double(SceneTime) * 0.6);
        const float t = anim_time;
        build_column_vertices();
        if (p > darken_after)
            update_fade_ramp(8, 8, 8);
        aim_column_camera(t);
        transform_vertices(ColumnVertices, ProjectedVertices, column_vertex_count, 1, 12, 0, 0, 0);
        draw_object(ColumnFaces, ProjectedVertices, column_face_count, ColumnTexCoords, nullptr, nullptr, nullptr,
                    ColumnStyles, ColumnValues, nullptr);
        if (p < fade_in_until)
            update_fade_ramp(-20, -20, -20);
        if (p > hold_from && p < hold_until) {
            // Ready for the darkening: the ramp restarts from 0 once the last order begins.
            fade_base_r = fade_base_g = fade_base_b = 0;
            fade_ramp_state = -1;
        }
        if (p < wrapped_below || p > column_end)
            return;                      // this last frame is not shown
        present_frame(1, 2);
    }
}

} // namespace mirelo
