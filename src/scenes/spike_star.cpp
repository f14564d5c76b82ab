// Scene 4: a star of fourteen tapered arms sways inside a sky sphere while the
// camera orbits it, and every arm tip sprays a stream of short-lived orange sparks.
#include "scenes/spike_star.h"

#include <cmath>
#include <numbers>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "common/pixels.h"
#include "common/run_state.h"
#include "data/spike_star_data.h"
#include "display/display.h"
#include "engine3d/engine3d.h"
#include "scenes/scenes.h"
#include "scenes/spike_star_local.h"
#include "texture/texture.h"

namespace mirelo {

Pixel StarTexture[65536];
Pixel SkyTexture[65536];
Spark Sparks[spark_count];

namespace {

using std::numbers::pi;

constexpr int rings_per_arm = 9, points_per_ring = 7;
constexpr int points_per_arm = rings_per_arm * points_per_ring;
constexpr int star_vertices = star_arm_count * points_per_arm;                        // 882
constexpr int star_faces = star_arm_count * (rings_per_arm - 1) * (points_per_ring - 1) * 2;  // 1344

constexpr int last_spawn_position = 2816;   // order 11 row 0: the streams dry up
constexpr int end_position = spike_star_cue.end;

MeshVertex StarRestVertices[star_vertices];
MeshVertex StarVertices[star_vertices];
TexCoord StarTexCoords[star_vertices];
MeshFace StarFaces[star_faces];
FaceStyle StarStyles[star_faces];
FaceValue StarValues[star_faces];
int star_vertex_count = 0, star_face_count = 0;
int ArmTip[star_arm_count];                 // the last vertex built for each arm

// One ring of an arm: points_minus_one + 1 points round the arm's axis, the last
// repeating the first so that the texture wraps round the arm.
void build_arm_ring(int ring, int radius, int arm, int points_minus_one)
{
    const ArmShape& shape = ArmTable[arm];
    const int height = 600 * (ring + 1);
    for (int k = 0; k <= points_minus_one; ++k) {
        const double a = k * (pi * (1.0 / 3.0));
        int x = truncate_to_int(-radius * std::cos(a));
        int z = truncate_to_int(radius * std::sin(a));
        x = truncate_to_int(x / double(shape.divisor_x));
        const int y = truncate_to_int(height / double(shape.divisor_y));
        z = truncate_to_int(z / double(shape.divisor_z));
        rotate_point(x, y, z, shape.angle_x, shape.angle_y, shape.angle_z);
        StarRestVertices[star_vertex_count] = rotated_point;
        StarTexCoords[star_vertex_count] = {256 * k / 6, 16 * ring, 0};
        ++star_vertex_count;
    }
    ArmTip[arm] = star_vertex_count - 1;
}

// Two faces between each pair of neighbouring points of neighbouring rings.
void build_star_faces(int rings, int points, int arms, std::int32_t mode, std::uint32_t style_param,
                      FaceValue value, int first_vertex)
{
    for (int s = 0; s < arms; ++s)
        for (int r = 0; r < rings - 1; ++r)
            for (int c = 0; c < points - 1; ++c) {
                const int a = first_vertex + rings * points * s + points * r + c, b = a + points;
                StarFaces[star_face_count] = {a, a + 1, b + 1};
                StarFaces[star_face_count + 1] = {b + 1, b, a};
                for (int f = star_face_count; f < star_face_count + 2; ++f) {
                    StarStyles[f] = {mode, style_param};
                    StarValues[f] = value;
                }
                star_face_count += 2;
            }
}

// Slow waves travel up each arm; the outer rings (small divisor) swing furthest.
void sway_arms(double a)
{
    for (int i = 0; i < star_arm_count; ++i) {
        const int arm = points_per_arm * i;
        for (int k = 0; k < points_per_ring; ++k)
            StarVertices[arm + k] = StarRestVertices[arm + k];
        for (int j = 1; j < rings_per_arm; ++j) {
            const int ring = arm + points_per_ring * j;
            const int y0 = StarRestVertices[ring].y, z0 = StarRestVertices[ring].z;
            const double d = 31 - 3 * j;
            const float angle_x = float(150 * std::sin(pi * (a + z0 / 22) * 0.025) / d);
            const float angle_y = float(200 * std::sin(pi * (a + y0 / 25) * 0.01282051282051282) / d);
            const float angle_z = float(150 * std::sin(pi * (a + z0 / 24) * 0.015384615384615384) / d);
            const PointTurn turn = make_point_turn(angle_x, angle_y, angle_z);   // the ring's points share it
            turn_points(StarRestVertices + ring, StarVertices + ring, points_per_ring, turn);
        }
    }
}

void aim_camera(double a)
{
    const double t = a * pi;
    const double orbit = t * 0.007246376811594203;
    view_position = {float(1850 * std::sin(orbit)), float(2350 * std::sin(t * 0.005952380952380952)),
                     float(1850 * std::cos(orbit))};
    view_target = {float(400 * std::cos(t * 0.014285714285714285)), float(300 * std::cos(t * 0.016666666666666666)),
                   float(600 * std::cos(t * 0.011111111111111112))};
    aim_view();
    view_angle_z = float(40 * std::sin(t * 0.0058823529411764705));
}

// Reads the arm tips from ProjectedVertices, so it runs right after the star's transform.
void spray_sparks(int position)
{
    for (int i = 0; i < star_arm_count; ++i) {
        const MeshVertex tip = ProjectedVertices[ArmTip[i]];
        for (int s = sparks_per_arm * i; s < sparks_per_arm * (i + 1); ++s) {
            if (position < last_spawn_position && Sparks[s].life <= 0.0f) {
                const int r1 = random_next() % 40, r2 = random_next() % 40, r3 = random_next() % 40;
                spawn_spark(s, tip.x, tip.y, tip.z, tip.x + r3 - 20, tip.y + r2 - 20, tip.z + r1 - 20, 255, 100, 0);
            }
            draw_spark(s);
        }
    }
}


} // namespace

void spawn_spark(int index, int start_x, int start_y, int start_z, int target_x, int target_y, int target_z,
                 int red, int green, int blue)
{
    Spark& spark = Sparks[index];
    const int dx = target_x - start_x, dy = target_y - start_y, dz = target_z - start_z;
    const int steps = (dx < 0 ? -dx : dx) + (dy < 0 ? -dy : dy);
    spark.x = float(start_x - 160);
    spark.y = float(start_y - 100);
    spark.z = float(start_z);
    spark.life = 255.0f;
    if (steps == 0) {
        // A target on the start would need an infinite speed and decay (and 0 times
        // infinity is no number): it stays put and lives exactly its first frame.
        spark.vx = spark.vy = spark.vz = 0.0f;
        spark.decay = 255.0f;
    } else {
        const float k = float(1.0 / steps);
        spark.vx = float(dx * double(k));
        spark.vy = float(dy * double(k));
        spark.vz = float(dz * double(k));
        spark.decay = float(255.0 * k);
    }
    const double per_255 = 1.0f / 255.0f;
    spark.red = float(red * per_255);
    spark.green = float(green * per_255);
    spark.blue = float(blue * per_255);
}

namespace {

// The cross round a spark: full at the centre, half beside it, a quarter on the
// diagonals; each byte saturates at 255.
void add_spark_cross(Pixel* above, Pixel* row, Pixel* below, Pixel full, Pixel half, Pixel quarter)
{
#if defined(__SSE2__)
    // Each row's left two pixels as one 64-bit group, the right one alone.
    auto add_row = [](Pixel* at, Pixel left, Pixel middle, Pixel right) {
        const __m128i pair = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(at - 1));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(at - 1), _mm_adds_epu8(pair, _mm_setr_epi32(int(left), int(middle), 0, 0)));
        at[1] = Pixel(_mm_cvtsi128_si32(_mm_adds_epu8(_mm_cvtsi32_si128(int(at[1])), _mm_cvtsi32_si128(int(right)))));
    };
    add_row(above, quarter, half, quarter);
    add_row(row, half, full, half);
    add_row(below, quarter, half, quarter);
#else
    row[0] = add_bytes_saturating(row[0], full);
    row[-1] = add_bytes_saturating(row[-1], half);
    row[1] = add_bytes_saturating(row[1], half);
    above[0] = add_bytes_saturating(above[0], half);
    below[0] = add_bytes_saturating(below[0], half);
    above[-1] = add_bytes_saturating(above[-1], quarter);
    above[1] = add_bytes_saturating(above[1], quarter);
    below[-1] = add_bytes_saturating(below[-1], quarter);
    below[1] = add_bytes_saturating(below[1], quarter);
#endif
}

} // namespace

