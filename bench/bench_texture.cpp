// Texture scripts of the kinds the scenes run, at 256 x 256: one script per iteration,
// no message pump or count-down. Goal: 5 ms or less per script on one core.
#include <benchmark/benchmark.h>

#include <cstring>

#include "texture/texture.h"

namespace mirelo {
namespace {

namespace op = texture_op;

Pixel Destination[256 * 256];

const std::int16_t PlasmaScript[] = {
    11,
    op::plasma, 5, 30, 255, blend_add,
    op::plasma, 6, 20, 255, blend_average,
    op::end,
};
const std::int16_t LightSpotsScript[] = {
    12,
    op::light_spots, 60, 64, 16, 128, 160, 255, blend_add,
    op::light_spots, 200, 16, 4, 255, 255, 255, blend_add,
    op::blur, 2,
    op::end,
};
// Large spots as the scenes' glows have them: the dims leave much of each spot unlit.
const std::int16_t LargeLightSpotsScript[] = {
    16,
    op::light_spots, 64, 256, 32, 96, 192, 64, blend_add,
    op::light_spots, 64, 128, 32, 64, 192, 255, blend_add,
    op::end,
};
const std::int16_t EmbossScript[] = {
    13,
    op::plasma, 7, 40, 255, blend_add,
    op::emboss, 128,
    op::spotlight, 128, 128, 160,
    op::end,
};
const std::int16_t DisplaceScript[] = {
    14,
    op::plasma, 8, 30, 255, blend_add,
    op::save,
    op::light_spots, 40, 48, 16, 200, 200, 200, blend_add,
    op::displace, 40, 64, 40, 64,
    op::sine_warp, 8, 3, 8, 5, 4, 4,
    op::end,
};
const std::int16_t HsvScript[] = {
    15,
    op::plasma, 9, 25, 255, blend_add,
    op::light_spots, 30, 64, 32, 0, 128, 255, blend_add,
    op::hsv_adjust, 20, 30, 10,
    op::scale_rgb, 110, 90, 120,
    op::end,
};

void run_script(benchmark::State& state, const std::int16_t* script)
{
    init_texture_tables();
    set_texture_size(256, 256);
    for (auto _ : state) {
        run_texture_script(script, Destination);
        benchmark::DoNotOptimize(Destination[12345]);
    }
}

// One operation alone on a picture of many colours (plasma and spots, as the scenes'
// textures are), put back before each run; the copy back is timed too and is the
// same for every case (copy_only).
enum class Filter { copy_only, emboss, displace, hsv_adjust, scale_rgb, blur, spotlight };

void filter(benchmark::State& state, Filter which)
{
    static Pixel Picture[256 * 256];
    init_texture_tables();
    set_texture_size(256, 256);
    run_texture_script(HsvScript, Picture);
    std::memcpy(SaveTexture, Picture, sizeof Picture);
    texture_destination = Destination;
    for (auto _ : state) {
        std::memcpy(Destination, Picture, sizeof Picture);
        switch (which) {
        case Filter::copy_only:  break;
        case Filter::emboss:     emboss(128); break;
        case Filter::displace:   displace(40, 64, 40, 64); break;
        case Filter::hsv_adjust: hsv_adjust(-32, -32, 0); break;
        case Filter::scale_rgb:  scale_rgb(80, 60, 90); break;
        case Filter::blur:       blur_texture(1); break;
        case Filter::spotlight:  spotlight(128, 128, 160); break;
        }
        benchmark::DoNotOptimize(Destination[12345]);
    }
}

BENCHMARK_CAPTURE(filter, copy_only, Filter::copy_only)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(filter, emboss, Filter::emboss)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(filter, displace, Filter::displace)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(filter, hsv_adjust, Filter::hsv_adjust)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(filter, scale_rgb, Filter::scale_rgb)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(filter, blur, Filter::blur)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(filter, spotlight, Filter::spotlight)->Unit(benchmark::kMicrosecond);

BENCHMARK_CAPTURE(run_script, plasma, PlasmaScript)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(run_script, light_spots, LightSpotsScript)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(run_script, large_light_spots, LargeLightSpotsScript)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(run_script, emboss, EmbossScript)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(run_script, displace, DisplaceScript)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(run_script, hsv, HsvScript)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace mirelo
