// Object drawing: the per-face tests and dispatch, depth-scaled additive sprites, the
// glow texture maker and the shared textured sphere.
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "common/run_state.h"
#include "display/display.h"
#include "engine3d/engine3d_local.h"
#include "texture/texture.h"

namespace mirelo {

namespace {

constexpr std::int32_t far_limit = -95000;

void set_corner(TriangleVertex& corner, const MeshVertex& p) { corner.x = p.x; corner.y = p.y; corner.z = p.z; }

} // namespace

void draw_object(const MeshFace* faces, const MeshVertex* projected, int face_count, const TexCoord* texcoords,
                 const Pixel* object_texture, const MeshVertex* rotated_normals, const Pixel* env_texture,
                 const FaceStyle* styles, const FaceValue* values, const Pixel* sprite_texture)
{
    // Reads first_face, scene_parameter (the scene's near limit) and VertexColours.
    const std::int32_t near_limit = scene_parameter;
    TriangleVertex& A = TriangleSetup[0];
    TriangleVertex& B = TriangleSetup[1];
    TriangleVertex& C = TriangleSetup[2];
    for (int f = first_face; f < first_face + face_count; ++f) {
        const MeshFace& face = faces[f];
        const std::int32_t mode = styles[f].mode & 15;
        const bool double_sided = (styles[f].mode & face_double_sided) != 0;
        const MeshVertex &pa = projected[face.a], &pb = projected[face.b], &pc = projected[face.c];

        // Sprites skip every other test; one at or behind z = 0 falls through and draws nothing.
        if (mode == face_mode_sprite && pa.z < 0) {
            std::uint32_t size = std::uint32_t(values[f]) * 8000u / std::uint32_t(8000 - 49 * pa.z);
            draw_sprite(pa.x, pa.y, std::int16_t(size), pa.z, styles[f].style_param, sprite_texture);
            continue;
        }
        if (!(pa.z < near_limit && pb.z < near_limit && pc.z < near_limit))
            continue;
        if (!(pa.z > far_limit && pb.z > far_limit && pc.z > far_limit))
            continue;
        // Screen y grows downward: clockwise faces (and degenerate ones) face the viewer.
        // Tested on the projected points, so a face turned away costs no copying.
        if (!double_sided && (pc.x - pa.x) * (pb.y - pa.y) - (pb.x - pa.x) * (pc.y - pa.y) > 0)
            continue;
        set_corner(A, pa);
        set_corner(B, pb);
        set_corner(C, pc);
        if (texcoords) {
            A.u = texcoords[face.a].u; A.v = texcoords[face.a].v;
            B.u = texcoords[face.b].u; B.v = texcoords[face.b].v;
            C.u = texcoords[face.c].u; C.v = texcoords[face.c].v;
        }
        const Pixel* texture = reinterpret_cast<const Pixel*>(values[f]);
        switch (mode) {
        case face_mode_textured: {
            const std::uint32_t param = styles[f].style_param;
            if (param == 1) {
                A.shade = VertexColours[face.a * 3];
                B.shade = VertexColours[face.b * 3];
                C.shade = VertexColours[face.c * 3];
                draw_textured_triangle(texture, (A.shade | B.shade | C.shade) == 0 ? 0 : 1);
            } else if (param == style_object_texture) {
                draw_textured_triangle(object_texture, 0);
            } else {
                draw_textured_triangle(texture, param);
            }
            break;
        }
        case face_mode_envmapped:
            // Normals of length 160 keep these within 48..208 of the environment texture.
            A.eu = rotated_normals[face.a].x / 2 + 128; A.ev = rotated_normals[face.a].y / 2 + 128;
            B.eu = rotated_normals[face.b].x / 2 + 128; B.ev = rotated_normals[face.b].y / 2 + 128;
            C.eu = rotated_normals[face.c].x / 2 + 128; C.ev = rotated_normals[face.c].y / 2 + 128;
            draw_envmapped_triangle(texture, env_texture);
            break;
        case face_mode_tinted: {
            TriangleVertex* corners[3] = {&A, &B, &C};
            const std::int32_t indices[3] = {face.a, face.b, face.c};
            for (int k = 0; k < 3; ++k) {
                corners[k]->c0 = VertexColours[indices[k] * 3];
                corners[k]->c1 = VertexColours[indices[k] * 3 + 1];
                corners[k]->c2 = VertexColours[indices[k] * 3 + 2];
            }
            draw_tinted_triangle(texture);
            break;
        }
        case face_mode_flat:
            A.shade = VertexColours[face.a * 3];
            B.shade = VertexColours[face.b * 3];
            C.shade = VertexColours[face.c * 3];
            draw_flat_triangle(Pixel(values[f]), styles[f].style_param);
            break;
        default:
            break;
        }
    }
}

namespace {

// The part of a sprite that lands on the frame, with its 16-bit 8.8 texture counters
// at the first drawn pixel.
struct SpriteBlit {
    int x0, y0, width, height;
    std::uint16_t step, u_start, v_start;
    std::int32_t depth;              // 16.16, compared with the stored depth
};

// false when nothing of the sprite lands on the frame.
bool clip_sprite(std::int32_t centre_x, std::int32_t centre_y, std::int16_t size, std::int32_t depth, SpriteBlit& b)
{
    if (size < 1)
        return false;
    // The blit's texture counters are 16-bit 8.8 values: size 1 steps by 0, size 256 by one texel.
    b.step = std::uint16_t(65536 / size);
    const int half = size / 2;
    b.x0 = centre_x - half;
    b.y0 = centre_y - half;
    b.width = b.height = size;
    if (b.x0 + b.width > frame_width - 1)
        b.width = frame_width - b.x0;
    if (b.y0 + b.height > frame_height - 1)
        b.height = frame_height - b.y0;
    b.u_start = b.v_start = 0;
    if (b.x0 < 0) {
        b.width += b.x0;
        b.u_start = std::uint16_t(b.step * -b.x0);
        b.x0 = 0;
    }
    if (b.y0 < 0) {
        b.height += b.y0;
        b.v_start = std::uint16_t(b.step * -b.y0);
        b.y0 = 0;
    }
    if (b.width <= 0 || b.height <= 0)
        return false;
#if MIRELO_RANGECHECK
    if (b.x0 + b.width > frame_width || b.y0 + b.height > frame_height)
        fatal("draw_sprite: %dx%d at (%d, %d) outside the target", b.width, b.height, b.x0, b.y0);
#endif
    b.depth = std::int32_t(std::uint32_t(depth) << 16);
    return true;
}

// Reads render_rows and render_depth_rows.
void blit_sprite_reference(const SpriteBlit& b, Pixel subtract, const Pixel* texture)
{
    std::uint16_t v = b.v_start;
    for (int r = 0; r < b.height; ++r, v = std::uint16_t(v + b.step)) {
        const Pixel* texels = texture + (v >> 8) * 256;
        Pixel* pixels = render_rows[b.y0 + r] + b.x0;
        const std::int32_t* depths = render_depth_rows[b.y0 + r] + b.x0;
        std::uint16_t u = b.u_start;
        for (int c = 0; c < b.width; ++c, u = std::uint16_t(u + b.step))
            if (b.depth >= depths[c])
                pixels[c] = add_bytes_saturating(pixels[c], subtract_bytes_saturating(texels[u >> 8], subtract));
    }
}

// The same bytes as blit_sprite_reference, four pixels at a time where SSE2 is there.
// A pixel that fails the depth test gets zero added, so no select is needed.
void blit_sprite(const SpriteBlit& b, Pixel subtract, const Pixel* texture)
{
    std::uint8_t columns[frame_width];   // the texel column of each pixel column, the same on every row
    std::uint16_t u = b.u_start;
    for (int c = 0; c < b.width; ++c, u = std::uint16_t(u + b.step))
        columns[c] = std::uint8_t(u >> 8);
#if defined(__SSE2__)
    const int grouped = b.width & ~3;
    const __m128i subtract4 = _mm_set1_epi32(std::int32_t(subtract));
    const __m128i depth4 = _mm_set1_epi32(b.depth);
#endif
    std::uint16_t v = b.v_start;
    for (int r = 0; r < b.height; ++r, v = std::uint16_t(v + b.step)) {
        const Pixel* texels = texture + (v >> 8) * 256;
        Pixel* pixels = render_rows[b.y0 + r] + b.x0;
        const std::int32_t* depths = render_depth_rows[b.y0 + r] + b.x0;
        int c = 0;
#if defined(__SSE2__)
        for (; c < grouped; c += 4) {
            const __m128i t = _mm_setr_epi32(std::int32_t(texels[columns[c]]), std::int32_t(texels[columns[c + 1]]),
                                             std::int32_t(texels[columns[c + 2]]), std::int32_t(texels[columns[c + 3]]));
            const __m128i fails = _mm_cmpgt_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(depths + c)), depth4);
            const __m128i add = _mm_andnot_si128(fails, _mm_subs_epu8(t, subtract4));
            auto* p = reinterpret_cast<__m128i*>(pixels + c);
            _mm_storeu_si128(p, _mm_adds_epu8(_mm_loadu_si128(p), add));
        }
#endif
        for (; c < b.width; ++c)
            if (b.depth >= depths[c])
                pixels[c] = add_bytes_saturating(pixels[c], subtract_bytes_saturating(texels[columns[c]], subtract));
    }
}

} // namespace

