// Scene 1's frame time: a whole run of the scene (zoom feedback, 250 sprites, fade,
// blur) drawn and presented into the test backend's screen with no window. The
// reported time is the median frame of the run. Goal: 0.5 ms or less on one core.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "display/display.h"
#include "platform/test_backend.h"
#include "scenes/scenes.h"
#include "shell/shell.h"
#include "texture/texture.h"

using namespace mirelo;

namespace {

constexpr long frames = 400;

void glow_sprites_frames(benchmark::State& state)
{
    TestBackend& backend = test_backend_install();
    start_up();
    build_flare_map();
    init_texture_tables();
    glow_sprites_init();
    timer_enabled = 1;
    backend.ms_per_present = 17;            // 60 frames a second: the sprites circle, the trails grow
    backend.position_of = [](long read) {
        const long p = read < frames - 1 ? 567 * read / frames : 568;
        return std::uint32_t(p >> 8) | std::uint32_t(p & 255) << 16;
    };
    std::vector<double> times;
    std::chrono::steady_clock::time_point previous;
    backend.on_lock = [&](TestBackend&) {
        const auto now = std::chrono::steady_clock::now();
        times.push_back(std::chrono::duration<double>(now - previous).count());
        previous = now;
    };
    for (auto _ : state) {
        times.clear();
        start_music(nullptr, 0);
        set_render_target(SceneTarget);
        previous = std::chrono::steady_clock::now();
        glow_sprites_run();
        set_render_target(WorkTarget);
        music_free();
        std::sort(times.begin(), times.end());
        state.SetIterationTime(times[times.size() / 2]);
        state.counters["frames"] = double(times.size());
        state.counters["slowest_ms"] = times.back() * 1000;
    }
}

} // namespace

BENCHMARK(glow_sprites_frames)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
