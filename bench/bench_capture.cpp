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
    // The program's own processor time apart from its children's (the encoders): read
    // from /proc once it has ended, before it is reaped (utime, stime, cutime, cstime).
    const double start = now_seconds();
    pid_t pid = -1;
    RunCost cost;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return cost;
    siginfo_t info{};
    waitid(P_PID, id_t(pid), &info, WEXITED | WNOWAIT);
    cost.wall = now_seconds() - start;
    if (std::FILE* stat = std::fopen(("/proc/" + std::to_string(pid) + "/stat").c_str(), "r")) {
        char text[1024] = {};
        std::size_t got = std::fread(text, 1, sizeof text - 1, stat);
        std::fclose(stat);
        text[got] = 0;
        // Fields after the command's closing parenthesis: state is field 3, utime 14.
        const char* p = std::strrchr(text, ')');
        unsigned long long field[20] = {};
        if (p && std::sscanf(p + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu %llu %llu",
                             &field[0], &field[1], &field[2], &field[3]) == 4) {
            const double tick = double(sysconf(_SC_CLK_TCK));
            cost.own = double(field[0] + field[1]) / tick;
            cost.encoders = double(field[2] + field[3]) / tick;
        }
    }
    int status = 0;
    waitpid(pid, &status, 0);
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

// Making one video frame from the screen, scaled and converted to 4:2:0, without
// the pipe: the work of the writer's feeder thread.
void MakeVideoFrame(benchmark::State& state)
{
    VideoFormat format;
    format.scale = int(state.range(0));
    int width = 0, height = 0;
    video_dimensions(format, &width, &height);
    std::vector<std::uint8_t> screen(800 * 600 * 4), out(std::size_t(width) * height * 4);
    std::vector<std::uint8_t> yuv(std::size_t(width) * height * 3 / 2);
    for (std::size_t i = 0; i < screen.size(); ++i)
        screen[i] = std::uint8_t(i * 7);
    for (auto _ : state) {
        make_video_frame_yuv(format, screen.data(), 800 * 4, 4, out.data(), yuv.data());
        benchmark::DoNotOptimize(yuv.data());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(yuv.size()));
}

} // namespace

BENCHMARK(WholeShowNoOutput)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(WholeShowVideo)->Arg(1)->Arg(3)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(MakeVideoFrame)->Arg(1)->Arg(3)->Unit(benchmark::kMicrosecond);
