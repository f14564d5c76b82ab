// Scene 5: a chain of twelve links twisting in front of a textured backdrop, its
// links lit by a glow mapped through their normals, the whole picture repeated far
// behind as a sideways-drifting echo. Cross-fades in from the spike star and
// dissolves to black.
#include "scenes/chain.h"

#include <cmath>
#include <cstring>
#include <numbers>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "common/run_state.h"
#include "display/display.h"
#include "engine3d/engine3d.h"
#include "scenes/chain.h"
#include "scenes/scenes.h"
#include "texture/texture.h"

namespace mirelo {

namespace {

using std::numbers::pi;

constexpr int backdrop_vertex_count = 121, chain_vertex_count = 1549;
constexpr int backdrop_face_count = 200, chain_face_count = 2504;
constexpr int link_count = 12, link_rings = 7, link_points = 17;
constexpr int link_vertex_count = link_rings * link_points;   // 119 per link
constexpr int link_vertices_total = link_count * link_vertex_count;
static_assert(backdrop_vertex_count + link_vertices_total == chain_vertex_count);

constexpr std::int32_t echo_z = -5000;
constexpr int crossfade_end = music_position_of(12, 0);       // order 11's last 32 rows fade in
constexpr int dissolve_from = music_position_of(13, 80);
constexpr int chain_end = chain_cue.end;

struct LinkPlacement {
    float angle_y;                                   // every other link a quarter turn about the axis
    std::int32_t offset;                             // the link's centre along the chain
};

LinkPlacement LinkTable[link_count];

MeshVertex ChainRestVertices[chain_vertex_count];   // the links unswayed; [0, 121) unused
MeshVertex ChainVertices[chain_vertex_count];       // [0, 121) the fixed backdrop, then the swayed links
MeshVertex EchoVertices[chain_vertex_count];        // the projected picture pushed sideways, all at depth -5000
TexCoord ChainTexCoords[chain_vertex_count];        // fixed on the backdrop, the links' view normals each frame
MeshFace ChainFaces[chain_face_count];
FaceStyle ChainStyles[chain_face_count];
FaceValue ChainValues[chain_face_count];
// All (0, 0): single-sided and opaque. The backdrop faces away from its camera (the
// picture draws it double-sided), so only the links, and on the first frame whatever
// the previous scene left in ProjectedVertices [0, 121), have an echo.
FaceStyle EchoStyles[chain_face_count];

std::uint8_t chain_dissolve_started = 0;

void build_backdrop()
{
    const float texel_per_unit = 0.2f;
    for (int a = 0; a < 11; ++a)
        for (int b = 0; b < 11; ++b) {
            const MeshVertex v = {-7280 + 1040 * a, -5880 + 840 * b, -850};
            ChainVertices[11 * a + b] = v;
            ChainTexCoords[11 * a + b] = {truncate_to_int(texel_per_unit * double(v.x)),
                                          truncate_to_int(texel_per_unit * double(v.y)), 0};
        }
}

// Each link is a torus (major radius 90, tube 25) whose far half is pulled 80 units
// out, 310 long from offset - 155 to offset + 155, lying along y.
void build_links()
{
    int n = backdrop_vertex_count;
    for (int i = 0; i < link_count; ++i) {
        LinkTable[i] = {(i & 1) ? 64.0f : 0.0f, -1045 + 190 * i};
        for (int r = 0; r < link_rings; ++r) {
            const double theta = (r + 0.5) * pi * 0.3333333333333333;
            const double radius = truncate_to_int(90 + 25 * std::cos(theta));
            for (int k = 0; k < link_points; ++k, ++n) {
                const double phi = k * pi * 0.125;
                double along = radius * std::cos(phi) + LinkTable[i].offset + 40;
                if (k > 3 && k < 12)
                    along -= 80;
                const float x = float(along), y = float(-radius * std::sin(phi)), z = float(25 * std::sin(theta));
                rotate_point(truncate_to_int(y), truncate_to_int(x), truncate_to_int(z), 0.0f, LinkTable[i].angle_y,
                             0.0f);
                ChainRestVertices[n] = rotated_point;
            }
        }
    }
}

// The sway turns each link about the world origin, so the links far from the middle
// swing sideways as they twist; the 3 i phase sends the twist along the chain.
void sway_links(float a)
{
    int n = backdrop_vertex_count;
    for (int i = 0; i < link_count; ++i) {
        const double t = pi * (3 * i + double(a));
        const PointTurn turn = make_point_turn(float(13 * std::sin(t * 0.010416666666666666)),
                                    float(160 * std::sin(t * 0.012048192771084338)),
                                    float(13 * std::sin(t * 0.013888888888888888)));
        turn_points(ChainRestVertices + n, ChainVertices + n, link_vertex_count, turn);
        n += link_vertex_count;
    }
}

void aim_chain_camera(float a)
{
    const double pa = pi * double(a);
    const double s = 130 * std::sin(pa * 0.014925373134328358) + 430;
    view_position = {float(s * std::sin(pa * 0.0078125)), float(400 * std::sin(pa * 0.008403361344537815)),
                     float(s * std::cos(pa * 0.006329113924050633))};
    view_target = {float(50 * std::cos(pa * 0.010309278350515464)), view_position.y,
                   float(30 * std::cos(pa * 0.010309278350515464))};
    aim_view();
    view_angle_z = float(40 * std::sin(pa * 0.0071428571428571435));
}

// The links' texture coordinates are their view-space normals, centred on the glow.
void map_link_normals()
{
    clear_vertex_normals(chain_vertex_count);
    compute_vertex_normals(ChainFaces, chain_face_count - backdrop_face_count, ChainVertices, backdrop_face_count);
    normal_offset_x = normal_offset_y = 128;
    transform_vertices(VertexNormals, ChainTexCoords, link_vertices_total, 1, 1, 1, 3 * backdrop_vertex_count,
                       3 * backdrop_vertex_count);
    normal_offset_x = normal_offset_y = 0;
}

// Pushes every projected vertex sideways in proportion to its distance and pins it at
// depth echo_z, where it shows only through gaps in the nearer picture. Reads
// ProjectedVertices [0, 121) before the backdrop is projected this frame, so the
// backdrop's echo lags one frame (and on the first frame echoes the previous scene's).
void project_echo(float a)
{
    const double fx = 60 * std::sin(pi * double(a) * 0.01);
    const double fy = 10 * std::sin(pi * double(a) * 0.012987012987012988);
    const float k = 0.00025f;
    for (int i = 0; i < chain_vertex_count; ++i) {
        const MeshVertex& p = ProjectedVertices[i];
        const double d = (double(p.z) + 10000) * k;
        EchoVertices[i] = {truncate_to_int((p.x - 160) - d * fx) + 160, truncate_to_int((p.y - 100) - d * fy) + 100,
                           echo_z};
    }
}

// The echo is drawn flat at depth echo_z, so it can win only pixels whose stored
// depth is at or behind that; when the picture leaves none (the backdrop fills the
// frame throughout the scene) drawing it would change nothing.
bool picture_has_gaps()
{
    constexpr std::int32_t echo_depth = std::int32_t(std::uint32_t(echo_z) << 16);
    static_assert(frame_width % 4 == 0, "rows are read four depths at a time");
    for (int y = 0; y < frame_height; ++y) {
        const std::int32_t* depths = render_depth_rows[y];
#if defined(__SSE2__)
        // A whole row before one test: the answer is nearly always "none".
        const __m128i echo = _mm_set1_epi32(echo_depth);
        __m128i nearer = _mm_set1_epi32(-1);
        for (int x = 0; x < frame_width; x += 4)
            nearer = _mm_and_si128(nearer, _mm_cmpgt_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(depths + x)), echo));
        if (_mm_movemask_epi8(nearer) != 0xFFFF)
            return true;
#else
        for (int x = 0; x < frame_width; ++x)
            if (depths[x] <= echo_depth)
                return true;
#endif
    }
    return false;
}

