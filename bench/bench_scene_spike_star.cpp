// The spike star's frame time: the real precalculation (with its 30 warm-up frames),
// then a whole run of the scene (sky sphere, swaying arms, 4900 sparks) drawn and
// presented into the test backend's screen with no window. The reported time is the
// median frame.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "display/display.h"
#include "platform/test_backend.h"
#include "engine3d/engine3d.h"
#include "scenes/scenes.h"
#include "shell/shell.h"

using namespace mirelo;

namespace {

constexpr long frames = 400;
// The scene's rows, order 9 row 0 to order 11 row 96 (orders of 128 rows), swept evenly.
constexpr int first_row = 9 * 128, last_row = 11 * 128 + 96;

std::uint32_t raw_position(long read)
{
    const long row = read < frames ? first_row + (last_row - first_row) * read / frames : last_row;
    return std::uint32_t(row / 128) | std::uint32_t(row % 128) << 16;
}

void spike_star_frames(benchmark::State& state)
{
    TestBackend& backend = test_backend_install();
    start_up();
    precalculate();
    backend.ms_per_present = 50;           // about the scene's 20 seconds over the run
    backend.position_of = raw_position;
    std::vector<double> times;
    std::chrono::steady_clock::time_point previous;
    backend.on_lock = [&](TestBackend&) {
        const auto now = std::chrono::steady_clock::now();
        times.push_back(std::chrono::duration<double>(now - previous).count());
        previous = now;
    };
    for (auto _ : state) {
        times.clear();
        backend.ticks_ms = 0;
        start_music(nullptr, 0);
        scene_parameter = 50;
        first_face = 0;
        previous = std::chrono::steady_clock::now();
        spike_star_run();
        music_free();
        std::sort(times.begin(), times.end());
        state.SetIterationTime(times[times.size() / 2]);
        state.counters["frames"] = double(times.size());
        state.counters["slowest_ms"] = times.back() * 1000;
    }
}

} // namespace

BENCHMARK(spike_star_frames)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
