// The credits tunnel's frame time: the real precalculation, then a whole run of the
// scene (tunnel, camera flight, the six words sliding by, the fade) drawn and presented
// into the test backend's screen with no window. The reported time is the median frame.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "display/display.h"
#include "platform/test_backend.h"
#include "scenes/credits_tunnel_local.h"
#include "scenes/scenes.h"
#include "shell/shell.h"

using namespace mirelo;

namespace {

constexpr long frames = 400;
// The scene's rows, order 3 row 0 to order 9 row 0 (orders of 128 rows), swept evenly.
constexpr int first_row = 3 * 128, last_row = 9 * 128;

std::uint32_t raw_position(long read)
{
    const long row = read < frames ? first_row + (last_row - first_row) * read / frames : last_row;
    return std::uint32_t(row / 128) | std::uint32_t(row % 128) << 16;
}

void credits_tunnel_frames(benchmark::State& state)
{
    TestBackend& backend = test_backend_install();
    start_up();
    precalculate();
    backend.ms_per_present = 110;           // about the scene's 44 seconds over the run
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
        credits_word_index = credits_text_offset = 0;     // each run shows the six words again
        screen_centre_x = 160;
        previous = std::chrono::steady_clock::now();
        credits_tunnel_run();
        music_free();
        std::sort(times.begin(), times.end());
        state.SetIterationTime(times[times.size() / 2]);
        state.counters["frames"] = double(times.size());
        state.counters["slowest_ms"] = times.back() * 1000;
    }
}

} // namespace

BENCHMARK(credits_tunnel_frames)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
