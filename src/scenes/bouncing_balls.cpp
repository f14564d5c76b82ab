// Scene 10: three hollow balls with six round openings bounce, spin and knock each
// other about inside a closed room. A coloured light inside each ball glows through
// its openings and tints the walls by distance. The camera first cuts between fixed
// corners with a white flash at each cut, then circles the room on the balls' centre.
#include "scenes/bouncing_balls.h"

#include <cmath>
#include <numbers>

#include "common/run_state.h"
#include "display/display.h"
#include "engine3d/engine3d.h"
#include "scenes/bouncing_balls.h"
#include "scenes/scenes.h"
#include "texture/texture.h"

namespace mirelo {

namespace {

using std::numbers::pi;

constexpr int room_vertex_count = 294;                           // build_cube_grid_vertices
constexpr int sphere_point_count = 259;                          // level 3, welded, with the zero tail
constexpr int sphere_face_count = 512;
constexpr int first_ball_vertex = room_vertex_count;
constexpr int first_light_vertex = first_ball_vertex + ball_count * sphere_point_count;   // 1071
constexpr int scene_vertex_count = first_light_vertex + ball_count;                       // 1074
constexpr int room_face_count = 432;
constexpr int first_light_face = room_face_count + ball_count * sphere_face_count;        // 1968
constexpr int scene_face_count = first_light_face + ball_count;                           // 1971
static_assert(first_light_vertex == 1071 && scene_vertex_count == 1074 && scene_face_count == 1971);

constexpr std::int32_t cap_limit = 650, cap_plane = 550;         // the flattened sphere's caps
constexpr std::int32_t light_sprite_size = 800;
constexpr Pixel LightSubtract[ball_count] = {0xFFFF00, 0xFF00FF, 0x00FFFF};   // blue, green, red glows

constexpr int circling_from = music_position_of(12, 0);
constexpr int scene_end = bouncing_balls_cue.end;
constexpr int CameraCutPositions[6] = {2911, 2917, 2923, 2927, 2933, 2937};
int camera_cut_count = 0;                // cuts whose flash has fired; never reset

MeshVertex SceneVertices[scene_vertex_count];
TexCoord SceneTexCoords[scene_vertex_count];
MeshFace SceneFaces[scene_face_count];
FaceStyle SceneStyles[scene_face_count];
FaceValue SceneValues[scene_face_count];

// The unflattened sphere, already shrunk to the balls' size (2/9 of 800): copied out
// of the generator at start-up, since the generator's buffers belong to whoever builds next.
MeshVertex BallShape[sphere_point_count];

// One ball's simulated state, all singles. The phase drives the bounce (see
// height_of_phase); negating its speed reverses the bounce.
struct BallState { float x, vx, y, vy, phase, phase_speed; };

BallState BallStart[ball_count] = {       // the simulation runs on these in place
    {300.0f, 3.0f, 300.0f, 2.375f, 140.0f, 2.75f},
    {-300.0f, 2.5f, 300.0f, -3.5f, 450.0f, 2.0f},
    {300.0f, 3.75f, -300.0f, 2.125f, 610.0f, 3.0f},
};

constexpr int BallPairs[3][2] = {{0, 1}, {0, 2}, {1, 2}};
int pair_in_contact[3] = {0, 0, 0};      // a pair bounces apart once per touch

// The ball's height: 650 at the floor, up to 700 higher at the top of its hop.
std::int32_t height_of_phase(float phase)
{
    return 650 - std::abs(truncate_to_int(700 * std::sin(pi * double(phase) / 900)));
}

void bounce_touching_balls()
{
    for (int k = 0; k < 3; ++k) {
        BallState& a = BallStart[BallPairs[k][0]];
        BallState& b = BallStart[BallPairs[k][1]];
        const std::int32_t dx = std::abs(truncate_to_int(double(a.x) - double(b.x)));
        const std::int32_t dy = std::abs(truncate_to_int(double(a.y) - double(b.y)));
        const std::int32_t dz = std::abs(height_of_phase(a.phase) - height_of_phase(b.phase));
        const float d = std::sqrt(float(dx * dx + dy * dy + dz * dz));
        if (d >= 390.0f) {
            pair_in_contact[k] = 0;
            continue;
        }
        if (pair_in_contact[k])
            continue;
        // Apart along the axis they are most apart on; ties bounce on each tied axis.
        if (dx >= dy && dx >= dz)
            a.vx = -a.vx, b.vx = -b.vx;
        if (dy >= dx && dy >= dz)
            a.vy = -a.vy, b.vy = -b.vy;
        if (dz >= dx && dz >= dy)
            a.phase_speed = -a.phase_speed, b.phase_speed = -b.phase_speed;
        pair_in_contact[k] = 1;
    }
}

void simulate_balls()
{
    for (int s = 0; s < ball_track_steps; ++s) {
        bounce_touching_balls();
        for (int i = 0; i < ball_count; ++i) {
            BallState& ball = BallStart[i];
            ball.x += ball.vx;
            ball.y += ball.vy;
            ball.phase += ball.phase_speed;
            if (ball.x < -650.0f || ball.x > 650.0f)
                ball.vx = -ball.vx;
            if (ball.y < -650.0f || ball.y > 650.0f)
                ball.vy = -ball.vy;
            BallTrack[s][i] = {truncate_to_int(ball.x), height_of_phase(ball.phase), truncate_to_int(ball.y)};
        }
    }
}

std::int32_t flatten(std::int32_t c)
{
    return c < -cap_limit ? -cap_plane : c > cap_limit ? cap_plane : c;
}

// Ball faces from face 432 on, ball after ball: the open ones, then the caps (never
// drawn) whose corners average onto a flattened plane. Reads the flattened GenVertices.
void build_ball_faces(const MeshFace* sphere_faces)
{
    int f = room_face_count;
    for (int b = 0; b < ball_count; ++b) {
        const std::int32_t base = first_ball_vertex + sphere_point_count * b;
        for (int pass = 0; pass < 2; ++pass) {
            for (int k = 0; k < sphere_face_count; ++k) {
                const MeshFace& face = sphere_faces[k];
                const MeshVertex &p = GenVertices[face.a], &q = GenVertices[face.b], &r = GenVertices[face.c];
                const bool cap = std::abs(p.x + q.x + r.x) / 3 == cap_plane ||
                                 std::abs(p.y + q.y + r.y) / 3 == cap_plane ||
                                 std::abs(p.z + q.z + r.z) / 3 == cap_plane;
                if (cap != (pass == 1))
                    continue;
                SceneFaces[f] = {face.a + base, face.b + base, face.c + base};
                SceneStyles[f] = {cap ? 4 | face_double_sided : face_double_sided | face_mode_textured, 0};
                SceneValues[f] = face_value_of(BallTexture);
                ++f;
            }
        }
    }
}

// A step of the track for this frame; past the end the balls hold their last place.
int track_step(int position)
{
    const double speed = position < circling_from ? 2.5 : 4.4;
    const std::int32_t s = truncate_to_int(double(SceneTime) * speed);
    return s < 0 ? 0 : s >= ball_track_steps ? ball_track_steps - 1 : s;
}

// Reads and writes camera_cut_count and the fade ramp while the cuts run.
void aim_ball_camera(int position, float spin, const BallCentre* balls)
{
    const double a = pi * double(spin) / 86;
    view_position = {float(360 * std::cos(a)), 380.0f, float(360 * std::sin(a))};
    if (position < circling_from) {
        view_position = {400.0f, 400.0f, 400.0f};
        for (int i = 0; i < 6; ++i) {
            if (position <= CameraCutPositions[i])
                continue;
            view_position.x = float(400 * std::cos(i * pi / 2));
            view_position.z = float(400 * std::sin(i * pi / 2));
            if (i == camera_cut_count) {
                fade_base_r = fade_base_g = fade_base_b = 144;   // a white flash at every cut
                fade_ramp_state = -1;
                camera_cut_count = i + 1;
            }
        }
        update_fade_ramp(-140, -140, -120);
    }
    view_target = {float(-(balls[0].x + balls[1].x + balls[2].x) / 3),
                   float(-(balls[0].height + balls[1].height + balls[2].height) / 3),
                   float(-(balls[0].y + balls[1].y + balls[2].y) / 3)};
    aim_view();
    view_angle_z = 0.0f;
}

// Each ball lights one colour byte of every wall vertex, brighter the nearer it is.
void light_room(const BallCentre* balls)
{
    for (int v = 0; v < room_vertex_count; ++v) {
        const MeshVertex& p = SceneVertices[v];
        for (int b = 0; b < ball_count; ++b) {
            const std::int32_t dx = p.x - balls[b].x, dy = p.y - balls[b].height, dz = p.z - balls[b].y;
            const std::int32_t d2 = dx * dx + dy * dy + dz * dz;   // walls stay 246 or more from a centre
            std::int32_t light = truncate_to_int(510 / (std::sqrt(double(d2)) * 0.00125) - 400);
            light = light < 0 ? 0 : light > 255 ? 255 : light;
            VertexColours[v * 3 + b] = std::uint8_t(light * 2 / 7);
        }
    }
}

// The three balls share one spin, so the shape is turned once and placed three times.
void place_balls(float spin, const BallCentre* balls)
{
    const float spin_y = float(1.3 * double(spin)), spin_z = float(1.7 * double(spin));
    const PointTurn turn = make_point_turn(spin, spin_y, spin_z);
    MeshVertex turned[sphere_point_count];
    turn_points(BallShape, turned, sphere_point_count, turn);
    for (int k = 0; k < sphere_point_count; ++k) {
        const MeshVertex p = turned[k];
        for (int b = 0; b < ball_count; ++b)
            SceneVertices[first_ball_vertex + sphere_point_count * b + k] = {p.x + balls[b].x, p.y + balls[b].height,
                                                                             p.z + balls[b].y};
    }
    for (int b = 0; b < ball_count; ++b)
        SceneVertices[first_light_vertex + b] = {balls[b].x, balls[b].height, balls[b].y};
}

} // namespace

void bouncing_balls_init()
{
    set_texture_size(256, 256);
    generate_texture(BallTextureScript.data(), BallTexture);
    generate_texture(BoxTextureScript, BoxTexture);

    build_grid_faces(7, 7, 6, face_mode_tinted, 0, face_value_of(BoxTexture), 0, 0, SceneFaces, SceneStyles,
                     SceneValues);
    build_cube_grid_vertices(SceneVertices, SceneTexCoords);

    sphere_subdivision_level = 3;
    build_sphere_mesh(800);
    if (gen_vertex_count != sphere_point_count || gen_face_count != sphere_face_count)
        fatal("bouncing_balls_init: a sphere of %d points and %d faces, not %d and %d", gen_vertex_count,
              gen_face_count, sphere_point_count, sphere_face_count);
    // The faces are taken now: the second weld below leaves GenFaces meaningless.
    MeshFace sphere_faces[sphere_face_count];
    for (int k = 0; k < sphere_face_count; ++k)
        sphere_faces[k] = {GenFaces[3 * k], GenFaces[3 * k + 1], GenFaces[3 * k + 2]};

    // The caps are chosen and the texture laid on a copy flattened at the six poles;
    // the balls keep the round shape, so the caps leave round openings.
    for (int k = 0; k < sphere_point_count; ++k) {
        MeshVertex& p = GenVertices[k];
        p = {flatten(p.x), flatten(p.y), flatten(p.z)};
        for (int b = 0; b < ball_count; ++b)
            SceneTexCoords[first_ball_vertex + sphere_point_count * b + k] = {p.x / 4, p.y / 4, p.z / 4};
    }
    build_ball_faces(sphere_faces);

    weld_vertices();                     // GenVertices is the round sphere again
    for (int k = 0; k < sphere_point_count; ++k)
        BallShape[k] = {GenVertices[k].x * 2 / 9, GenVertices[k].y * 2 / 9, GenVertices[k].z * 2 / 9};

    simulate_balls();

    for (int b = 0; b < ball_count; ++b) {
        SceneFaces[first_light_face + b] = {first_light_vertex + b, 0, 0};
        SceneStyles[first_light_face + b] = {face_mode_sprite, LightSubtract[b]};
        SceneValues[first_light_face + b] = light_sprite_size;
    }
    render_glow_texture(170, BallGlowTexture, 0);
}

// Reads music_position, SceneTime, quit_requested and presentation_suppressed.
void bouncing_balls_run()
{
    // The first frame flashes white like every cut.
    fade_ramp_state = -1;
    fade_base_r = fade_base_g = fade_base_b = 144;
    fill_history_frame(0);
    start_scene_timer();
    if (quit_requested)
        return;
    while (true) {
        const int p = music_position();
        clear_frame(0);
        update_scene_time();
        const float spin = float(double(SceneTime) * 0.8);
        anim_time = spin;
        const BallCentre* balls = BallTrack[track_step(p)];
        aim_ball_camera(p, spin, balls);
        light_room(balls);
        place_balls(spin, balls);
        transform_vertices(SceneVertices, ProjectedVertices, scene_vertex_count, 1, 7, 0, 0, 0);
        draw_object(SceneFaces, ProjectedVertices, scene_face_count, SceneTexCoords, nullptr, RotatedNormals,
                    nullptr, SceneStyles, SceneValues, BallGlowTexture);
        present_frame(1, 1);
        if (presentation_suppressed || p > scene_end || quit_requested)
            return;
    }
}

} // namespace mirelo