void draw_spark(int index)
{
    Spark& spark = Sparks[index];
    if (spark.life <= 0.0f)
        return;
    const int sx = truncate_to_int(spark.x + 160.0), sy = truncate_to_int(spark.y + 100.0);
    const int z = truncate_to_int(spark.z);
    if (sx > 0 && sx < 319 && sy > 0 && sy < 199) {
        // Whether the depth plane hides it is a coin toss from spark to spark: instead
        // of a branch that guesses wrong half the time, a hidden spark adds nothing.
        const Pixel shown = std::int32_t(std::uint32_t(z) << 16) >= render_depth_rows[sy][sx] ? 0xFFFFFFFFu : 0u;
        const Pixel r = Pixel(truncate_to_int(double(spark.life) * spark.red)) & 0xFF;
        const Pixel g = Pixel(truncate_to_int(double(spark.life) * spark.green)) & 0xFF;
        const Pixel b = Pixel(truncate_to_int(double(spark.life) * spark.blue)) & 0xFF;
        const Pixel full = (r << 16 | g << 8 | b) & shown;
        const Pixel half = ((r >> 1) << 16 | (g >> 1) << 8 | b >> 1) & shown;
        const Pixel quarter = ((r >> 2) << 16 | (g >> 2) << 8 | b >> 2) & shown;
        add_spark_cross(render_rows[sy - 1] + sx, render_rows[sy] + sx, render_rows[sy + 1] + sx, full, half, quarter);
    }
    spark.x += spark.vx;
    spark.y += spark.vy;
    spark.z += spark.vz;
    spark.life -= spark.decay;
}

