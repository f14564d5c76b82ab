// Scene 12: a long knobbed tube with closed ends, breathing in waves along its length
// and twisting back and forth about it, lit through a glow on its normals, seen
// from a camera orbiting it inside the textured sky sphere. Fades to black.
#include "scenes/tube.h"

#include <cmath>
#include <numbers>

#include "common/run_state.h"
#include "display/display.h"
#include "engine3d/engine3d.h"
#include "scenes/scenes.h"
#include "scenes/tube.h"
#include "texture/texture.h"

namespace mirelo {

namespace {

using std::numbers::pi;

constexpr int tube_rows = 33, tube_columns = 17;
constexpr int tube_vertex_count = tube_rows * tube_columns;    // 561
constexpr int tube_face_count = 1024;

constexpr int fade_after = music_position_of(17, 95);
constexpr int tube_end = tube_cue.end;

MeshVertex TubeVertices[tube_vertex_count];      // rebuilt every frame; row i, column j is 17 i + j
TexCoord TubeTexCoords[tube_vertex_count];
MeshFace TubeFaces[tube_face_count];
FaceStyle TubeStyles[tube_face_count];
FaceValue TubeValues[tube_face_count];

std::uint8_t tube_fade_started = 0;
std::int32_t tube_fade_rate = 0;                 // 0 until the fade: the subtracted grey stays 0

// The tube lies along y from +416 (row 0) to -416 (row 32), its axis 50 out in x;
// column 16 closes each ring on column 0. The radius wave runs down the tube with
// anim_time, knobs stand on odd rows at odd columns, the end rows shrink to points,
// and the twist about y grows toward the ends. Reads anim_time.
// A row's points share both turns, so their sines and cosines are worked out once
// per row, and the columns' once per frame.
void build_tube()
{
    const float a = anim_time;
    const float twist = float(std::sin(pi * double(a) * 0.015625));
    double spoke_cos[tube_columns], spoke_sin[tube_columns];
    for (int j = 0; j < tube_columns; ++j) {
        const double phi = j * pi * 0.125;
        spoke_cos[j] = std::cos(phi);
        spoke_sin[j] = std::sin(phi);
    }
    for (int i = 0; i < tube_rows; ++i) {
        std::int32_t r = truncate_to_int(25 * std::sin(pi * (double(0.25f) * double(a) + i) * 0.125) + 50);
        const float tilt = float(i - 16) * 0.5f;
        const float turn = float(double(8.0f) * (i - 16) * double(twist));
        const PointTurn tilting = make_point_turn(0.0f, 0.0f, tilt), turning = make_point_turn(0.0f, turn, 0.0f);
        MeshVertex* row = TubeVertices + tube_columns * i;
        for (int j = 0; j < tube_columns; ++j) {
            std::int32_t radius = r;
            if ((i & 1) && (j & 1))
                radius += 36;
            if (i == 0 || i == tube_rows - 1)
                radius = 0;
            row[j] = {truncate_to_int(radius * spoke_cos[j] + 50), 26 * (16 - i), truncate_to_int(radius * spoke_sin[j])};
            TubeTexCoords[tube_columns * i + j].u = 10 * j;
            TubeTexCoords[tube_columns * i + j].v = 16 * i;
        }
        turn_points(row, tube_columns, tilting);    // the row's points share both turns
        turn_points(row, tube_columns, turning);
    }
}

void aim_tube_camera(float a)
{
    const double t = pi * double(a);
    view_position = {float(6500 * std::sin(t * 0.014925373134328358)), float(1500 * std::sin(t * 0.02127659574468085)),
                     float(6500 * std::cos(t * 0.014925373134328358))};
    view_target = {0.0f, 0.0f, 0.0f};
    aim_view();
    view_angle_z = float(20 * std::sin(t * 0.013333333333333334));
}

} // namespace

void tube_init()
{
    set_texture_size(256, 256);
    generate_texture(TubeTextureScript.data(), TubeTexture);
    generate_texture(TubeSkyTextureScript.data(), TubeSkyTexture);
    const int f = build_grid_faces(tube_rows, tube_columns, 1, face_mode_envmapped, 0, face_value_of(TubeTexture), 0,
                                   0, TubeFaces, TubeStyles, TubeValues);
    if (f != tube_face_count)
        fatal("tube_init: %d faces, not %d", f, tube_face_count);
    build_tube();
    render_glow_texture(199, TubeGlowTexture, 0x0020FF);
}

void tube_run()
{
    fade_ramp_state = -1;
    fade_base_r = fade_base_g = fade_base_b = 0;
    start_scene_timer();
    if (quit_requested == 1)
        return;
    tube_fade_started = 0;
    tube_fade_rate = 0;
    while (true) {
        update_scene_time();
        anim_time = float(double(SceneTime) * 0.6);
        const int p = music_position();
        build_tube();
        clear_zbuffer();
        // With the view the last frame left: the sky lags the camera by a frame.
        draw_sphere_object(TubeSkyTexture);
        aim_tube_camera(anim_time);
        clear_vertex_normals(tube_vertex_count);
        compute_vertex_normals(TubeFaces, tube_face_count, TubeVertices, 0);
        transform_vertices(VertexNormals, RotatedNormals, tube_vertex_count, 1, 1, 1, 0, 0);
        transform_vertices(TubeVertices, ProjectedVertices, tube_vertex_count, 40, 8, 0, 0, 0);
        draw_object(TubeFaces, ProjectedVertices, tube_face_count, TubeTexCoords, nullptr, RotatedNormals,
                    TubeGlowTexture, TubeStyles, TubeValues, nullptr);
        if (p > fade_after) {
            if (tube_fade_started == 0) {
                fade_ramp_state = -1;           // the ramp starts over from this frame
                tube_fade_started = 1;
            }
            tube_fade_rate = 17;                // 255 after 15 steps of 3 SceneTime units: one second
            fade_base_r = fade_base_g = fade_base_b = 0;
        }
        update_fade_ramp(tube_fade_rate, tube_fade_rate, tube_fade_rate);
        present_frame(1, 2);
        if (p > tube_end)
            return;
        if (quit_requested == 1)
            return;
    }
}

} // namespace mirelo
