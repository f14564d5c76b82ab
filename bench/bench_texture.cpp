// Texture scripts of the kinds the scenes run, at 256 x 256: one script per iteration,
// no message pump or count-down. Goal: 5 ms or less per script on one core.
#include <benchmark/benchmark.h>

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

BENCHMARK_CAPTURE(run_script, plasma, PlasmaScript)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(run_script, light_spots, LightSpotsScript)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(run_script, large_light_spots, LargeLightSpotsScript)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(run_script, emboss, EmbossScript)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(run_script, displace, DisplaceScript)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(run_script, hsv, HsvScript)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace mirelo
