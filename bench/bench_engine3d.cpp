// Fill rate of each rasterizer member on full 320-wide spans, the same members on many
// small triangles, and one frame's draw_object of about 3000 faces (transform included).
#include <benchmark/benchmark.h>

#include <cmath>

#include "display/display.h"
#include "engine3d/engine3d.h"
#include "shell/shell.h"

using namespace mirelo;

namespace {

Pixel Texture[65536], Env[65536];

void prepare()
{
    static bool ready = false;
    if (ready)
        return;
    ready = true;
    for (int i = 0; i < 65536; ++i) {
        Texture[i] = Pixel(i * 2654435761u) & 0x00FFFFFF;
        Env[i] = Pixel(i * 40503u) & 0x003F3F3F;
    }
    set_render_target(WorkTarget);
    clear_frame(0);
}

// One triangle whose 200 rows are all clipped to full 320-pixel spans: 64000 pixels,
// every one passing the depth test (equal depth redraws).
void set_screen_triangle()
{
    const TriangleVertex a = {0, 0, 10, 0, 0, 0, 0, 255, 128, 40, 0};
    const TriangleVertex b = {640, 0, 10, 90, 640, 250, 10, 0, 128, 200, 200};
    const TriangleVertex c = {0, 400, 10, 400, 30, 40, 230, 128, 255, 128, 100};
    TriangleSetup[0] = a;
    TriangleSetup[1] = b;
    TriangleSetup[2] = c;
}

enum Member { textured0, textured1, textured2, envmapped, tinted, flat0, flat1 };

// TriangleSetup with the rasterizer member the benchmark's argument names.
void draw_member(int member)
{
    switch (member) {
    case textured0: draw_textured_triangle(Texture, 0); break;
    case textured1: draw_textured_triangle(Texture, 1); break;
    case textured2: draw_textured_triangle(Texture, 2); break;
    case envmapped: draw_envmapped_triangle(Texture, Env); break;
    case tinted: draw_tinted_triangle(Texture); break;
    case flat0: draw_flat_triangle(0x00336699, 0); break;
    case flat1: draw_flat_triangle(0x00336699, 1); break;
    }
}

void BM_FillRate(benchmark::State& state)
{
    prepare();
    const int member = int(state.range(0));
    for (auto _ : state) {
        set_screen_triangle();
        draw_member(member);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 64000);   // items/s reads as pixels/s
    state.counters["Mpixels/s"] = benchmark::Counter(double(state.iterations()) * 64000 / 1e6,
                                                     benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FillRate)->DenseRange(textured0, flat1)->ArgName("member");
// members: 0 textured opaque, 1 textured translucent, 2 textured additive, 3 envmapped,
// 4 tinted, 5 flat opaque, 6 flat translucent

// Small triangles, where the scenes spend most of their raster time: the per-edge and
// per-span set-up, spans of a few pixels, many rows with no pixel at all. A fixed set of
// 4096 (one seeded generator), a few pixels to about two dozen across, some partly off
// the frame; the depth plane is cleared once, so later rounds also fail depth tests.
void BM_SmallTriangles(benchmark::State& state)
{
    prepare();
    clear_zbuffer();
    constexpr int count = 4096;
    static TriangleVertex corners[count][3];
    std::uint32_t seed = 12345;
    const auto next = [&](int lo, int hi) {
        seed = seed * 1664525u + 1013904223u;
        return lo + int((seed >> 8) % std::uint32_t(hi - lo + 1));
    };
    for (auto& triangle : corners) {
        const int cx = next(-10, 330), cy = next(-10, 210), spread = next(1, 12);
        for (TriangleVertex& p : triangle)
            p = {cx + next(-spread, spread), cy + next(-spread, spread), next(0, 40), next(0, 4000), next(0, 4000),
                 next(0, 255), next(0, 255), next(0, 255), next(0, 255), next(0, 255), next(0, 255)};
    }
    const int member = int(state.range(0));
    for (auto _ : state) {
        for (const auto& triangle : corners) {
            TriangleSetup[0] = triangle[0];
            TriangleSetup[1] = triangle[1];
            TriangleSetup[2] = triangle[2];
            draw_member(member);
        }
        benchmark::ClobberMemory();
    }
    state.counters["triangles/s"] = benchmark::Counter(double(state.iterations()) * count, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SmallTriangles)->DenseRange(textured0, flat1)->ArgName("member");

// A torus of 33 x 49 points (3072 single-sided textured faces) turning in front of the viewer.
void BM_DrawObject3072Faces(benchmark::State& state)
{
    prepare();
    static MeshVertex vertices[33 * 49];
    static TexCoord texcoords[33 * 49];
    static MeshFace faces[3072];
    static FaceStyle styles[3072];
    static FaceValue values[3072];
    for (int i = 0; i < 33; ++i)
        for (int j = 0; j < 49; ++j) {
            const double a = i * 2 * M_PI / 32, b = j * 2 * M_PI / 48;
            const double r = 900 + 350 * std::cos(a);
            rotate_point(std::int32_t(r * std::cos(b)), std::int32_t(350 * std::sin(a)),
                         std::int32_t(r * std::sin(b)), 45.0f, 0.0f, 0.0f);   // tilted toward the viewer
            vertices[i * 49 + j] = rotated_point;
            texcoords[i * 49 + j] = {i * 16, j * 16, 0};
        }
    const int face_count = build_grid_faces(33, 49, 1, face_double_sided, 0, FaceValue(Texture), 0, 0, faces,
                                            styles, values);
    scene_parameter = 50;
    first_face = 0;
    view_angle_x = view_angle_y = 0.0f;
    view_position = {0, 0, -2600};
    float angle = 0.0f;
    for (auto _ : state) {
        view_angle_z = angle;   // a roll keeps the torus in view while its spans change
        angle += 1.0f;
        clear_zbuffer();
        transform_vertices(vertices, ProjectedVertices, 33 * 49, 1, 7, 0, 0, 0);
        draw_object(faces, ProjectedVertices, face_count, texcoords, nullptr, nullptr, nullptr, styles, values,
                    nullptr);
        benchmark::ClobberMemory();
    }
    state.counters["faces/s"] = benchmark::Counter(double(state.iterations()) * face_count,
                                                   benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DrawObject3072Faces);

} // namespace