void draw_sprite(std::int32_t centre_x, std::int32_t centre_y, std::int16_t size, std::int32_t depth,
                 Pixel subtract, const Pixel* texture)
{
    SpriteBlit b;
    if (clip_sprite(centre_x, centre_y, size, depth, b))
        blit_sprite(b, subtract, texture);
}

void draw_sprite_reference(std::int32_t centre_x, std::int32_t centre_y, std::int16_t size, std::int32_t depth,
                           Pixel subtract, const Pixel* texture)
{
    SpriteBlit b;
    if (clip_sprite(centre_x, centre_y, size, depth, b))
        blit_sprite_reference(b, subtract, texture);
}

void render_glow_texture(std::int16_t size, Pixel* destination, Pixel subtract)
{
    clear_frame(0);
    draw_sprite(100, 100, size, 0, subtract, FlareMap);
    draw_sprite(100, 100, size, 0, subtract, FlareMap);
    draw_sprite(100, 100, size, 0, 0, FlareMap);
    // 256 texels per copied row into 256-wide rows, from row 28 column 24: each copied
    // row runs 24 texels into the next texture row.
    Pixel* out = destination + 7192;
    for (int y = 0; y < frame_height; ++y)
        for (int x = 0; x < 256; ++x)
            *out++ = WorkFrame[y * frame_width + x];
}

void draw_sphere_object(const Pixel* texture)
{
    transform_vertices(SphereObject.vertices, ProjectedVertices, SphereObject.vertex_count, 1, 7, 0, 0, 0);
    draw_object(SphereObject.faces, ProjectedVertices, SphereObject.face_count, SphereObject.texcoords, texture,
                nullptr, nullptr, SphereObject.styles, SphereObject.values, nullptr);
}

} // namespace mirelo
