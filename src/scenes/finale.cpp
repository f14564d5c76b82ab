// Scene 14, the finale: eight spikes sway in a tall round hall with a glowing floor,
// two glowing funnels open up and down from a black disc at its centre, and a figure
// of rings walks on the spot in the upper funnel while the camera circles. The
// figure fades in, the funnels stretch, the figure rises with the camera following,
// then everything freezes and the picture fades to white. The polar plasma also
// calls finale_run for single glimpse frames.
#include <cmath>
#include <numbers>

#include "common/run_state.h"
#include "display/display.h"
#include "engine3d/engine3d.h"
#include "scenes/finale.h"
#include "scenes/scenes.h"
#include "texture/texture.h"

namespace mirelo {

namespace {

using std::numbers::pi;

constexpr int max_finale_vertices = 8000, max_finale_faces = 6000;
constexpr int spike_count = 8, spike_rings = 10, spike_points = 5;
constexpr int hall_groups = 5, hall_rings = 6, hall_points = 17;
constexpr int hall_first_vertex = spike_count * spike_rings * spike_points;            // 400
constexpr int figure_base_vertex = hall_first_vertex + hall_groups * hall_rings * hall_points;   // 910
constexpr int funnel_vertex_count = hall_rings * hall_points;                          // 102 per funnel
constexpr int figure_ring_points = 9;
constexpr int finale_vertex_count = 1702, finale_face_count = 2704;
constexpr int figure_face_count = 1328;                 // the figure's faces come first: 0 .. 1327
constexpr int world_face_count = finale_face_count - figure_face_count;
static_assert(hall_first_vertex == 400 && figure_base_vertex == 910);
static_assert(figure_base_vertex + 88 * figure_ring_points == finale_vertex_count);

constexpr int figure_fade_from = music_position_of(21, 96);     // 5472: shade 5 darker per position from here
constexpr int stretch_after = music_position_of(23, 95);        // 5983
constexpr int lift_after = music_position_of(23, 119);          // 6007
constexpr int whiten_after = 6023;                              // no row of order 23 passes it: from order 24 on
constexpr int freeze_from = music_position_of(24, 0);           // 6144
constexpr int finale_end = finale_cue.end;                    // 6269
constexpr int wrapped_below = music_position_of(1, 0);          // the module started over

MeshVertex FinaleVertices[max_finale_vertices];
TexCoord FinaleTexCoords[max_finale_vertices];
MeshFace FinaleFaces[max_finale_faces];                 // figure faces, then world faces
FaceStyle FinaleStyles[max_finale_faces];
FaceValue FinaleValues[max_finale_faces];
// While the figure is translucent it has to be drawn over the hall: the world faces
// first, then the figure's, rebuilt from the stored lists every frame.
MeshFace DrawFaces[max_finale_faces];
FaceStyle DrawStyles[max_finale_faces];
FaceValue DrawValues[max_finale_faces];
std::int32_t SavedFunnelHeights[2 * funnel_vertex_count];   // the lower funnel's, then the upper's, unstretched

int vertex_count = 0, face_count = 0;
int lower_funnel_start = 0, upper_funnel_start = 0;     // the first vertex of hall groups 2 and 4

// The ring emitter's state, set by build_figure before each segment.
std::int32_t ring_angle_x = 0, ring_angle_y = 0, ring_angle_z = 0;   // 1/256 turn
std::int32_t ring_offset_x = 0, ring_offset_y = 0, ring_offset_z = 0;
std::int32_t ring_pivot = 0;                            // G: the segment turns about this height
std::uint8_t figure_shade = 255;                        // one shade for the whole figure; 255 unseen
float figure_lift = 0.0f;                               // L: 0 until the figure rises; kept after the scene
std::uint8_t figure_style = 1;                          // 1 translucent by shade until it is opaque, then 0 for good
float figure_texcoord_flag = 1.0f;                      // texture coordinates are stored only while 1.0

float body_time = 0.0f;                                 // t1: legs and head
float limb_time = 0.0f;                                 // t2: arms, spikes and camera; held from the freeze on

std::uint8_t stretch_started = 0, lift_started = 0;
float stretch_start = 0.0f, lift_start = 0.0f;
float funnel_stretch = 1.0f;                            // U

struct SpikeRecord { std::int32_t angle_x, angle_y, angle_z, x, y, z, spacing; };

constexpr SpikeRecord SpikeTable[spike_count] = {
    {0, 0, 0, 0, 0, 6700, 1000},     {0, 64, 0, 6700, 0, 0, 1000},   // rising from the floor
    {0, 128, 0, 0, 0, -6700, 1000},  {0, 192, 0, -6700, 0, 0, 1000},
    {128, 128, 0, 0, 0, 6700, 1000}, {128, 64, 0, 6700, 0, 0, 1000}, // hanging below it
    {128, 0, 0, 0, 0, -6700, 1000},  {128, 192, 0, -6700, 0, 0, 1000},
};

const PointTurn figure_lean = make_point_turn(0.0f, -6.0f, 0.0f);  // the whole figure, a little turned

// The rings of one segment share its rotation: the last one made is kept for the next ring.
std::int32_t turn_made_for[3] = {0, 0, 0};
bool ring_turn_made = false;
PointTurn ring_turn;

const PointTurn& segment_turn()
{
    if (!ring_turn_made || turn_made_for[0] != ring_angle_x || turn_made_for[1] != ring_angle_y ||
        turn_made_for[2] != ring_angle_z) {
        ring_turn = make_point_turn(float(ring_angle_x), float(ring_angle_y), float(ring_angle_z));
        turn_made_for[0] = ring_angle_x, turn_made_for[1] = ring_angle_y, turn_made_for[2] = ring_angle_z;
        ring_turn_made = true;
    }
    return ring_turn;
}

// Sines and cosines that every frame's rings and spikes are laid out on, made once.
struct RingTable {
    double ring_cos[figure_ring_points], ring_sin[figure_ring_points];   // eighths of a turn
    double spike_radius_sin[spike_rings];                                 // the spikes' taper
    double spike_cos[2][spike_points], spike_sin[2][spike_points];       // rising, hanging
};

RingTable make_ring_table()
{
    RingTable t;
    for (int i = 0; i < figure_ring_points; ++i) {
        const double theta = i * pi / 4;
        t.ring_cos[i] = std::cos(theta);
        t.ring_sin[i] = std::sin(theta);
    }
    for (int j = 0; j < spike_rings; ++j)
        t.spike_radius_sin[j] = std::sin((9 - j) * 0.04 * pi);
    for (int k = 0; k < spike_points; ++k) {
        t.spike_cos[0][k] = std::cos((k + 0.5) * pi / 2);
        t.spike_sin[0][k] = std::sin((k + 0.5) * pi / 2);
        t.spike_cos[1][k] = std::cos((0.5 - k) * pi / 2);
        t.spike_sin[1][k] = std::sin((0.5 - k) * pi / 2);
    }
    return t;
}

const RingTable Rings = make_ring_table();

// One ring of 9 points (the last repeats the first) at height drop below the pivot,
// turned by the segment's rotation about the pivot, scaled into the hall and lifted.
// Reads the ring emitter's state.
void emit_figure_ring(std::int32_t x0, std::int32_t drop, std::int32_t z0, std::int32_t rx, std::int32_t rz)
{
    MeshVertex ring[figure_ring_points];
    for (int i = 0; i < figure_ring_points; ++i)
        ring[i] = {truncate_to_int(rx * Rings.ring_cos[i] + x0), ring_pivot - drop,
                   truncate_to_int(rz * Rings.ring_sin[i] + z0)};
    turn_points(ring, figure_ring_points, segment_turn());
    std::int32_t heights[figure_ring_points];          // the texture's rows come from the scaled height
    for (int i = 0; i < figure_ring_points; ++i) {
        const MeshVertex p = ring[i];
        heights[i] = (p.y + ring_offset_y - ring_pivot) * 14 - 250;
        ring[i] = {(p.x + ring_offset_x) * 15, heights[i], (p.z + ring_offset_z) * 15};
    }
    turn_points(ring, figure_ring_points, figure_lean);
    for (int i = 0; i < figure_ring_points; ++i, ++vertex_count) {
        const MeshVertex q = ring[i];
        FinaleVertices[vertex_count] = {q.x, truncate_to_int(double(q.y) - double(figure_lift)), q.z};
        VertexColours[vertex_count * 3] = figure_shade;
        if (figure_texcoord_flag == 1.0f)
            FinaleTexCoords[vertex_count] = {32 * i, heights[i] / 14, 0};
    }
}

// rows rings of the figure from first_vertex on, with the current figure style.
void add_figure_faces(int rows, int first_vertex)
{
    face_count = build_grid_faces(rows, figure_ring_points, 1, face_mode_textured, figure_style,
                                  face_value_of(FigureTexture), first_vertex, face_count, FinaleFaces, FinaleStyles,
                                  FinaleValues);
}

void build_leg(std::int32_t side_z, double swing)
{
    ring_angle_x = ring_angle_y = 0;
    ring_offset_x = ring_offset_y = 0;
    ring_offset_z = side_z;
    ring_pivot = 138;
    ring_angle_z = truncate_to_int(swing);
    add_figure_faces(15, vertex_count);
    emit_figure_ring(18, 0, 0, 0, 0);                   // the sole
    emit_figure_ring(18, 0, 0, 40, 17);
    emit_figure_ring(13, 8, 0, 35, 17);
    emit_figure_ring(5, 14, 0, 25, 17);
    for (int n = 0; n <= 4; ++n)                        // the shin
        emit_figure_ring(0, 25 + 14 * n, 0, 10 + n / 2, 10 + n / 2);
    for (int n = 4; n <= 9; ++n)                        // the thigh, a step wider from the knee
        emit_figure_ring(0, 81 + 14 * (n - 4), 0, 22 + n / 2, 22 + n / 2);
}

void build_arm(std::int32_t angle_x, std::int32_t side_z, std::int32_t hand_z)
{
    ring_angle_x = angle_x;
    ring_angle_y = truncate_to_int(30 * std::sin(pi * double(limb_time) / 31) + 128);
    ring_angle_z = -105;
    ring_offset_y = -335;
    ring_offset_z = side_z;
    // Negative x radii run the rings the other way round, which turns the faces too.
    add_figure_faces(5, vertex_count);
    for (int n = 0; n <= 4; ++n)
        emit_figure_ring(0, -25 * n, 0, truncate_to_int(1.7 * n - 13), truncate_to_int(13 - 1.7 * n));
    add_figure_faces(5, vertex_count - figure_ring_points);   // the flat hand
    emit_figure_ring(0, -100, hand_z, -6, 14);
    emit_figure_ring(0, -115, hand_z, -6, 14);
    emit_figure_ring(0, -115, 0, -5, 10);
    emit_figure_ring(0, -142, 0, 0, 7);
}

// The figure's 88 rings and 1328 faces for body_time and limb_time. Reads
// figure_shade, figure_style and figure_lift.
void build_figure()
{
    vertex_count = figure_base_vertex;
    face_count = 0;
    const double t1 = body_time, t2 = limb_time;
    const double stride = 16 * std::sin(pi * t1 / 30);
    build_leg(30, stride);
    build_leg(-30, -stride);

    ring_angle_z = 0;
    ring_pivot = 0;
    ring_offset_z = 0;
    add_figure_faces(17, vertex_count);
    emit_figure_ring(0, 138, 0, 0, 0);
    for (int n = 1; n <= 14; ++n)
        emit_figure_ring(truncate_to_int(10 * std::sin(n * pi / 12)), 122 + 16 * n, 0,
                         truncate_to_int(20 * std::sin((n + 2) * pi / 14) + 33),
                         truncate_to_int(30 * std::sin((n + 4) * pi / 17) + 43));
    emit_figure_ring(0, 355, 0, 15, 20);
    emit_figure_ring(0, 361, 0, 12, 12);                // the neck

    ring_angle_y = truncate_to_int(30 * std::sin(pi * t1 / 90));   // the head looks about
    add_figure_faces(11, vertex_count - figure_ring_points);
    for (int n = 0; n <= 9; ++n) {
        const double a = n * pi / 20;
        const std::int32_t r = truncate_to_int(25 * std::sin(a) + 12);
        emit_figure_ring(truncate_to_int(6 * std::sin(a)), truncate_to_int(50 * (1 - std::cos(a)) + 362), 0, r, r);
    }
    add_figure_faces(14, vertex_count - figure_ring_points);
    emit_figure_ring(22, 412, 0, 50, 37);               // the brim
    emit_figure_ring(12, 416, 0, 40, 37);
    for (int n = 0; n <= 9; ++n) {
        const std::int32_t r = truncate_to_int(25 * std::sin((10 + n) * pi / 20) + 12);
        emit_figure_ring(truncate_to_int(6 * std::sin((20 + n) * pi / 10)),
                         truncate_to_int(30 * (1 - std::cos(n * pi / 20)) + 416), 0, r, r);
    }
    emit_figure_ring(10, 448, 0, 0, 0);

    const double wave = 40 * std::cos(0.02 * pi * t2);
    build_arm(truncate_to_int(wave + 70), 27, 4);
    build_arm(truncate_to_int(-70 - wave), -27, -4);
}

// The spikes swayed by limb_time, and with with_hall 1 the hall's five groups too.
void build_spikes_and_hall(std::uint8_t with_hall)
{
    vertex_count = 0;
    const double sway = std::sin(pi * double(limb_time) / 32);
    PointTurn bends[spike_rings];
    for (int j = 0; j < spike_rings; ++j)               // the tips bend most
        bends[j] = make_point_turn(float((j * j / 4) * sway), 0.0f, 0.0f);
    // Every spike's ring j bends alike, so each ring of all eight is turned at once.
    MeshVertex bent[spike_rings][spike_count * spike_points];
    for (int j = 0; j < spike_rings; ++j) {
        const std::int32_t r = truncate_to_int(1300 * Rings.spike_radius_sin[j]);
        for (int s = 0; s < spike_count; ++s)
            for (int k = 0; k < spike_points; ++k) {
                double x, z;
                if (s < 4) {
                    x = 1.7 * r * Rings.spike_cos[0][k];
                    z = r * Rings.spike_sin[0][k];
                } else {
                    x = -1.7 * r * Rings.spike_cos[1][k];
                    z = r * Rings.spike_sin[1][k];
                }
                bent[j][s * spike_points + k] = {truncate_to_int(x), -j * SpikeTable[s].spacing, truncate_to_int(z)};
            }
        turn_points(bent[j], spike_count * spike_points, bends[j]);
    }
    for (int s = 0; s < spike_count; ++s) {
        const SpikeRecord& spike = SpikeTable[s];
        MeshVertex* points = FinaleVertices + vertex_count;
        for (int j = 0; j < spike_rings; ++j)
            for (int k = 0; k < spike_points; ++k)
                points[j * spike_points + k] = bent[j][s * spike_points + k];
        turn_points(points, spike_rings * spike_points, make_point_turn(float(spike.angle_x), float(spike.angle_y),
                                                                         float(spike.angle_z)));
        for (int j = 0; j < spike_rings; ++j)
            for (int k = 0; k < spike_points; ++k, ++vertex_count) {
                MeshVertex& p = FinaleVertices[vertex_count];
                p = {p.x + spike.x, p.y + spike.y, p.z + spike.z};
                FinaleTexCoords[vertex_count] = {64 * k, 30 * j, 0};
            }
    }
    if (with_hall != 1)
        return;
    for (int g = 0; g < hall_groups; ++g) {
        if (g == 2)
            lower_funnel_start = vertex_count;
        if (g == 4)
            upper_funnel_start = vertex_count;
        for (int q = 0; q < hall_rings; ++q)
            for (int k = 0; k < hall_points; ++k, ++vertex_count) {
                const double a = (g == 1 || g == 2) ? -k * pi / 8 : k * pi / 8;
                const double funnel_radius = 4000 - 400 * q;
                double x = 0, y = 0, z = 0;
                TexCoord uv = {45 * q, 0, 0};
                switch (g) {
                case 0: x = 10000 * std::cos(a); y = -7500 + 1500 * q; z = 10000 * std::sin(a); uv.v = 64 * k; break;
                case 1: x = 10000 * std::cos(a); y = 7500 - 1500 * q; z = 10000 * std::sin(a); uv.v = -64 * k; break;
                case 2: x = funnel_radius * std::cos(a); y = 4500 - 900 * q; z = funnel_radius * std::sin(a);
                        uv.v = 16 * k; break;
                case 3: x = -2000 * q * std::cos(a); z = 2000 * q * std::sin(a);
                        uv = {truncate_to_int(x * 0.01), truncate_to_int(z * 0.01), 0}; break;
                default: x = funnel_radius * std::cos(a); y = -4500 + 900 * q; z = funnel_radius * std::sin(a);
                         uv.v = -16 * k; break;
                }
                FinaleVertices[vertex_count] = {truncate_to_int(x), truncate_to_int(y), truncate_to_int(z)};
                FinaleTexCoords[vertex_count] = uv;
            }
    }
}

// Brightens from row 0 down with stripes 16 texels wide; the last 10 rows black.
void build_funnel_texture()
{
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            std::int32_t value = truncate_to_int(253 * std::sin(pi * y / 512) - 50 + 50 * std::sin(pi * x / 8));
            if (value < 0 || y > 245)
                value = 0;
            FunnelTexture[y * 256 + x] = Pixel(value) * 0x01010101u;
        }
}

void aim_finale_camera()
{
    const double a = pi * double(limb_time);
    const double lift = figure_lift;
    const double r = truncate_to_int(2200 * std::cos(0.02 * a) + 7600);
    view_position = {float(r * std::sin(0.01 * a)), float(3400 * std::sin(0.005 * a) + 6000 + lift / 1.3),
                     float(r * std::cos(0.01 * a))};
    view_target = {float(250 * std::cos(a / 133)), float(1000 * std::sin(a / 57) + 2500 + lift),
                   float(190 * std::cos(a / 71))};
    aim_view();
    view_angle_z = float(30 * std::sin(a / 123));
}

// The funnels at U times their height: from 5984 on U grows from 1 to 4 in 54 units
// of anim_time.
void stretch_funnels(int p)
{
    if (p > stretch_after) {
        if (stretch_started == 0) {
            stretch_started = 1;
            stretch_start = anim_time;
        }
        const double u = (double(anim_time) - double(stretch_start)) * (1.0 / 18) + 1;
        funnel_stretch = float(u > 4.0 ? 4.0 : u);
    } else {
        funnel_stretch = 1.0f;
    }
    for (int i = 0; i < funnel_vertex_count; ++i) {
        FinaleVertices[lower_funnel_start + i].y = truncate_to_int(funnel_stretch * double(SavedFunnelHeights[i]));
        FinaleVertices[upper_funnel_start + i].y =
            truncate_to_int(funnel_stretch * double(SavedFunnelHeights[funnel_vertex_count + i]));
    }
}

void lift_figure(int p)
{
    if (p <= lift_after)
        return;
    if (lift_started == 0) {
        lift_started = 1;
        lift_start = anim_time;
    }
    const double l = (double(anim_time) - double(lift_start)) * 200;
    figure_lift = float(l > 15000 ? 15000 : l);
}

void draw_finale()
{
    if (figure_style == 0) {
        draw_object(FinaleFaces, ProjectedVertices, finale_face_count, FinaleTexCoords, nullptr, RotatedNormals,
                    nullptr, FinaleStyles, FinaleValues, nullptr);
        return;
    }
    for (int f = 0; f < world_face_count; ++f) {
        DrawFaces[f] = FinaleFaces[figure_face_count + f];
        DrawStyles[f] = FinaleStyles[figure_face_count + f];
        DrawValues[f] = FinaleValues[figure_face_count + f];
    }
    for (int f = 0; f < figure_face_count; ++f) {
        DrawFaces[world_face_count + f] = FinaleFaces[f];
        DrawStyles[world_face_count + f] = FinaleStyles[f];
        DrawValues[world_face_count + f] = FinaleValues[f];
    }
    draw_object(DrawFaces, ProjectedVertices, finale_face_count, FinaleTexCoords, nullptr, RotatedNormals, nullptr,
                DrawStyles, DrawValues, nullptr);
}

} // namespace

