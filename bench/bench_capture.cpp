// Capturing the whole show: the real program run headless with no output, with a
// video at 640 x 400 and at 1920 x 1200 (60 fps), each once, as a multiple of real
// time, and where the time goes: the program's own processor time (simulation,
// picture scaling, pipe) against the encoder's (the ffmpeg processes). Then the
// per-frame cost of making a video frame from the screen, on one core.
// The aims: the run without output no slower than before, 6x real time at
// 640 x 400 and 1.5x at 1920 x 1200 on a machine with a few free cores.
#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/video_writer.h"

extern char** environ;

using namespace mirelo;

namespace {

constexpr double show_seconds = 68.0 / 60 + 291.4;   // count-down and timeline at 60 fps

// The mirelo built beside this benchmark.
std::string program()
{
    char self[PATH_MAX] = {};
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    std::string path(self, n > 0 ? std::size_t(n) : 0);
    return path.substr(0, path.rfind('/') + 1) + "mirelo";
}

double now_seconds()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

double cpu_seconds(const rusage& u)
{
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

// Runs mirelo with args; wall seconds, and the processor seconds of mirelo alone and
// of everything it started (the encoders).
struct RunCost { double wall = 0, own = 0, encoders = 0; bool ok = false; };

RunCost run_program(std::vector<std::string> args)
{
    args.insert(args.begin(), program());
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    // A shell-free wrapper that reports its child's own time apart from the grandchildren:
    // mirelo's own processor time comes from its wait status (wait4), the encoders'
    // from the difference in RUSAGE_CHILDREN.
    rusage before{}, after{};
    getrusage(RUSAGE_CHILDREN, &before);
    const double start = now_seconds();
    pid_t pid = -1;
    RunCost cost;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return cost;
    int status = 0;
    rusage own{};
    wait4(pid, &status, 0, &own);
    cost.wall = now_seconds() - start;
    getrusage(RUSAGE_CHILDREN, &after);
    cost.own = cpu_seconds(own);
    cost.encoders = cpu_seconds(after) - cpu_seconds(before) - cost.own;
    cost.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return cost;
}

void report(benchmark::State& state, const RunCost& cost)
{
    if (!cost.ok)
        state.SkipWithError("the run failed");
    state.counters["x_real_time"] = show_seconds / cost.wall;
    state.counters["wall_s"] = cost.wall;
    state.counters["mirelo_cpu_s"] = cost.own;
    state.counters["encoder_cpu_s"] = cost.encoders;
    state.SetIterationTime(cost.wall);
}

void WholeShowNoOutput(benchmark::State& state)
{
    for (auto _ : state)
        report(state, run_program({"--headless", "--quiet"}));
}

void WholeShowVideo(benchmark::State& state)
{
    const int scale = int(state.range(0));
    char path[] = "/tmp/mirelo-bench-XXXXXX";
    if (!mkdtemp(path)) {
        state.SkipWithError("no folder in /tmp");
        return;
    }
    const std::string out = std::string(path) + "/show.mp4";
    for (auto _ : state)
        report(state, run_program({"--quiet", "--video-scale", std::to_string(scale), "--video", out}));
    std::remove(out.c_str());
    rmdir(path);
}

// Making one video frame from the screen, without the pipe.
void MakeVideoFrame(benchmark::State& state)
{
    VideoFormat format;
    format.scale = int(state.range(0));
    int width = 0, height = 0;
    video_dimensions(format, &width, &height);
    std::vector<std::uint8_t> screen(800 * 600 * 4), out(std::size_t(width) * height * 4);
    for (std::size_t i = 0; i < screen.size(); ++i)
        screen[i] = std::uint8_t(i * 7);
    for (auto _ : state) {
        make_video_frame(format, screen.data(), 800 * 4, 4, out.data());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(out.size()));
}

} // namespace

BENCHMARK(WholeShowNoOutput)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(WholeShowVideo)->Arg(1)->Arg(3)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(MakeVideoFrame)->Arg(1)->Arg(3)->Unit(benchmark::kMicrosecond);
