// The window backend's refresh model on a real SDL window under its own Xvfb,
// timed on the wall clock: "wait for the vertical blank, then present" costs one
// 60 Hz refresh, a hold of 150 waits lasts 2.5 s, a loop that never waits presents
// 60 times a second, and the waits sleep instead of spinning.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "platform/platform.h"

namespace mirelo {
namespace {

// An X server of our own, so the test needs no display and shares none; -displayfd
// lets the server pick a free display number and tell us which.
struct OwnXServer {
    pid_t pid = -1;
    std::string display;

    OwnXServer()
    {
        int fds[2];
        if (pipe(fds) != 0)
            return;
        pid = fork();
        if (pid == 0) {
            close(fds[0]);
            char fd[16];
            std::snprintf(fd, sizeof fd, "%d", fds[1]);
            std::freopen("/dev/null", "w", stderr);
            execlp("Xvfb", "Xvfb", "-displayfd", fd, "-screen", "0", "1280x720x24", "-noreset", "-nolisten", "tcp", nullptr);
            _exit(127);
        }
        close(fds[1]);
        char number[16] = {};
        ssize_t got = pid > 0 ? read(fds[0], number, sizeof number - 1) : -1;
        close(fds[0]);
        if (got > 0)
            display = std::string(":") + std::to_string(std::atoi(number));
    }
    ~OwnXServer()
    {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
};

double seconds_now(clockid_t clock)
{
    timespec t{};
    clock_gettime(clock, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

struct Window {
    ScreenLock lock{};
    bool ok = false;
    Window()
    {
        PlatformOptions options;
        options.windowed = true;
        options.refuse_24_bits = true;
        if (!platform_start(options))
            return;
        window_create();
        ok = display_open() && display_set_mode(32) && display_create_surface();
    }
    ~Window() { platform_stop(); }
    void present(std::uint8_t value)
    {
        ASSERT_EQ(display_lock(&lock), LockResult::ok);
        std::memset(lock.pixels, value, std::size_t(lock.pitch) * lock.height);
        display_unlock();
    }
};

TEST(WindowClock, RefreshModelOnTheWallClock)
{
#ifdef __SANITIZE_ADDRESS__
    // Instrumented, one software-rendered present can outlast a refresh on a busy
    // machine: the timing is checked by the plain build, memory safety here.
    GTEST_SKIP() << "wall-clock pacing is measured in the uninstrumented build";
#endif
    // Other X servers come and go on this machine while tests run in parallel; a
    // server that lost its display number to one of them is replaced.
    std::unique_ptr<OwnXServer> x;
    std::unique_ptr<Window> window;
    for (int attempt = 0; attempt < 3 && !(window && window->ok); ++attempt) {
        window.reset();
        x = std::make_unique<OwnXServer>();
        ASSERT_FALSE(x->display.empty()) << "Xvfb did not start (make deps installs it)";
        setenv("DISPLAY", x->display.c_str(), 1);
        window = std::make_unique<Window>();
        if (!window->ok)
            show_message_box("the window did not open");   // with SDL's reason
    }
    ASSERT_TRUE(window->ok) << "on display " << x->display;
    Window& w = *window;
    w.present(0);   // the first frame on screen

    // Each interval: what it should take, and a margin for a loaded machine (a
    // sanitized build under a load of 40 took 1.33 times as long). The faults these
    // catch take twice as long (a wait and a present each a refresh).
    struct Case { const char* name; int waits_per_step; int steps; double seconds; };
    const Case cases[] = {
        {"closing fade: 52 x (wait, present)", 1, 52, 52 / 60.0},
        {"fade-in: 64 x (wait, present)", 1, 64, 64 / 60.0},
        {"never waits: 60 presents", 0, 60, 1.0},
        {"hold: 150 waits", -1, 150, 2.5},
    };
    for (const Case& c : cases) {
        display_wait_vertical_blank();   // start on a refresh
        const double wall = seconds_now(CLOCK_MONOTONIC), cpu = seconds_now(CLOCK_THREAD_CPUTIME_ID);
        for (int i = 0; i < c.steps; ++i) {
            if (c.waits_per_step != 0)
                display_wait_vertical_blank();
            if (c.waits_per_step >= 0)
                w.present(std::uint8_t(i));
        }
        const double took = seconds_now(CLOCK_MONOTONIC) - wall, busy = seconds_now(CLOCK_THREAD_CPUTIME_ID) - cpu;
        EXPECT_GT(took, c.seconds - 1.5 / 60) << c.name;
        EXPECT_LT(took, c.seconds * 1.6) << c.name;
        if (c.waits_per_step < 0) {   // the waits sleep: the processor is mostly idle
            EXPECT_LT(busy, 0.1 * took) << c.name << ": " << busy << " s busy of " << took;
        }
    }
}

} // namespace
} // namespace mirelo