void finale_init()
{
    set_texture_size(256, 256);
    generate_texture(FloorGlowTextureScript.data(), FloorGlowTexture);
    generate_texture(SpikeTextureScript.data(), SpikeTexture);
    generate_texture(HallTextureScript.data(), HallTexture);
    generate_texture(FigureTextureScript.data(), FigureTexture);
    build_funnel_texture();

    build_spikes_and_hall(1);
    body_time = limb_time = 0.0f;
    build_figure();
    figure_texcoord_flag = 0.0f;
    int f = face_count;
    f = build_grid_faces(spike_rings, spike_points, spike_count, face_mode_textured, 0, face_value_of(SpikeTexture), 0,
                         f, FinaleFaces, FinaleStyles, FinaleValues);
    f = build_grid_faces(hall_rings, hall_points, 2, face_mode_textured, 0, face_value_of(HallTexture),
                         hall_first_vertex, f, FinaleFaces, FinaleStyles, FinaleValues);
    f = build_grid_faces(hall_rings, hall_points, 1, face_mode_textured | face_double_sided, 2,
                         face_value_of(FunnelTexture), lower_funnel_start, f, FinaleFaces, FinaleStyles, FinaleValues);
    // The floor's two inner rings are the black disc; the rest glows additively.
    f = build_grid_faces(2, hall_points, 1, face_mode_textured, 0, face_value_of(CentreDiscTexture),
                         lower_funnel_start + funnel_vertex_count, f, FinaleFaces, FinaleStyles, FinaleValues);
    f = build_grid_faces(5, hall_points, 1, face_mode_textured, 2, face_value_of(FloorGlowTexture),
                         lower_funnel_start + funnel_vertex_count + hall_points, f, FinaleFaces, FinaleStyles,
                         FinaleValues);
    f = build_grid_faces(hall_rings, hall_points, 1, face_mode_textured | face_double_sided, 2,
                         face_value_of(FunnelTexture), upper_funnel_start, f, FinaleFaces, FinaleStyles, FinaleValues);
    face_count = f;
    if (vertex_count != finale_vertex_count || face_count != finale_face_count)
        fatal("finale_init: %d vertices and %d faces, not %d and %d", vertex_count, face_count, finale_vertex_count,
              finale_face_count);
    for (int i = 0; i < funnel_vertex_count; ++i) {
        SavedFunnelHeights[i] = FinaleVertices[lower_funnel_start + i].y;
        SavedFunnelHeights[funnel_vertex_count + i] = FinaleVertices[upper_funnel_start + i].y;
    }
}