void spike_star_init()
{
    set_texture_size(256, 256);
    generate_texture(StarScript.data(), StarTexture);
    generate_texture(SkyScript, SkyTexture);
    star_vertex_count = 0;
    for (int i = 0; i < star_arm_count; ++i)
        for (int j = 0; j < rings_per_arm; ++j)
            build_arm_ring(j, 800 - 100 * j, i, points_per_ring - 1);
    star_face_count = 0;
    build_star_faces(rings_per_arm, points_per_ring, star_arm_count, face_mode_textured, 0,
                     face_value_of(StarTexture), 0);
}

// Also the precalculation's warm-up: with presentation_suppressed set, one frame per
// call on an animation clock of its own (one unit per call) with the music taken as 0,
// so that the spark streams are flowing when the scene is first shown. Reads
// first_face (the timeline sets it to 0) and the shared random generator.
void spike_star_run()
{
    fade_colour = 0;
    fill_history_frame(0);
    start_scene_timer();
    if (quit_requested == 1)
        return;
    for (;;) {
        update_scene_time();
        int p = music_position();
        if (presentation_suppressed) {
            anim_time = anim_time + 1.0f;
            p = 0;
        } else {
            anim_time = float(SceneTime * 0.6);
        }
        const double a = anim_time;
        aim_camera(a);
        sway_arms(a);

        clear_zbuffer();
        draw_sphere_object(SkyTexture);     // the camera is inside it: it covers the frame
        transform_vertices(StarVertices, ProjectedVertices, star_vertices, 1, 6, 0, 0, 0);
        draw_object(StarFaces, ProjectedVertices, star_faces, StarTexCoords, nullptr, nullptr, nullptr, StarStyles,
                    StarValues, nullptr);
        spray_sparks(p);
        present_frame(1, 0);

        if (presentation_suppressed || p > end_position || quit_requested == 1)
            return;
    }
}

} // namespace mirelo