void project_backdrop(float a)
{
    const double pa = pi * double(a);
    view_angle_x = float(13 * std::sin(pa * 0.022727272727272728));
    view_angle_y = float(10 * std::sin(pa * 0.01639344262295082));
    view_angle_z = float(18 * std::sin(pa * 0.013333333333333334));
    view_position = {0.0f, 0.0f, 0.0f};
    transform_vertices(ChainVertices, ProjectedVertices, backdrop_vertex_count, 1, 7, 0, 0, 0);
}

} // namespace

void chain_init()
{
    set_texture_size(256, 256);
    generate_texture(BackdropTextureScript.data(), BackdropTexture);
    build_backdrop();
    build_links();
    int f = build_grid_faces(11, 11, 1, face_mode_textured | face_double_sided, 0, face_value_of(BackdropTexture), 0,
                             0, ChainFaces, ChainStyles, ChainValues);
    f = build_grid_faces(link_rings, link_points, link_count, face_mode_textured, 0, face_value_of(LinkGlowTexture),
                         backdrop_vertex_count, f, ChainFaces, ChainStyles, ChainValues);
    if (f != chain_face_count)
        fatal("chain_init: %d faces, not %d", f, chain_face_count);
    render_glow_texture(350, LinkGlowTexture, 0);
}

void chain_run()
{
    // The spike star's last picture, to fade in from.
    std::memcpy(CrossfadePicture, WorkFrame, sizeof CrossfadePicture);
    chain_dissolve_started = 0;
    start_scene_timer();
    if (quit_requested == 1)
        return;
    while (true) {
        update_scene_time();
        anim_time = float(double(SceneTime) * 0.4);
        const float a = anim_time;
        sway_links(a);
        const int p = music_position();
        clear_frame(0);
        aim_chain_camera(a);
        map_link_normals();
        transform_vertices(ChainVertices, ProjectedVertices, link_vertices_total, 1, 7, 0, 3 * backdrop_vertex_count,
                           3 * backdrop_vertex_count);
        project_echo(a);
        project_backdrop(a);
        draw_object(ChainFaces, ProjectedVertices, chain_face_count, ChainTexCoords, nullptr, RotatedNormals, nullptr,
                    ChainStyles, ChainValues, nullptr);
        if (picture_has_gaps())
            draw_object(ChainFaces, EchoVertices, chain_face_count, ChainTexCoords, nullptr, RotatedNormals, nullptr,
                        EchoStyles, ChainValues, nullptr);
        if (p < crossfade_end) {
            crossfade_amount = 8 * p - 23296;    // 0 at order 11 row 96, 248 at row 127
            crossfade_picture();
        }
        if (p >= dissolve_from) {
            if (chain_dissolve_started == 0) {
                chain_dissolve_started = 1;
                start_dissolve();
            }
            dissolve_step(4.0f, BlackFrame, DissolveMap);
        }
        present_frame(1, 0);
        if (p > chain_end)
            return;
        if (quit_requested == 1)
            return;
    }
}

} // namespace mirelo
