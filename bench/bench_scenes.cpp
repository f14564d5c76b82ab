// Each scene's frame time: after the program's real precalculation, a whole run of
// the scene over its stretch of the music, drawn and presented into the test
// backend's screen with no window (DOOM's -timedemo -nodraw, less the nodraw).
// The reported time is the median frame of the run; beside it the slowest frame and
// both as multiples of the frame's compulsory memory traffic, measured in the same
// run: the aim is a median of 0.4 ms, a slowest of 1 ms and 17 times the traffic.
// slowest_at is the slowest frame's index in its run; unlike_first counts the runs
// whose pictures differ from the first run's, and must be 0.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include <time.h>

#include "display/display.h"
#include "engine3d/engine3d.h"
#include "platform/test_backend.h"
#include "scenes/credits_tunnel_local.h"
#include "scenes/scenes.h"
#include "shell/shell.h"

using namespace mirelo;

namespace {

constexpr long frames = 400;

struct SceneRun {
    void (*run)();
    int rows_per_order;             // of the orders the stretch crosses
    const SceneCue* cue;            // its stretch of the music, start to end, and its near limit
    std::uint32_t ms_per_present;   // spreads the scene's own length over the frames
    void (*before)();               // what the timeline or the previous scene leaves set
    void (*after)();
};

// The music walks evenly through the scene's rows, one step per frame.
std::uint32_t position_at(const SceneRun& scene, long read)
{
    // A position's row may run past its order's last (end + 1): it then counts on into the next.
    auto row_of = [&](int position) { return long(position >> 8) * scene.rows_per_order + (position & 255); };
    const long first = row_of(scene.cue->start), last = row_of(scene.cue->end) + 1;
    const long row = read < frames ? first + (last - first) * read / frames : last;
    return std::uint32_t(row / scene.rows_per_order) | std::uint32_t(row % scene.rows_per_order) << 16;
}

// The machine is shared: frames are timed by the thread's own CPU time, which a
// preemption does not stretch (on a pinned, otherwise idle core it is the wall time).
double thread_seconds()
{
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Scenes carry their state from one run into the next (a figure left lifted, a
// camera aim that sinks once, spent sparks), and a later run would be timed on
// frames the show never draws. So every run starts from the state the
// precalculation left, as a looped show's rounds do: the core's globals, which the
// linker gathers into two sections (cmake/core_state.ld), are saved once and put
// back before each run; the hooks below then set what the timeline or the scene
// before would have left.
extern "C" {
extern char mirelo_core_data_start[], mirelo_core_data_stop[];
extern char mirelo_core_bss_start[], mirelo_core_bss_stop[];
}

// A header's inline variable that this file uses too may be linked from this file's
// copy, outside the sections; those that a run writes are saved by name.
struct StateBlock { void* at; std::size_t size; };

const StateBlock StateBlocks[] = {
    {mirelo_core_data_start, std::size_t(mirelo_core_data_stop - mirelo_core_data_start)},
    {mirelo_core_bss_start, std::size_t(mirelo_core_bss_stop - mirelo_core_bss_start)},
    {&WorkTarget, sizeof WorkTarget},
    {&SceneTarget, sizeof SceneTarget},
    {&screen_centre_x, sizeof screen_centre_x},
    {&first_face, sizeof first_face},
};

std::vector<char>& saved_core_state()
{
    static std::vector<char> saved;
    return saved;
}

void save_core_state()
{
    std::vector<char>& saved = saved_core_state();
    saved.clear();
    for (const StateBlock& block : StateBlocks)
        saved.insert(saved.end(), static_cast<const char*>(block.at), static_cast<const char*>(block.at) + block.size);
}

void restore_core_state()
{
    const char* from = saved_core_state().data();
    for (const StateBlock& block : StateBlocks) {
        std::memcpy(block.at, from, block.size);
        from += block.size;
    }
}

// Every run must then draw the pictures of the first; a scene whose runs differ
// carries state that the restore misses, and its figures are not the show's.
std::uint64_t picture_hash()
{
    std::uint64_t h = 14695981039346656037ull;
    for (Pixel p : WorkFrame)
        h = (h ^ p) * 1099511628211ull;
    return h;
}

// What any frame must cost at least: clearing the frame and depth planes, writing
// every pixel and depth once more, and storing the 200 picture rows of the line-doubled
// picture at the screen's depth. Plain stores, no arithmetic: the memory's rate,
// not any drawing code's. In seconds.
double compulsory_traffic(TestBackend& backend)
{
    const std::size_t row_bytes = std::size_t(2 * frame_width) * std::size_t(backend.bpp / 8);
    std::vector<double> times;
    for (int rep = 0; rep < 401; ++rep) {
        const double start = thread_seconds();
        clear_frame(0);
        benchmark::ClobberMemory();
        std::memset(WorkFrame, rep & 0x7F, sizeof WorkFrame);
        std::memset(ZBuffer, rep & 0x7F, sizeof ZBuffer);
        benchmark::ClobberMemory();
        for (int y = 0; y < frame_height; ++y)
            std::memset(backend.screen + std::size_t(100 + 2 * y) * std::size_t(backend.pitch) + 80 * std::size_t(backend.bpp / 8),
                        rep & 0x7F, row_bytes);
        benchmark::ClobberMemory();
        times.push_back(thread_seconds() - start);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 10];    // the quiet tenth, as the scenes' runs are taken at their quietest
}

void scene_frames(benchmark::State& state, SceneRun scene)
{
    // One precalculation per process, as in the program: it assumes the globals'
    // start values, which the scenes' runs change.
    static TestBackend& backend = [] () -> TestBackend& {
        TestBackend& b = test_backend_install();
        start_up();
        precalculate();
        save_core_state();
        return b;
    }();
    backend.ms_per_present = scene.ms_per_present;
    backend.position_of = [&](long read) { return position_at(scene, read); };
    std::vector<double> times;
    std::vector<std::uint64_t> pictures, first_pictures;
    double previous = 0;
    backend.on_lock = [&](TestBackend&) {
        times.push_back(thread_seconds() - previous);
        pictures.push_back(picture_hash());
        previous = thread_seconds();    // the hash is the benchmark's time, not the scene's
    };
    std::vector<double> medians, slowest;
    std::vector<long> slowest_frames;
    int unlike_first = 0;
    for (auto _ : state) {
        times.clear();
        pictures.clear();
        restore_core_state();
        backend.ticks_ms = 0;
        start_music(nullptr, 0);
        scene_parameter = scene.cue->near_limit;
        if (scene.before)
            scene.before();
        previous = thread_seconds();
        scene.run();
        music_free();
        if (scene.after)
            scene.after();
        if (first_pictures.empty())
            first_pictures = pictures;
        else if (pictures != first_pictures)
            ++unlike_first;
        slowest_frames.push_back(long(std::max_element(times.begin(), times.end()) - times.begin()));
        std::sort(times.begin(), times.end());
        state.SetIterationTime(times[times.size() / 2]);
        medians.push_back(times[times.size() / 2]);
        slowest.push_back(times.back());
        state.counters["frames"] = double(times.size());
    }
    backend.on_lock = nullptr;          // they refer to this call's locals
    backend.position_of = nullptr;
    // Of the runs, the quietest: other work on a shared machine only ever slows a run
    // down (caches, memory, a sibling hyperthread), so the lowest median and the lowest
    // slowest frame are the scene's own; a slow frame that is the scene's shows in every run.
    const double traffic = compulsory_traffic(backend);
    const double median = *std::min_element(medians.begin(), medians.end());
    const auto quietest_slow = std::min_element(slowest.begin(), slowest.end());
    const double slow = *quietest_slow;
    state.counters["median_ms"] = median * 1000;
    state.counters["slowest_ms"] = slow * 1000;
    state.counters["slowest_at"] = double(slowest_frames[std::size_t(quietest_slow - slowest.begin())]);
    state.counters["unlike_first"] = unlike_first;
    state.counters["traffic_ms"] = traffic * 1000;
    state.counters["median_x"] = median / traffic;
    state.counters["slowest_x"] = slow / traffic;
}

const SceneRun glow_sprites = {glow_sprites_run, 64, &glow_sprites_cue, 17,
                               [] { set_render_target(SceneTarget); }, [] { set_render_target(WorkTarget); }};
const SceneRun panel = {panel_run, 64, &panel_cue, 2,
                        [] {
                            std::mt19937 picture_random(1);
                            for (Pixel& p : WorkFrame)      // the picture the slab carries
                                p = picture_random() & 0x00FFFFFF;
                        },
                        [] { screen_centre_x = 160; }};
const SceneRun credits_tunnel = {credits_tunnel_run, 128, &credits_tunnel_cue, 110,
                                 [] {
                                     credits_word_index = credits_text_offset = 0;   // the six words again
                                     screen_centre_x = 160;
                                 },
                                 [] { first_face = 0; }};   // as the timeline resets it after the credits
const SceneRun spike_star = {spike_star_run, 128, &spike_star_cue, 50, [] { first_face = 0; }, nullptr};
const SceneRun chain = {chain_run, 128, &chain_cue, 34, nullptr, nullptr};
const SceneRun column = {column_run, 128, &column_cue, 45, nullptr, nullptr};
const SceneRun lanterns = {lanterns_run, 128, &lanterns_cue, 86, nullptr, nullptr};
const SceneRun fan_tunnel = {fan_tunnel_run, 128, &fan_tunnel_cue, 65, [] { first_face = 0; }, nullptr};
const SceneRun polar_plasma = {polar_plasma_run, 128, &polar_plasma_cue, 34, nullptr, nullptr};
const SceneRun finale = {finale_run, 128, &finale_cue, 82, nullptr, nullptr};
const SceneRun gear_room = {gear_room_run, 128, &gear_room_cue, 49, nullptr, nullptr};
const SceneRun bouncing_balls = {bouncing_balls_run, 128, &bouncing_balls_cue, 45, nullptr, nullptr};
const SceneRun blob_sea = {blob_sea_run, 128, &blob_sea_cue, 37, nullptr, nullptr};
const SceneRun tube = {tube_run, 128, &tube_cue, 32, nullptr, nullptr};

} // namespace

#define SCENE_BENCHMARK(name) \
    BENCHMARK_CAPTURE(scene_frames, name, name)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(9)

SCENE_BENCHMARK(glow_sprites);
SCENE_BENCHMARK(panel);
SCENE_BENCHMARK(credits_tunnel);
SCENE_BENCHMARK(spike_star);
SCENE_BENCHMARK(chain);
SCENE_BENCHMARK(column);
SCENE_BENCHMARK(lanterns);
SCENE_BENCHMARK(fan_tunnel);
SCENE_BENCHMARK(polar_plasma);
SCENE_BENCHMARK(finale);
SCENE_BENCHMARK(gear_room);
SCENE_BENCHMARK(bouncing_balls);
SCENE_BENCHMARK(blob_sea);
SCENE_BENCHMARK(tube);
