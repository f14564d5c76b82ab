// Scene 2's frame time: a run of the slab scene, 400 frames with the camera going
// further than the scene's half second takes it, drawn and presented into the test
// backend's screen with no window. The reported time is the median frame of the
// run. Goal: 0.5 ms or less on one core.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <vector>

#include "display/display.h"
#include "engine3d/engine3d.h"
#include "platform/test_backend.h"
#include "scenes/scenes.h"
#include "shell/shell.h"
#include "texture/texture.h"

using namespace mirelo;

namespace {

constexpr long frames = 400;

void panel_frames(benchmark::State& state)
{
    TestBackend& backend = test_backend_install();
    start_up();
    init_texture_tables();
    set_render_target(WorkTarget);
    panel_init();
    timer_enabled = 1;
    scene_parameter = 20;
    backend.ms_per_present = 2;             // 0.8 s over the run: the slab fills the frame, then recedes
    backend.position_of = [](long read) {
        const long p = read < frames - 1 ? 568 + 8 * read / frames : 768;
        return std::uint32_t(p >> 8) | std::uint32_t(p & 255) << 16;
    };
    std::mt19937 random(1);
    std::vector<double> times;
    std::chrono::steady_clock::time_point previous;
    backend.on_lock = [&](TestBackend&) {
        const auto now = std::chrono::steady_clock::now();
        times.push_back(std::chrono::duration<double>(now - previous).count());
        previous = now;
    };
    for (auto _ : state) {
        times.clear();
        for (Pixel& p : WorkFrame)          // the picture the slab carries
            p = random() & 0x00FFFFFF;
        backend.ticks_ms = 0;
        start_music(nullptr, 0);
        previous = std::chrono::steady_clock::now();
        panel_run();
        music_free();
        std::sort(times.begin(), times.end());
        state.SetIterationTime(times[times.size() / 2]);
        state.counters["frames"] = double(times.size());
        state.counters["slowest_ms"] = times.back() * 1000;
        screen_centre_x = 160;
    }
}

} // namespace

BENCHMARK(panel_frames)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
