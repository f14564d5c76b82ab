// Scene 3: the camera flies down a stone tunnel that fades into darkness, sways,
// turns round and flies back, while the credits, one small cube per lit pixel of
// the 8 x 8 font, slide in from the right, wobble in front of it and slide out.
#include "scenes/credits_tunnel.h"

#include <cmath>
#include <cstring>
#include <numbers>

#include "common/run_state.h"
#include "data/credits_tunnel_data.h"
#include "data/font8x8.h"
#include "display/display.h"
#include "engine3d/engine3d.h"
#include "scenes/credits_tunnel_local.h"
#include "scenes/scenes.h"
#include "texture/texture.h"

namespace mirelo {

Pixel TunnelWallOddTexture[65536];
Pixel TunnelFloorTexture[65536];
Pixel TunnelWallEvenTexture[65536];
Pixel CreditsCubeTexture[65536];

CameraKey CameraKeys[camera_key_count];
MeshVertex CreditsBaseVertices[credits_max_vertices];
int credits_vertex_count = 0, credits_face_count = 0;
int credits_word_index = 0, credits_text_offset = 0;
int credits_stage = 0;

namespace {

using std::numbers::pi;

MeshVertex CreditsWorldVertices[credits_max_vertices];   // what transform_vertices reads each frame
TexCoord CreditsTexCoords[credits_max_vertices];
MeshFace CreditsFaces[credits_max_faces];
FaceStyle CreditsStyles[credits_max_faces];
FaceValue CreditsValues[credits_max_faces];

// The music positions after which each word comes, and how long (in slide units of
// 760 per animation unit) it holds still once it has slid in.
struct StageChange { int position; float word_hold; };
constexpr StageChange StageChanges[6] = {
    {895, 139400.0f},   // order 4 row 0: "CODE->"
    {1119, 202400.0f},  // order 4 row 96: "TOVIK"
    {1375, 202400.0f},  // order 5 row 96: "QUILLOPEX"
    {1858, 83000.0f},   // order 7 row 67: "MUSIC->"
    {2047, 95000.0f},   // order 8 row 0: "BRENDLIX"
    {2111, 150000.0f},  // order 8 row 64: "TAVOROSK"
};
constexpr int fade_position = 2143, end_position = credits_tunnel_cue.end;
constexpr int turned_round_stage = 4;        // the camera looks back down the tunnel from here on

float word_start = 0.0f;
float word_hold = 0.0f;

// A word's wobble turns each point by angles of its x alone, and the corners on one
// side of one pixel column of a glyph all share x: each vertex of the word names its
// column, [2 * (8 * character + pixel column) + side], whose turn is made once a frame.
constexpr int max_word_length = 9;
constexpr int max_wobble_columns = 2 * 8 * max_word_length;
std::int32_t WobbleColumnX[max_wobble_columns];
std::uint8_t WobbleColumnUsed[max_wobble_columns];
std::uint8_t WobbleColumnOf[credits_max_vertices - tunnel_vertex_count];   // [vertex - tunnel_vertex_count]
const PointTurn turned_round = make_point_turn(0.0f, 128.0f, 0.0f);

int camera_keys_built = 0;

void add_camera_key(double pos_x, double pos_y, double z_offset, double target_x, double target_y,
                    double target_z)
{
    if (camera_keys_built == camera_key_count)
        fatal("credits_tunnel_init: more than %d camera keys", camera_key_count);
    CameraKeys[camera_keys_built++] = {float(pos_x), float(pos_y), float(z_offset),
                                       float(target_x), float(target_y), float(target_z)};
}

// Five runs; u is a float advanced by repeated addition, each key stored before the
// step and the loop test made on the advanced value, so the counts (551, 1686, 108,
// 400, 2501) follow from the float rounding.
void build_camera_keys()
{
    camera_keys_built = 0;
    float u = 0.0f;
    do {    // fly in
        add_camera_key(2100 * std::sin(pi * u / 11000), -130, u, 1730 * std::sin(pi * u / 11000), -130, 1500);
        u += 80.0f;
    } while (u <= 44000.0f);
    u = 0.0f;
    do {    // sway at the far end
        add_camera_key(2200 * std::sin(pi * u / 187.5), -130 - 1250 * std::sin(pi * u / 150), 44000,
                       1730 * std::sin(pi * u / 187.5), -130 - 1100 * std::sin(pi * u / 150), 1500);
        u += 0.89f;
    } while (u < 1500.0f);
    u = 0.0f;
    do {    // turn round
        add_camera_key(0, -530 - 1250 * std::sin(pi * u / 120), 44000, -1500 * std::sin(pi * u / 300),
                       -530 - 1100 * std::sin(pi * u / 120), 1500 * std::cos(pi * u / 300));
        u += 2.8f;
    } while (u < 300.0f);
    u = 44000.0f;
    do {    // fly back
        add_camera_key(1800 * std::sin(pi * u / 22000), -130, u, 1730 * std::sin(pi * u / 22000), -130, -1500);
        u -= 80.0f;
    } while (u > 12000.0f);
    u = 0.0f;
    do {    // sway again
        add_camera_key(2200 * std::sin(pi * u / 187.5), -130 - 1250 * std::sin(pi * u / 150), 12000,
                       1730 * std::sin(pi * u / 187.5), -130 - 1100 * std::sin(pi * u / 150), -1500);
        u += 1.2f;
    } while (u < 3000.0f);
    if (camera_keys_built != camera_key_count)
        fatal("credits_tunnel_init: %d camera keys, expected %d", camera_keys_built, camera_key_count);
}

// Two blocks of 33 rings of 13 points; block 0 is block 1 turned half a turn about y.
// Points 1 .. 5 of each ring lie on the flat floor.
void build_tunnel_vertices()
{
    // The float nearest 64/3: with it the points' u are 0, 21, 42, 64, ..., 234, 256,
    // so the texture closes exactly round the ring.
    constexpr float texels_per_point = 21.333334f;
    for (int m = 0; m < 2; ++m) {
        const int s = m == 0 ? -2000 : 2000;
        for (int n = 0; n <= 32; ++n)
            for (int k = 0; k <= 12; ++k) {
                const int index = 429 * m + 13 * n + k;
                const double theta = k * pi / 6;
                float a = float(0.0005 * s * 7650 * std::cos(theta));
                float b = float(5850 * std::sin(theta));
                if (k >= 1 && k <= 5) {
                    a = float(a * 1.2);
                    b = 4120.0f;
                }
                const int x = truncate_to_int(a), y = truncate_to_int(b), z = s * n;
                CreditsBaseVertices[index] = {x / 5, y / 5, z / 5};
                CreditsWorldVertices[index] = CreditsBaseVertices[index];
                CreditsTexCoords[index] = {truncate_to_int(k * double(texels_per_point)), 32 * n, 0};
            }
    }
}

void build_tunnel_faces()
{
    for (int m = 0; m < 2; ++m)
        for (int s = 0; s < 32; ++s)
            for (int k = 0; k < 12; ++k) {
                auto v = [m](int ring, int point) { return 429 * m + 13 * ring + point; };
                const int f = 768 * m + 24 * s + 2 * k;
                CreditsFaces[f] = {v(s, k), v(s + 1, k), v(s + 1, k + 1)};
                CreditsFaces[f + 1] = {v(s + 1, k + 1), v(s, k + 1), v(s, k)};
                const Pixel* texture = k >= 1 && k <= 4 ? TunnelFloorTexture
                                       : s % 2 == 1     ? TunnelWallOddTexture
                                                        : TunnelWallEvenTexture;
                for (int g = f; g <= f + 1; ++g) {
                    CreditsStyles[g] = {face_mode_tinted, 0};
                    CreditsValues[g] = face_value_of(texture);
                }
            }
}

// build_credits_word runs inside a frame, where nothing may fail: every word must fit.
void check_words_fit()
{
    int offset = 0;
    for (int w = 0; CreditsWordLengths[w] != 0; ++w) {
        if (CreditsWordLengths[w] > max_word_length)
            fatal("credits_tunnel_init: word %d has %d characters, more than %d", w, CreditsWordLengths[w],
                  max_word_length);
        int cubes = 0;
        for (int c = 0; c < CreditsWordLengths[w]; ++c)
            for (int r = 0; r < 8; ++r)
                cubes += __builtin_popcount(font_glyph(CreditsText[offset + c])[r]);
        if (tunnel_face_count + 12 * cubes > credits_max_faces ||
            tunnel_vertex_count + 8 * cubes > credits_max_vertices)
            fatal("credits_tunnel_init: word %d needs %d cubes, more than the mesh holds", w, cubes);
        offset += CreditsWordLengths[w];
    }
}

// Tunnel z follows the camera's flight; its light fades from 3078 units to black at 5186.
void move_tunnel(float z_offset)
{
    const double flight = double(0.2f) * z_offset;
    for (int i = 0; i < tunnel_vertex_count; ++i) {
        const int z = truncate_to_int(CreditsBaseVertices[i].z + flight);
        CreditsWorldVertices[i].z = z;
        const int w = truncate_to_int(z * 4.7);
        int c = (w < 0 ? -w : w) / 39 - 370;
        c = c < 0 ? 0 : c > 255 ? 255 : c;
        std::uint8_t* colour = &VertexColours[3 * i];
        colour[0] = colour[1] = colour[2] = std::uint8_t(255 - c);
    }
}

// Each cube turns about the word's centre by angles that travel along the word.
void wobble_word(double a)
{
    PointTurn turns[max_wobble_columns];
    for (int k = 0; k < max_wobble_columns; ++k) {
        if (!WobbleColumnUsed[k])
            continue;
        const std::int32_t x = WobbleColumnX[k];
        const double angle_x = 28 * std::sin(pi * (x / 97 + a) / 104);
        const double angle_y = 9 * std::sin(pi * (x / 110 + a) * 0.008);
        const double angle_z = 10 * std::sin(pi * (x / 133 + a) / 141);
        turns[k] = make_point_turn(float(angle_x), float(angle_y), float(angle_z));
    }
    for (int i = tunnel_vertex_count; i < credits_vertex_count; ++i) {
        const MeshVertex& p = CreditsBaseVertices[i];
        MeshVertex q = turn_point(p.x, p.y, p.z, turns[WobbleColumnOf[i - tunnel_vertex_count]]);
        q.z -= 4000;
        if (credits_stage >= turned_round_stage)
            q = turn_point(q.x, q.y, q.z, turned_round);
        CreditsWorldVertices[i] = q;
    }
}

// In from about 417 pixels right of its place, a hold of word_hold slide units, then
// out to the left; gone for good once 550 pixels out.
void slide_word()
{
    float d = float((double(anim_time) - word_start) * 760.0);
    if (d > 25000.0f && d < word_hold)
        d = 25000.0f;
    else if (d >= word_hold)
        d = float(double(d) - word_hold + 25000.0);
    d = float((double(d) - 25000.0) * double(0.016666668f));
    if (d > 550.0f)
        credits_face_count = tunnel_face_count;
    for (int i = tunnel_vertex_count; i < credits_vertex_count; ++i)
        ProjectedVertices[i].x = truncate_to_int(ProjectedVertices[i].x - double(d));
}

void draw_faces(int first, int count)
{
    first_face = first;
    draw_object(CreditsFaces, ProjectedVertices, count, CreditsTexCoords, nullptr, RotatedNormals, nullptr,
                CreditsStyles, CreditsValues, nullptr);
}

} // namespace

void build_credits_word()
{
    credits_face_count = tunnel_face_count;
    credits_vertex_count = tunnel_vertex_count;
    const int length = CreditsWordLengths[credits_word_index];
    if (length == 0)
        return;
    ++credits_word_index;
    std::memset(WobbleColumnUsed, 0, sizeof WobbleColumnUsed);
    // The half-character shift puts the word's middle a quarter character left of x = 0,
    // as the credits always stood.
    const double first_column = (length - 0.5) * 0.5;
    for (int c = 0; c < length; ++c) {
        const std::uint8_t* glyph = font_glyph(CreditsText[credits_text_offset + c]);
        for (int r = 0; r < 8; ++r)
            for (int q = 0; q < 8; ++q) {
                if (!(glyph[r] & (0x80 >> q)))
                    continue;
                const int v = credits_vertex_count;
                for (const auto& face : CubeFaces) {
                    CreditsFaces[credits_face_count] = {v + face[0], v + face[1], v + face[2]};
                    CreditsStyles[credits_face_count] = {face_mode_textured, 0};
                    CreditsValues[credits_face_count] = face_value_of(CreditsCubeTexture);
                    ++credits_face_count;
                }
                for (const auto& corner : CubeCorners) {
                    const int x = truncate_to_int(5 * corner[0] + (q - 3.5) * 140 + (c - first_column) * 1300);
                    const int y = truncate_to_int(6 * corner[1] + (r - 3.5) * 180);
                    const int z = 12 * corner[2];
                    const int column = 2 * (8 * c + q) + (corner[0] > 0);
                    WobbleColumnX[column] = x;
                    WobbleColumnUsed[column] = 1;
                    WobbleColumnOf[credits_vertex_count - tunnel_vertex_count] = std::uint8_t(column);
                    CreditsBaseVertices[credits_vertex_count] = {x, y, z};
                    CreditsTexCoords[credits_vertex_count] = {x / 10, y / 10, 0};
                    ++credits_vertex_count;
                }
            }
    }
    credits_text_offset += length;
}

void credits_tunnel_init()
{
    set_texture_size(256, 256);
    generate_texture(TunnelWallOddScript.data(), TunnelWallOddTexture);
    generate_texture(TunnelFloorScript.data(), TunnelFloorTexture);
    generate_texture(TunnelWallEvenScript.data(), TunnelWallEvenTexture);
    generate_texture(CreditsCubeScript, CreditsCubeTexture);
    build_tunnel_vertices();
    build_tunnel_faces();
    credits_vertex_count = tunnel_vertex_count;
    credits_face_count = tunnel_face_count;
    build_camera_keys();
    check_words_fit();
}

// Reads music_position, SceneTime and quit_requested; leaves first_face at 1536, which
// the timeline resets before the next scene.
void credits_tunnel_run()
{
    fade_ramp_state = -1;
    fade_base_r = fade_base_g = fade_base_b = 0;
    fade_colour = 0;
    start_scene_timer();
    credits_stage = 0;
    if (quit_requested == 1)
        return;
    for (;;) {
        clear_frame(0);
        update_scene_time();
        anim_time = float(SceneTime * 1.047058);
        // A scene that outlasts the table (about 65 s) holds the last key.
        int key_index = truncate_to_int(SceneTime * 1.78);
        key_index = key_index < 0 ? 0 : key_index >= camera_key_count ? camera_key_count - 1 : key_index;
        const CameraKey& key = CameraKeys[key_index];

        const double scale = 0.2f;
        view_position = {float(scale * key.pos_x), float(scale * key.pos_y), 0.0f};
        view_target = {float(scale * key.target_x), float(scale * key.target_y), float(scale * key.target_z)};
        aim_view();
        view_angle_z = float(15 * std::sin(pi * anim_time * (1.0 / 70)));

        const int p = music_position();
        while (credits_stage < 6 && p > StageChanges[credits_stage].position) {
            word_hold = StageChanges[credits_stage].word_hold;
            ++credits_stage;
            word_start = anim_time;
            build_credits_word();
        }

        move_tunnel(key.z_offset);
        wobble_word(anim_time);
        transform_vertices(CreditsWorldVertices, ProjectedVertices, credits_vertex_count, 1, 7, 0, 0, 0);
        draw_faces(0, tunnel_face_count);
        clear_zbuffer();            // the word is always drawn over the tunnel
        slide_word();
        draw_faces(tunnel_face_count, credits_face_count - tunnel_face_count);

        if (p > fade_position)
            update_fade_ramp(16, 16, 16);
        if (p > end_position)
            return;
        present_frame(1, 2);
        if (quit_requested == 1)
            return;
    }
}

} // namespace mirelo
