// The window player's geometry, screenshot names and present counts.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <SDL.h>
#include <sys/mman.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "data/modules.h"
#include "platform/desktop.h"
#include "platform/screen_upload.h"
#include "platform/sdl_music.h"

namespace mirelo {
namespace {

TEST(FitView, PictureAtTheLargestWholeFactorCentred)
{
    struct Case { int width, height; bool whole; ViewRect source, target; int factor; };
    const Case cases[] = {
        // the picture area: whole factors, centred on black
        {1920, 1080, false, picture_area, {320, 140, 1280, 800}, 2},
        {1366, 768, false, picture_area, {363, 184, 640, 400}, 1},
        {1024, 768, false, picture_area, {192, 184, 640, 400}, 1},
        {3840, 2160, false, picture_area, {320, 80, 3200, 2000}, 5},
        {1280, 800, false, picture_area, {0, 0, 1280, 800}, 2},
        {1279, 800, false, picture_area, {319, 200, 640, 400}, 1},   // one pixel short of 2
        {640, 400, false, picture_area, {0, 0, 640, 400}, 1},
        // smaller than the picture: shrunk to fit, keeping its shape
        {600, 400, false, picture_area, {0, 12, 600, 375}, 0},
        {640, 300, false, picture_area, {80, 0, 480, 300}, 0},
        // the whole screen: fitted, whole only where a factor fills a side exactly
        {1920, 1080, true, whole_screen, {240, 0, 1440, 1080}, 0},
        {1600, 1200, true, whole_screen, {0, 0, 1600, 1200}, 2},
        {1000, 600, true, whole_screen, {100, 0, 800, 600}, 1},
        {1280, 720, true, whole_screen, {160, 0, 960, 720}, 0},
        {400, 300, true, whole_screen, {0, 0, 400, 300}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << (c.whole ? " whole screen" : ""));
        View v = fit_view(c.width, c.height, c.whole);
        EXPECT_EQ(v.factor, c.factor);
        EXPECT_EQ(std::memcmp(&v.source, &c.source, sizeof(ViewRect)), 0);
        EXPECT_EQ(v.target.x, c.target.x);
        EXPECT_EQ(v.target.y, c.target.y);
        EXPECT_EQ(v.target.w, c.target.w);
        EXPECT_EQ(v.target.h, c.target.h);
        if (v.factor > 0) {   // whole: each screen line becomes exactly factor lines
            EXPECT_EQ(v.target.w, v.factor * v.source.w);
            EXPECT_EQ(v.target.h, v.factor * v.source.h);
        }
    }
}

TEST(FitView, LargestFactorDecidesWhatScaleAWindowMayHave)
{
    EXPECT_EQ(largest_factor(1920, 1080, false), 2);
    EXPECT_EQ(largest_factor(1920, 1080, true), 1);
    EXPECT_EQ(largest_factor(639, 1080, false), 0);
    EXPECT_EQ(largest_factor(0, 0, false), 0);
    EXPECT_EQ(largest_factor(7680, 4320, false), 10);
}

TEST(ScreenshotPath, TimeStampedInTheFolderWithoutOverwriting)
{
    namespace fs = std::filesystem;
    fs::path folder = fs::temp_directory_path() / ("mirelo-shots-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    std::tm when{};
    when.tm_year = 2026 - 1900, when.tm_mon = 11, when.tm_mday = 18, when.tm_hour = 21, when.tm_min = 5;
    when.tm_sec = 9, when.tm_isdst = -1;
    std::time_t t = std::mktime(&when);

    char path[512];
    const std::string base = folder.string() + "/mirelo-20261218-210509";
    ASSERT_TRUE(screenshot_path(path, sizeof path, folder.c_str(), t));
    EXPECT_EQ(std::string(path), base + ".png");
    std::ofstream(path).put('x');
    ASSERT_TRUE(screenshot_path(path, sizeof path, folder.c_str(), t));
    EXPECT_EQ(std::string(path), base + "-2.png");
    std::ofstream(path).put('x');
    ASSERT_TRUE(screenshot_path(path, sizeof path, folder.c_str(), t));
    EXPECT_EQ(std::string(path), base + "-3.png");

    ASSERT_TRUE(screenshot_path(path, sizeof path, nullptr, t));
    EXPECT_EQ(std::string(path), "./mirelo-20261218-210509.png");
    ASSERT_TRUE(screenshot_path(path, sizeof path, "", t));
    EXPECT_EQ(std::string(path), "./mirelo-20261218-210509.png");
    EXPECT_FALSE(screenshot_path(path, 20, folder.c_str(), t));   // the name does not fit
    fs::remove_all(folder);
}

TEST(PresentStats, CountsLateIntervalsAndTheWorstButNotAPause)
{
    PresentStats stats;
    const std::uint64_t times_us[] = {1000000, 1016667, 1033333, 1060000, 1076667, 1176667};
    for (std::uint64_t t : times_us)
        stats.add(t);
    EXPECT_EQ(stats.presents, 6);
    EXPECT_EQ(stats.late, 2);                 // 26.7 ms and 100 ms
    EXPECT_NEAR(stats.worst_ms, 100.0, 1e-9);
    stats.skip_gap();                         // a pause of 5 s ...
    stats.add(6176667);
    stats.add(6193334);                       // ... and a normal frame after it
    EXPECT_EQ(stats.presents, 8);
    EXPECT_EQ(stats.late, 2);
    EXPECT_NEAR(stats.worst_ms, 100.0, 1e-9);
    stats.add(6213334);                       // exactly 20 ms is not late
    EXPECT_EQ(stats.late, 2);
}

// The screen converted for the texture: every path gives the texel order's bytes
// and 255 for each pixel of the rectangle, whatever its width (the packed loops'
// steps and the tails after them), and touches nothing beyond it. The source ends
// where the rectangle does, against a page that may not be read (as the screen's
// last row ends its buffer with --screen), so a load past it stops the test.
TEST(PackScreen, EveryPathWritesThePixelsAndNothingElse)
{
    const std::size_t page = std::size_t(sysconf(_SC_PAGESIZE)), room = 4 * page;
    auto* pages = static_cast<std::uint8_t*>(mmap(nullptr, room + page, PROT_READ | PROT_WRITE,
                                                 MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(pages, MAP_FAILED);
    ASSERT_EQ(mprotect(pages + room, page, PROT_NONE), 0);
    const int widths[] = {1, 3, 4, 5, 7, 8, 9, 10, 11, 15, 16, 17, 21, 31, 32, 33, 640, 800};
    const int height = 3, source_pad = 5, target_pad = 3;   // pitches of no special alignment
    for (int p = 0; p <= int(pack_path_supported()); ++p) {
        for (int bytes : {3, 4}) {
            for (TexelOrder order : {TexelOrder::bgrx, TexelOrder::rgbx}) {
                for (int width : widths) {
                    SCOPED_TRACE(testing::Message() << "path " << p << ", " << bytes << " bytes, "
                                                    << (order == TexelOrder::bgrx ? "bgrx" : "rgbx") << ", width "
                                                    << width);
                    const int source_pitch = bytes * width + source_pad, target_pitch = 4 * width + target_pad;
                    const std::size_t source_size = std::size_t(height - 1) * source_pitch + bytes * width;
                    ASSERT_LE(source_size, room);
                    std::uint8_t* source = pages + room - source_size;
                    for (std::size_t i = 0; i < source_size; ++i)
                        source[i] = std::uint8_t(i * 37 + (i >> 8) * 11 + 1);
                    std::vector<std::uint8_t> target(std::size_t(height) * target_pitch, 0x5A);
                    pack_screen(source, source_pitch, bytes, target.data(), target_pitch, width, height, order,
                                PackPath(p));
                    int wrong = 0;
                    for (int y = 0; y < height; ++y) {
                        for (int x = 0; x < target_pitch; ++x) {
                            int channel = x % 4;   // B, G, R in the source
                            if (order == TexelOrder::rgbx && channel != 3)
                                channel = 2 - channel;
                            std::uint8_t want = 0x5A;
                            if (x < 4 * width)
                                want = channel == 3 ? 255
                                                    : source[std::size_t(y) * source_pitch + bytes * (x / 4) + channel];
                            if (target[std::size_t(y) * target_pitch + x] != want && wrong++ < 4)
                                ADD_FAILURE() << "row " << y << ", byte " << x;
                        }
                    }
                    EXPECT_EQ(wrong, 0);
                }
            }
        }
    }
    munmap(pages, room + page);
}

// The music as the window player plays it: through the sound device where there is
// one, else the silent sink that keeps real time (as on the test machines).
TEST(LiveMusic, PauseHoldsThePositionAndResumesWhereItStood)
{
    using namespace std::chrono_literals;
    auto row = [](std::uint32_t raw) { return int(raw >> 16); };   // order 0 lasts 3.7 s: 64 rows of 58 ms
    {
        LiveMusic music;
        music.init();
        music.load(Module1Image, module1_image_size);
        music.start();
        music.play();
        std::uint32_t start = music.position();
        std::this_thread::sleep_for(400ms);
        music.pause(true);
        std::uint32_t paused = music.position();
        ASSERT_EQ(paused & 0xFFFF, 0u) << "still in order 0";
        int before = row(paused) - row(start);
        EXPECT_GE(before, 4);                       // about 7 rows played in 400 ms
        std::this_thread::sleep_for(1000ms);
        EXPECT_EQ(music.position(), paused);        // nothing moves while paused
        music.pause(false);
        std::this_thread::sleep_for(100ms);
        int after = row(music.position()) - row(paused);
        EXPECT_GE(after, 0);
        EXPECT_LE(after, 4) << "the pause's second was not skipped over";   // 100 ms: about 2 rows
        music.free();
    }
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

} // namespace
} // namespace mirelo
