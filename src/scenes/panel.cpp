// Scene 2: the last picture of scene 1 wrapped around a flat slab that turns away
// and recedes from a camera rolling and circling it over black.
#include "scenes/panel.h"

#include <cmath>
#include <cstring>
#include <numbers>

#include "common/run_state.h"
#include "display/display.h"
#include "engine3d/engine3d.h"
#include "scenes/panel.h"
#include "scenes/scenes.h"

namespace mirelo {

namespace {

using std::numbers::pi;

// Point i of the closed cross-section at x: the rectangle (+-288, +-56) walked from
// 45 degrees in quarter turns, then turned a quarter about z so the slab's length runs along y.
void add_slab_vertex(int n, int i, int x, std::int32_t v)
{
    const double angle = 0.5 * pi * (i + 0.5);
    const std::int32_t y = truncate_to_int(-408.0 * std::cos(angle));
    const std::int32_t z = truncate_to_int(80.0 * std::sin(angle));
    rotate_point(x, y, z, 0.0f, 0.0f, 64.0f);
    PanelVertices[n] = rotated_point;
    PanelTexCoords[n] = {panel_cross_section_u[i], v, 0};
}

void capture_picture()
{
    // Texture rows are picture rows: u selects the row, v the column along the slab.
    for (int y = 0; y < frame_height; ++y) {
        std::memcpy(&PanelTextureA[y * 256], &WorkFrame[y * frame_width], 256 * sizeof(Pixel));
        std::memcpy(&PanelTextureB[y * 256], &WorkFrame[y * frame_width + 256], 64 * sizeof(Pixel));
    }
}

void place_camera(double t)
{
    const double distance = 12.0 * t + 362.0;
    const double a = pi * t * 0.023255813953488372;   // t / 43 of a half turn
    const double b = pi * t * 0.045454545454545456;   // t / 22
    view_position = {float(distance * std::sin(a) + 60.0 * std::sin(b)), 0.0f,
                     float(distance * std::cos(a) + 60.0 * std::cos(b))};
    view_target = {0.0f, 0.0f, 0.0f};
    aim_view();
    view_angle_z = float(5.0 * t - 64.0);
    screen_centre_x = truncate_to_int(160.0 - 7.0 * t);
}

} // namespace

void panel_init()
{
    int n = 0;
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j <= 16; ++j)
            add_slab_vertex(n++, i, -460 + 46 * j, j < 16 ? 16 * j : 255);   // 255: the end must not wrap to column 0
    for (int i = 0; i < 5; ++i)
        for (int k = 0; k <= 4; ++k)
            add_slab_vertex(n++, i, 276 + 46 * k, k < 4 ? 16 * k : 63);
    int f = build_grid_faces(5, 17, 1, face_mode_textured, 0, face_value_of(PanelTextureA), 0, 0, PanelFaces,
                             PanelStyles, PanelValues);
    build_grid_faces(5, 5, 1, face_mode_textured, 0, face_value_of(PanelTextureB), 85, f, PanelFaces, PanelStyles,
                     PanelValues);
}

void panel_run()
{
    capture_picture();   // the WorkFrame still holds scene 1's last presented frame
    // The ramp runs as the scene always ran it, but the frames are presented without a
    // fade, so its colour never reaches the screen; the next scene sets its own.
    fade_ramp_state = -1;
    fade_base_r = fade_base_g = fade_base_b = 0;
    start_scene_timer();
    if (quit_requested)
        return;
    for (;;) {
        clear_frame(0);
        update_scene_time();
        anim_time = float(double(SceneTime) * 0.6);
        const int p = music_position();
        place_camera(anim_time);
        transform_vertices(PanelVertices, ProjectedVertices, panel_vertex_count, 1, 7, 0, 0, 0);
        draw_object(PanelFaces, ProjectedVertices, panel_face_count, PanelTexCoords, nullptr, nullptr, nullptr,
                    PanelStyles, PanelValues, nullptr);
        update_fade_ramp(10, 10, 10);
        present_frame(1, 0);
        if (p > panel_cue.end || quit_requested)
            return;
    }
}

} // namespace mirelo
