// Rendering every patch of both modules in the program's order (the start-up cost
// behind the count-down); the goal is under 50 ms on one core.
#include <benchmark/benchmark.h>

#include "data/patches.h"
#include "synth/synth.h"

using namespace mirelo;

static void render_all_patches(benchmark::State& state)
{
    for (auto _ : state) {
        for (int p = 0; p < module1_sample_count; ++p)
            render_patch(Module1Patches[p]);
        for (int p = 0; p < module2_sample_count; ++p)
            render_patch(Module2Patches[p]);
        benchmark::DoNotOptimize(MixBuffer[0]);
    }
}
BENCHMARK(render_all_patches)->Unit(benchmark::kMillisecond);

static void render_longest_filtered_patch(benchmark::State& state)
{
    for (auto _ : state) {
        render_patch(Module2Patches[15]);   // 65536 values, cutoff swept per sample
        benchmark::DoNotOptimize(MixBuffer[0]);
    }
}
BENCHMARK(render_longest_filtered_patch)->Unit(benchmark::kMillisecond);