void finale_run()
{
    fade_ramp_state = -1;
    fade_base_r = fade_base_g = fade_base_b = 0;
    fade_colour = 0;
    stretch_started = lift_started = 0;
    start_scene_timer();
    if (quit_requested == 1)
        return;
    while (true) {
        clear_frame(0);
        update_scene_time();
        anim_time = presentation_suppressed == 1 ? float(32 - glimpse_counter) : float(double(SceneTime) * 0.6 + 32);
        const int p = music_position();

        int shade = 5 * (p - figure_fade_from);
        if (shade < 0)
            shade = 0;
        if (shade > 255) {
            shade = 255;
            figure_style = 0;            // opaque from now on
        }
        figure_shade = std::uint8_t(255 - shade);

        // From order 24 the figure stands straight and the arms, spikes and camera stop.
        if (p < freeze_from)
            body_time = limb_time = anim_time;
        else
            body_time = 0.0f;
        aim_finale_camera();

        const int saved_vertices = vertex_count, saved_faces = face_count;
        build_spikes_and_hall(0);
        build_figure();
        vertex_count = saved_vertices;
        face_count = saved_faces;

        stretch_funnels(p);
        lift_figure(p);
        if (p > whiten_after)
            update_fade_ramp(8, 8, 8);

        transform_vertices(FinaleVertices, ProjectedVertices, finale_vertex_count, 1, 8, 0, 0, 0);
        draw_finale();
        present_frame(1, 1);
        if (presentation_suppressed == 1 || p < wrapped_below || p > finale_end || quit_requested == 1)
            return;
    }
}

} // namespace mirelo
