// The headless backend: its simulated clock, music positions in lockstep with the
// clock, the frame and audio sinks, scripted presses and captures, and the
// count-down text, all through the platform door with the real libopenmpt.
#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numbers>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/module_player.h"
#include "platform/platform.h"
#include "platform/text.h"
#include "platform/video_writer.h"
#include "scenes/scenes.h"
#include "shell/shell.h"

namespace mirelo {
namespace {

namespace fs = std::filesystem;

// ---------------------------------------------------------------- fixtures

// A 1-channel XM: 2 orders of 64 rows at speed 3, tempo 130 (2544 frames a row at
// 44.1 kHz), one looping 64-sample sine, a note every 16 rows.
std::vector<std::uint8_t> make_test_module()
{
    std::vector<std::uint8_t> m;
    auto u8 = [&](unsigned v) { m.push_back(std::uint8_t(v)); };
    auto u16 = [&](unsigned v) { u8(v & 0xFF); u8(v >> 8); };
    auto u32 = [&](unsigned v) { u16(v & 0xFFFF); u16(v >> 16); };
    auto text = [&](const char* s, std::size_t n) { for (std::size_t i = 0; i < n; ++i) u8(i < std::strlen(s) ? s[i] : 0); };
    text("Extended Module: ", 17);
    text("platform test", 20);
    u8(0x1A);
    text("mirelo tests", 20);
    u16(0x0104);
    u32(276);                 // header size, from this field on
    u16(2); u16(0); u16(1); u16(2); u16(1); u16(1); u16(3); u16(130);
    for (int i = 0; i < 256; ++i)
        u8(i < 2 ? i : 0);    // order table: pattern 0, then 1
    for (int p = 0; p < 2; ++p) {
        u32(9); u8(0); u16(64);
        u16(4 * 3 + 60);      // packed size: four notes, 60 empty cells
        for (int row = 0; row < 64; ++row) {
            if (row % 16 == 0) { u8(0x83); u8(49 + p * 5 + row / 16); u8(1); }
            else u8(0x80);
        }
    }
    u32(263);                 // instrument header size
    text("sine", 22); u8(0); u16(1);
    u32(40);                  // sample header size
    for (int i = 0; i < 96 + 48 + 48 + 10 + 4; ++i)
        u8(0);                // keymap, envelopes, envelope settings, vibrato
    u16(0);                   // fadeout
    for (int i = 0; i < 22; ++i)
        u8(0);
    u32(128); u32(0); u32(128);   // length, loop start, loop length in bytes
    u8(64); u8(0); u8(0x11); u8(128); u8(0); u8(0);
    text("sine", 22);
    int previous = 0;
    for (int i = 0; i < 64; ++i) {
        int s = int(std::lround(12000 * std::sin(2 * std::numbers::pi * i / 64)));
        u16(std::uint16_t(std::int16_t(s - previous)));   // deltas
        previous = s;
    }
    return m;
}

const std::vector<std::uint8_t>& test_module()
{
    static const std::vector<std::uint8_t> module = make_test_module();
    return module;
}

constexpr int frames_per_row = 2544;

struct TempDir {
    fs::path path;
    TempDir()
    {
        char name[] = "/tmp/mirelo-platform-XXXXXX";
        path = mkdtemp(name);
    }
    ~TempDir() { fs::remove_all(path); }
    std::string operator/(const char* name) const { return (path / name).string(); }
};

std::vector<std::uint8_t> read_bytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// R, G, B bytes of an 800 x 600 PNG; empty when it cannot be read.
std::vector<std::uint8_t> read_png_rgb(const std::string& path)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return {};
    image.format = PNG_FORMAT_RGB;
    std::vector<std::uint8_t> rgb(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr) || image.width != 800 || image.height != 600)
        return {};
    return rgb;
}

// A started headless platform with the display set up as the shell does it.
struct Headless {
    ScreenLock lock{};
    explicit Headless(PlatformOptions options = {})
    {
        options.headless = true;
        started = platform_start(options);
        window_create();
        display_open();
        if (!display_set_mode(24))
            display_set_mode(32);
        display_create_surface();
    }
    ~Headless() { platform_stop(); }
    void fill_and_present(std::uint8_t value)
    {
        ASSERT_EQ(display_lock(&lock), LockResult::ok);
        std::memset(lock.pixels, value, std::size_t(lock.pitch) * lock.height);
        display_unlock();
    }
    void start_test_music(int volume = 100)
    {
        music_init();
        music_set_volume(volume);
        music_load(test_module().data(), test_module().size());
        music_start();
        music_play();
    }
    bool started = false;
};

int order_of(std::uint32_t raw) { return int(raw & 0xFFFF); }
int row_of(std::uint32_t raw) { return int(raw >> 16); }

// ---------------------------------------------------------------- clock

void wait_refreshes(int count)
{
    for (int i = 0; i < count; ++i)
        display_wait_vertical_blank();
}

// Milliseconds of n refreshes at 60 Hz, as the clock reads them (truncated).
std::uint32_t ms_of_refreshes(long n) { return std::uint32_t(n * 1000 / 60); }

TEST(HeadlessClock, RefreshGridWhateverTheFrameRate)
{
    for (int fps : {10, 25, 30, 60, 144}) {
        PlatformOptions options;
        options.fps = fps;
        Headless h(options);
        EXPECT_EQ(clock_ticks_ms(), 0u);
        // A scene that never waits: 60 presents a second.
        for (int i = 0; i < 61; ++i)
            h.fill_and_present(0);
        EXPECT_EQ(clock_ticks_ms(), 1000u) << fps;
        // The hold between the parts.
        wait_refreshes(150);
        EXPECT_EQ(clock_ticks_ms(), 3500u) << fps;
        // "Wait, then present" costs one refresh: the closing fade, then the fade-in.
        for (int i = 0; i < 52; ++i) {
            display_wait_vertical_blank();
            h.fill_and_present(0);
        }
        EXPECT_EQ(clock_ticks_ms(), ms_of_refreshes(210 + 52)) << fps;
        for (int i = 0; i < 64; ++i) {
            display_wait_vertical_blank();
            h.fill_and_present(0);
        }
        EXPECT_EQ(clock_ticks_ms(), ms_of_refreshes(210 + 52 + 64)) << fps;
        // A count-down step is one captured frame; the next present shows at once when
        // the step outlasted a refresh, else at the next refresh.
        display_draw_text(0, 0, "<100>", 5, 200);
        const std::uint32_t after_text = std::uint32_t((326 * 1000 * fps + 60 * 1000) / (60 * fps));
        EXPECT_EQ(clock_ticks_ms(), after_text) << fps;
        h.fill_and_present(0);
        EXPECT_EQ(clock_ticks_ms(), fps > 60 ? ms_of_refreshes(327) : after_text) << fps;
        EXPECT_EQ(clock_utc_seconds(), 2);
    }
}

// The shell's own "wait, then present" loop: one refresh a step on the simulated clock.
TEST(HeadlessClock, EndOfThePartFadesInOverSixtyFourRefreshes)
{
    for (int fps : {25, 60, 144}) {
        PlatformOptions options;
        options.headless = true;
        options.fps = fps;
        ASSERT_TRUE(platform_start(options));
        quit_requested = 0;
        ASSERT_TRUE(start_up());
        wait_refreshes(1);
        const std::uint32_t before = clock_ticks_ms();
        end_of_part_one();
        EXPECT_EQ(clock_ticks_ms() - before, ms_of_refreshes(1 + 64) - ms_of_refreshes(1)) << fps;
        platform_stop();
    }
}

// ---------------------------------------------------------------- music

TEST(HeadlessMusic, NothingPlayingReadsAllOnes)
{
    struct Case { const char* name; bool init, load, good_image, play, free_after; };
    const Case cases[] = {
        {"before init", false, false, true, false, false},
        {"loaded without init", false, true, true, true, false},
        {"loaded, not played", true, true, true, false, false},
        {"bad image", true, true, false, true, false},
        {"after free", true, true, true, true, true},
    };
    const std::uint8_t junk[64] = {1, 2, 3};
    for (const Case& c : cases) {
        Headless h;
        if (c.init)
            music_init();
        if (c.load)
            c.good_image ? music_load(test_module().data(), test_module().size()) : music_load(junk, sizeof junk);
        if (c.play)
            music_play();
        if (c.free_after)
            music_free();
        EXPECT_EQ(music_position_raw(), 0xFFFFFFFFu) << c.name;
    }
    Headless h;
    music_free();             // nothing initialised: nothing happens
    music_free();
    EXPECT_EQ(music_position_raw(), 0xFFFFFFFFu);
}

struct Wav {
    std::vector<std::uint8_t> bytes;
    std::uint32_t u32(std::size_t at) const { return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | std::uint32_t(bytes[at + 3]) << 24; }
    std::uint16_t u16(std::size_t at) const { return std::uint16_t(bytes[at] | bytes[at + 1] << 8); }
    std::int16_t sample(long frame, int channel) const { return std::int16_t(u16(44 + 4 * std::size_t(frame) + 2 * channel)); }
    long frames() const { return long(bytes.size() - 44) / 4; }
};

// The audio rendered (the WAV's length) is the simulated time in audio frames.
TEST(HeadlessMusic, BusyWaitEndsAtTheFirstAudioFrameOfTheRow)
{
    struct Target { int order, row; };
    const Target targets[] = {{0, 1}, {0, 16}, {0, 63}, {1, 0}, {1, 37}};
    for (const Target& t : targets) {
        TempDir dir;
        std::string path = dir / "out.wav";
        std::uint32_t raw = 0;
        {
            PlatformOptions options;
            options.audio_path = path.c_str();
            Headless h(options);
            h.start_test_music();
            do
                raw = music_position_raw();
            while (order_of(raw) * 256 + row_of(raw) < t.order * 256 + t.row);
        }
        EXPECT_EQ(order_of(raw), t.order);
        EXPECT_EQ(row_of(raw), t.row);
        // The row starts at frame start; the first read that reports it is the one
        // made once that frame has been heard.
        long start = long(t.order * 64 + t.row) * frames_per_row;
        EXPECT_EQ(Wav{read_bytes(path)}.frames(), start + 1) << t.order << ":" << t.row;
    }
}

// A scene that reads the position (twice, as some do) and presents every frame: no
// music passes between its presents, and a 60 fps dump holds each frame once.
TEST(HeadlessMusic, ReadsBetweenPresentsLetNoMusicPass)
{
    TempDir dir;
    std::string frames = dir / "frames", wav = dir / "out.wav";
    std::vector<int> rows_seen;
    {
        PlatformOptions options;
        options.frames_dir = frames.c_str();
        options.audio_path = wav.c_str();
        Headless h(options);
        h.start_test_music();
        for (int n = 0; n < 120; ++n) {
            std::uint32_t raw = music_position_raw();
            EXPECT_EQ(music_position_raw(), raw);
            rows_seen.push_back(row_of(raw));
            h.fill_and_present(std::uint8_t(n + 1));
        }
    }   // the frames end with the one holding the last present, and so does the sound
    EXPECT_EQ(Wav{read_bytes(wav)}.frames(), 120 * 735);
    // Frame n is read at refresh n - 1, before its present waits for refresh n, and
    // reports the row of the last audio frame heard by then.
    for (int n = 0; n < 120; ++n)
        EXPECT_EQ(rows_seen[std::size_t(n)], n < 2 ? 0 : ((n - 1) * 735 - 1) / frames_per_row % 64) << n;
    for (int n = 0; n < 120; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "frames/%06d.png", n);
        std::vector<std::uint8_t> rgb = read_png_rgb(dir / name);
        ASSERT_FALSE(rgb.empty()) << name;
        EXPECT_EQ(rgb[0], n + 1) << name;
    }
    EXPECT_FALSE(fs::exists(dir / "frames/000120.png"));
}

TEST(HeadlessMusic, SongLoopsForever)
{
    Headless h;
    h.start_test_music();
    wait_refreshes(60 * 8);            // 8 s: past the 7.384 s end
    std::uint32_t raw = music_position_raw();
    // 8 s is 352800 frames; the song is 128 rows: 352800 - 325632 = 27168, row 10.
    EXPECT_EQ(order_of(raw), 0);
    EXPECT_EQ(row_of(raw), 10);
}

// ---------------------------------------------------------------- sinks

TEST(HeadlessFrames, EveryBoundaryGetsTheScreenAsItIs)
{
    for (bool refuse_24 : {false, true}) {
        TempDir dir;
        {
            PlatformOptions options;
            options.refuse_24_bits = refuse_24;
            std::string frames = dir / "frames";
            options.frames_dir = frames.c_str();
            Headless h(options);
            ASSERT_TRUE(h.started);
            h.fill_and_present(10);           // frame 0
            h.fill_and_present(20);           // the next refresh: frame 1
            display_wait_vertical_blank();    // frames 2, 3: still
            display_wait_vertical_blank();
            for (int i = 0; i < 2000; ++i)    // a busy wait: over 2.5 refreshes, boundaries 3 to 5
                music_position_raw();
            h.fill_and_present(30);           // a refresh has passed: shown at once; the
                                              // frames end with frame 6, which holds it
            EXPECT_EQ(h.lock.pitch, refuse_24 ? 3200 : 2400);
        }
        const int expected[] = {10, 20, 20, 20, 20, 20, 30};
        int count = 0;
        for (const auto& entry : fs::directory_iterator(dir.path / "frames"))
            count += entry.path().extension() == ".png";
        EXPECT_EQ(count, 7);
        for (int n = 0; n < 7; ++n) {
            char name[32];
            std::snprintf(name, sizeof name, "frames/%06d.png", n);
            std::vector<std::uint8_t> rgb = read_png_rgb(dir / name);
            ASSERT_EQ(rgb.size(), 800u * 600 * 3) << name;
            EXPECT_EQ(rgb[0], expected[n]) << name;
            EXPECT_EQ(rgb[rgb.size() - 1], expected[n]) << name;
        }
    }
}


// The frames are copies made behind the frame loop's back: each must still be the
// screen exactly as the core left it, with what the core never rewrites carried
// over (the border, the lines between the picture's, the count-down's text), each
// count-down step one frame and a held picture in several frames at 144 fps. A
// plain copy of the screen kept here at every write is the reference.
TEST(HeadlessFrames, SampledPicturesAreTheScreenAsLeftWithWhatCarriesOver)
{
    for (bool refuse_24 : {false, true}) {
        TempDir dir;
        std::vector<std::vector<std::uint8_t>> shown;   // R, G, B of each picture sampled, in order
        {
            PlatformOptions options;
            options.refuse_24_bits = refuse_24;
            options.fps = 144;
            options.quiet = true;
            std::string frames = dir / "frames";
            options.frames_dir = frames.c_str();
            Headless h(options);
            ASSERT_TRUE(h.started);
            ASSERT_EQ(display_lock(&h.lock), LockResult::ok);
            const int pitch = h.lock.pitch, bytes = pitch / 800;
            std::vector<std::uint8_t> mirror(std::size_t(pitch) * 600, 0x20);
            std::memcpy(h.lock.pixels, mirror.data(), mirror.size());
            display_unlock();
            auto keep = [&] {
                std::vector<std::uint8_t> rgb(800 * 600 * 3);
                for (int i = 0; i < 800 * 600; ++i)
                    for (int c = 0; c < 3; ++c)
                        rgb[3 * i + c] = mirror[std::size_t(i / 800) * pitch + std::size_t(i % 800) * bytes + 2 - c];
                shown.push_back(std::move(rgb));
            };
            int w = 0, hgt = 0;
            display_measure_text("<100>", 5, &w, &hgt);
            for (int grey : {255, 200, 150}) {   // three count-down steps, one frame each
                display_draw_text((800 - w) / 2, (600 - hgt) / 2, "<100>", 5, std::uint8_t(grey));
                text_draw(mirror.data(), pitch, bytes, 800, 600, (800 - w) / 2, (600 - hgt) / 2, "<100>", 5,
                          std::uint8_t(grey));
                keep();
            }
            // Presents as the presenter makes them: only the even lines of the picture
            // area, so the text stays on the odd ones and the border around them.
            for (int value : {40, 90, 140, 190}) {
                ASSERT_EQ(display_lock(&h.lock), LockResult::ok);
                for (int y = 100; y < 500; y += 2)
                    for (std::size_t i = 80 * bytes; i < 720 * std::size_t(bytes); ++i) {
                        const auto v = std::uint8_t(value + y + i);
                        h.lock.pixels[std::size_t(y) * pitch + i] = v;
                        mirror[std::size_t(y) * pitch + i] = v;
                    }
                display_unlock();
                keep();
                if (value == 90)
                    wait_refreshes(3);   // held: the next present is at once, 3 refreshes on
            }
        }
        std::vector<std::vector<std::uint8_t>> distinct;
        std::vector<int> runs;
        for (int n = 0;; ++n) {
            char name[32];
            std::snprintf(name, sizeof name, "frames/%06d.png", n);
            if (!fs::exists(dir / name))
                break;
            std::vector<std::uint8_t> rgb = read_png_rgb(dir / name);
            ASSERT_FALSE(rgb.empty()) << name;
            if (distinct.empty() || rgb != distinct.back()) {
                distinct.push_back(std::move(rgb));
                runs.push_back(0);
            }
            ++runs.back();
        }
        ASSERT_EQ(distinct.size(), shown.size());
        for (std::size_t i = 0; i < shown.size(); ++i)
            EXPECT_TRUE(distinct[i] == shown[i]) << "picture " << i << ", " << (refuse_24 ? 32 : 24) << " bits";
        ASSERT_EQ(runs.size(), 7u);
        EXPECT_EQ(runs[0] + runs[1] + runs[2], 3);   // each step one frame
        EXPECT_GE(runs[4], 6);                        // 3 refreshes of 2.4 frames, give or take the phase
        EXPECT_LE(runs[4], 8);
    }
}

TEST(HeadlessAudio, WavHoldsTheMusicAsHeardWithTheVolume)
{
    TempDir dir;
    std::string path = dir / "out.wav";
    {
        PlatformOptions options;
        options.audio_path = path.c_str();
        Headless h(options);
        ASSERT_TRUE(h.started);
        wait_refreshes(30);           // 0.5 s before the music
        h.start_test_music(100);
        wait_refreshes(60);           // 1 s at full volume
        music_set_volume(0);
        wait_refreshes(30);           // 0.5 s silent, the song goes on
        music_set_volume(50);
        wait_refreshes(30);           // 0.5 s at half volume
        music_free();
        wait_refreshes(30);           // 0.5 s after the free
    }
    Wav wav{read_bytes(path)};
    ASSERT_GE(wav.bytes.size(), 44u);
    EXPECT_EQ(std::memcmp(wav.bytes.data(), "RIFF", 4), 0);
    EXPECT_EQ(wav.u32(4), wav.bytes.size() - 8);
    EXPECT_EQ(std::memcmp(wav.bytes.data() + 8, "WAVEfmt ", 8), 0);
    EXPECT_EQ(wav.u16(20), 1);        // PCM
    EXPECT_EQ(wav.u16(22), 2);
    EXPECT_EQ(wav.u32(24), 44100u);
    EXPECT_EQ(wav.u16(34), 16);
    EXPECT_EQ(wav.u32(40), wav.bytes.size() - 44);
    ASSERT_EQ(wav.frames(), 3 * 44100);

    // The same module rendered on its own is the reference, frame for frame.
    ModulePlayer reference;
    ASSERT_TRUE(reference.load(test_module().data(), test_module().size()));
    std::vector<float> ref(2 * 88200);
    reference.render(ref.data(), 88200, 100);
    long mismatches = 0, loud = 0;
    for (long f = 0; f < 3 * 44100; ++f) {
        for (int ch = 0; ch < 2; ++ch) {
            int expected = 0;
            if (f >= 22050 && f < 66150)
                expected = float_to_s16(ref[2 * (f - 22050) + ch]);
            else if (f >= 88200 && f < 110250)
                expected = float_to_s16(ref[2 * (f - 22050) + ch] * 0.5f);
            mismatches += wav.sample(f, ch) != expected;
            loud += expected != 0;
        }
    }
    EXPECT_EQ(mismatches, 0);
    EXPECT_GT(loud, 100000);          // the reference is not silence itself
}

// A short run touching every sink: count-down, music with a volume change, presses,
// captures; done twice, the files must match byte for byte.
void scripted_run(const TempDir& dir, const char* sub)
{
    fs::create_directories(dir.path / sub);
    std::string frames = (dir.path / sub / "frames").string();
    std::string wav = (dir.path / sub / "audio.wav").string();
    PlatformOptions options;
    options.frames_dir = frames.c_str();
    options.audio_path = wav.c_str();
    options.presses[0] = {key_m, 0.3};
    options.press_count = 1;
    options.captures[0].module = 1;
    options.captures[0].position = 20;
    std::snprintf(options.captures[0].path, sizeof options.captures[0].path, "%s/%s/capture.png",
                  dir.path.c_str(), sub);
    options.capture_count = 1;
    Headless h(options);
    for (int step = 0; step < 5; ++step) {
        char text[6];
        std::snprintf(text, sizeof text, "<%03d>", 100 - 2 * step);
        int w, hgt;
        display_measure_text(text, 5, &w, &hgt);
        display_draw_text((800 - w) / 2, (600 - hgt) / 2, text, 5, std::uint8_t(250 - 5 * step));
    }
    h.start_test_music(75);
    for (int i = 0; i < 90; ++i) {
        std::uint32_t raw = music_position_raw();
        ASSERT_EQ(display_lock(&h.lock), LockResult::ok);
        for (int y = 0; y < 600; y += 2)
            std::memset(h.lock.pixels + y * h.lock.pitch, (row_of(raw) * 7 + y) & 0xFF, std::size_t(h.lock.pitch));
        display_unlock();
        if (i == 45)
            music_set_volume(30);
    }
}

TEST(HeadlessRuns, TwoRunsGiveIdenticalFiles)
{
    TempDir dir;
    scripted_run(dir, "a");
    scripted_run(dir, "b");
    long files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(dir.path / "a")) {
        if (!entry.is_regular_file())
            continue;
        fs::path other = dir.path / "b" / fs::relative(entry.path(), dir.path / "a");
        EXPECT_EQ(read_bytes(entry.path()), read_bytes(other)) << entry.path();
        ++files;
    }
    // 5 count-down frames, then 90 presents a refresh apart (the first at once):
    // 95 frames up to the one holding the last present; the capture, the WAV.
    EXPECT_EQ(files, 95 + 2);
    EXPECT_TRUE(fs::exists(dir.path / "a" / "capture.png"));
}

// ---------------------------------------------------------------- input

TEST(HeadlessInput, PressesArriveAtTheirSimulatedTimes)
{
    PlatformOptions options;
    options.presses[0] = {key_m, 0.5};
    options.presses[1] = {key_z, 0.25};   // out of order on purpose
    options.press_count = 2;
    Headless h(options);
    WindowMessage m;
    wait_refreshes(14);
    EXPECT_FALSE(message_waiting());      // 14/60 s < 0.25 s
    wait_refreshes(1);
    ASSERT_TRUE(message_waiting());
    ASSERT_TRUE(message_take(&m));
    EXPECT_EQ(m.kind, message_key_down);
    EXPECT_EQ(m.key, key_z);
    EXPECT_EQ(m.wparam, std::uint32_t(key_z));
    EXPECT_FALSE(message_waiting());
    wait_refreshes(15);
    ASSERT_TRUE(message_take(&m));
    EXPECT_EQ(m.key, key_m);

    message_post(message_close, 0);
    message_post(message_quit, 0);
    ASSERT_TRUE(message_take(&m));
    EXPECT_EQ(m.kind, message_close);
    EXPECT_FALSE(message_take(&m));       // the quit message is taken out and reported as such
    EXPECT_FALSE(message_waiting());
}

TEST(HeadlessCaptures, WrittenAtTheFirstFrameAtThePositionThenEscape)
{
    TempDir dir;
    std::string first = dir / "one.png", second = dir / "two.png";
    PlatformOptions options;
    options.captures[0] = {1, 8, {}};
    options.captures[1] = {2, 0, {}};
    std::snprintf(options.captures[0].path, 512, "%s", first.c_str());
    std::snprintf(options.captures[1].path, 512, "%s", second.c_str());
    options.capture_count = 2;
    options.quit_after_captures = true;
    Headless h(options);
    h.start_test_music();
    for (int i = 0; i < 60; ++i) {
        std::uint32_t raw = music_position_raw();
        h.fill_and_present(std::uint8_t(row_of(raw) * 3));
    }
    EXPECT_FALSE(fs::exists(second));
    EXPECT_FALSE(message_waiting());
    music_free();
    h.start_test_music();                  // the second module loaded
    music_position_raw();                  // a scene sees position 0, then draws
    h.fill_and_present(99);
    std::vector<std::uint8_t> one = read_png_rgb(first), two = read_png_rgb(second);
    ASSERT_FALSE(one.empty());
    ASSERT_FALSE(two.empty());
    EXPECT_EQ(one[0], 8 * 3);              // the frame drawn once row 8 was reached
    EXPECT_EQ(two[0], 99);
    WindowMessage m;
    ASSERT_TRUE(message_take(&m));
    EXPECT_EQ(m.kind, message_key_down);
    EXPECT_EQ(m.key, key_escape);
}

// A reader that opens the WAV while it grows finds a header describing whole frames
// that are all there; at the end the header describes exactly the file.
// The frame encoder's PNGs: the pictures back exactly, whatever the size and depth,
// the same bytes with and without the shuffled row filter, and a zlib stream whose
// check value zlib accepts (it is computed apart from zlib).
TEST(PngEncoder, RoundTripsAtEverySizeAndDepth)
{
    const bool shuffled = png_rows_shuffled;
    const int sizes[][2] = {{1, 1}, {2, 3}, {5, 2}, {6, 1}, {7, 4}, {33, 9}, {800, 600}, {1851, 7}};
    std::uint32_t seed = 99;
    for (const auto& size : sizes)
        for (int bytes : {3, 4}) {
            const int w = size[0], h = size[1], stride = w * bytes + 5;
            std::vector<std::uint8_t> pixels(std::size_t(stride) * h);
            for (std::size_t i = 0; i < pixels.size(); ++i)   // runs of equal pixels, as the screen has, and noise
                pixels[i] = i % 97 < 40 ? std::uint8_t(i / 97) : std::uint8_t((seed = seed * 1103515245u + 12345u) >> 24);
            std::vector<std::uint8_t> png, plain;
            png_rows_shuffled = shuffled;
            encode_png_bgr(w, h, pixels.data(), stride, bytes, &png);
            png_rows_shuffled = false;
            encode_png_bgr(w, h, pixels.data(), stride, bytes, &plain);
            png_rows_shuffled = shuffled;
            const std::string what = std::to_string(w) + " x " + std::to_string(h) + ", " + std::to_string(bytes);
            ASSERT_FALSE(png.empty()) << what;
            EXPECT_TRUE(png == plain) << what;

            // The IDAT's zlib stream inflates to the filtered rows, check value and all.
            ASSERT_EQ(std::memcmp(png.data() + 37, "IDAT", 4), 0) << what;
            const uLong idat = uLong(png[33]) << 24 | uLong(png[34]) << 16 | uLong(png[35]) << 8 | png[36];
            std::vector<std::uint8_t> raw(std::size_t(1 + 3 * w) * h);
            uLongf raw_size = uLongf(raw.size());
            EXPECT_EQ(uncompress(raw.data(), &raw_size, png.data() + 41, idat), Z_OK) << what;
            EXPECT_EQ(raw_size, raw.size()) << what;

            png_image image{};
            image.version = PNG_IMAGE_VERSION;
            ASSERT_TRUE(png_image_begin_read_from_memory(&image, png.data(), png.size())) << what;
            image.format = PNG_FORMAT_BGR;
            std::vector<std::uint8_t> back(PNG_IMAGE_SIZE(image));
            ASSERT_TRUE(png_image_finish_read(&image, nullptr, back.data(), 0, nullptr)) << what;
            bool same = true;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    for (int c = 0; c < 3; ++c)
                        same = same && back[std::size_t(y * w + x) * 3 + c] == pixels[std::size_t(y) * stride + x * bytes + c];
            EXPECT_TRUE(same) << what;
        }
}

TEST(WavStream, HeaderValidWhileItGrows)
{
    TempDir dir;
    std::string path = dir / "grow.wav";
    std::vector<float> second(2 * 44100, 0.25f);
    WavStream wav;
    ASSERT_TRUE(wav.open(path.c_str()));
    for (int step = 0; step < 5; ++step) {
        Wav now{read_bytes(path)};
        ASSERT_GE(now.bytes.size(), 44u) << step;
        EXPECT_EQ(std::memcmp(now.bytes.data(), "RIFF", 4), 0);
        EXPECT_EQ(std::memcmp(now.bytes.data() + 36, "data", 4), 0);
        EXPECT_EQ(now.u32(4), now.u32(40) + 36);
        EXPECT_EQ(now.u32(40) % 4, 0u);
        EXPECT_LE(now.u32(40), now.bytes.size() - 44) << step;
        EXPECT_GE(now.u32(40), std::uint32_t(step > 0 ? step - 1 : 0) * 44100 * 4) << step;   // at most a second behind
        ASSERT_TRUE(wav.write(second.data(), 44100 / 2));
        ASSERT_TRUE(wav.write(second.data(), 44100 / 2));
    }
    ASSERT_TRUE(wav.finish());
    Wav done{read_bytes(path)};
    EXPECT_EQ(done.u32(40), done.bytes.size() - 44);
    EXPECT_EQ(done.frames(), 5 * 44100);
    EXPECT_EQ(done.sample(0, 0), float_to_s16(0.25f));
}

// ---------------------------------------------------------------- start-up and text

TEST(PlatformStart, RefusesOutputsThatCannotBeWritten)
{
    TempDir dir;
    std::FILE* f = std::fopen((dir / "plain").c_str(), "w");
    std::fclose(f);
    std::string under_file = dir / "plain/frames", missing = dir / "no/such/folder/out.wav";
    std::string good_frames = dir / "frames", good_wav = dir / "out.wav";
    struct Case { const char* frames; const char* audio; bool ok; };
    const Case cases[] = {
        {under_file.c_str(), nullptr, false},
        {nullptr, missing.c_str(), false},
        {good_frames.c_str(), missing.c_str(), false},
        {nullptr, "/dev/full", false},    // the header itself cannot be written
        {good_frames.c_str(), good_wav.c_str(), true},
    };
    for (const Case& c : cases) {
        PlatformOptions options;
        options.headless = true;
        options.frames_dir = c.frames;
        options.audio_path = c.audio;
        EXPECT_EQ(platform_start(options), c.ok) << (c.frames ? c.frames : "-") << " " << (c.audio ? c.audio : "-");
        platform_stop();
    }
}

TEST(HeadlessText, CountDownCellIsOpaqueGreyOnBlack)
{
    for (bool refuse_24 : {false, true}) {
        PlatformOptions options;
        options.refuse_24_bits = refuse_24;
        Headless h(options);
        int w = 0, hgt = 0;
        display_measure_text("<100>", 5, &w, &hgt);
        EXPECT_EQ(w, 637);
        EXPECT_EQ(hgt, 251);
        ASSERT_EQ(display_lock(&h.lock), LockResult::ok);
        std::memset(h.lock.pixels, 0x55, std::size_t(h.lock.pitch) * h.lock.height);
        display_unlock();
        int x = (800 - w) / 2, y = (600 - hgt) / 2;
        display_draw_text(x, y, "<100>", 5, 251);
        ASSERT_EQ(display_lock(&h.lock), LockResult::ok);
        int bytes = h.lock.pitch / 800;
        auto at = [&](int px, int py) { return h.lock.pixels + py * h.lock.pitch + px * bytes; };
        int brightest = 0;
        long inked = 0;
        for (int py = y; py < y + hgt; ++py)
            for (int px = x; px < x + w; ++px) {
                const std::uint8_t* p = at(px, py);
                ASSERT_TRUE(p[0] == p[1] && p[1] == p[2]) << px << "," << py;
                if (bytes == 4) {
                    ASSERT_EQ(p[3], 0);
                }
                brightest = std::max(brightest, int(p[0]));
                inked += p[0] != 0;
            }
        EXPECT_EQ(brightest, 251);
        EXPECT_GT(inked, 10000);
        EXPECT_EQ(*at(x, y), 0);          // the cell's corner: erased to black
        EXPECT_EQ(*at(x - 1, y), 0x55);   // outside the cell: untouched
        EXPECT_EQ(*at(x + w, y + hgt - 1), 0x55);
        EXPECT_EQ(*at(x, y + hgt), 0x55);
        display_unlock();
    }
}

// ---------------------------------------------------------------- video frames

// BT.709 at TV range, rounded: the colours every converter agrees on.
TEST(VideoFrames, YuvOfKnownColours)
{
    struct Case { std::uint8_t r, g, b, y, u, v; };
    const Case cases[] = {
        {0, 0, 0, 16, 128, 128},       {255, 255, 255, 235, 128, 128}, {255, 0, 0, 63, 102, 240},
        {0, 255, 0, 173, 42, 26},      {0, 0, 255, 32, 240, 118},      {128, 128, 128, 126, 128, 128},
    };
    for (const Case& c : cases) {
        std::uint8_t bgrx[2 * 2 * 4], yuv[6];
        for (int i = 0; i < 4; ++i) {
            bgrx[4 * i] = c.b, bgrx[4 * i + 1] = c.g, bgrx[4 * i + 2] = c.r, bgrx[4 * i + 3] = 0x77;
        }
        convert_to_yuv420(bgrx, 2, 2, yuv);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(yuv[i], c.y) << int(c.r) << "," << int(c.g) << "," << int(c.b);
        EXPECT_EQ(yuv[4], c.u) << int(c.r) << "," << int(c.g) << "," << int(c.b);
        EXPECT_EQ(yuv[5], c.v) << int(c.r) << "," << int(c.g) << "," << int(c.b);
    }
}

// The scaled picture's 4:2:0 made straight from the screen is the conversion of the
// scaled frame, byte for byte, at every size and depth.
TEST(VideoFrames, DirectYuvIsTheScaledFramesConversion)
{
    for (int bytes : {3, 4}) {
        std::vector<std::uint8_t> screen(std::size_t(800) * 600 * bytes);
        std::uint32_t seed = 12345;
        for (std::uint8_t& b : screen)
            b = std::uint8_t((seed = seed * 1103515245u + 12345u) >> 24);
        for (int scale = 1; scale <= 9; ++scale) {
            VideoFormat format;
            format.scale = scale == 9 ? 3 : scale;
            format.size = scale == 9 ? VideoSize::screen : VideoSize::picture;
            int width = 0, height = 0;
            video_dimensions(format, &width, &height);
            std::vector<std::uint8_t> scaled(std::size_t(width) * height * 4), reference(std::size_t(width) * height * 3 / 2);
            make_video_frame(format, screen.data(), 800 * bytes, bytes, scaled.data());
            convert_to_yuv420(scaled.data(), width, height, reference.data());
            std::vector<std::uint8_t> direct(reference.size(), 0xEE);
            make_video_frame_yuv(format, screen.data(), 800 * bytes, bytes, scaled.data(), direct.data());
            EXPECT_TRUE(direct == reference) << (scale == 9 ? "screen" : "scale " + std::to_string(scale)) << ", "
                                             << bytes << " bytes a pixel";
        }
    }
}

// A picture of red lines with the black ones between, as the presenter leaves it:
// above scale 1 every chroma sample is red's or black's, none a mix (the even count
// of video_drawn_lines); at scale 1 every one is the mix, and the lines' Y alternate.
TEST(VideoFrames, ChromaOfDrawnAndBlackLinesKeptApart)
{
    std::vector<std::uint8_t> screen(800 * 600 * 4, 0);
    for (int y = 100; y < 500; y += 2)
        for (int x = 80; x < 720; ++x)
            screen[std::size_t(y) * 3200 + std::size_t(x) * 4 + 2] = 255;
    for (int scale : {1, 2, 3, 4}) {
        VideoFormat format;
        format.scale = scale;
        int width = 0, height = 0;
        video_dimensions(format, &width, &height);
        std::vector<std::uint8_t> scaled(std::size_t(width) * height * 4), yuv(std::size_t(width) * height * 3 / 2);
        make_video_frame(format, screen.data(), 3200, 4, scaled.data());
        convert_to_yuv420(scaled.data(), width, height, yuv.data());
        const std::uint8_t* u = yuv.data() + std::size_t(width) * height;
        const std::uint8_t* v = u + std::size_t(width / 2) * (height / 2);
        long red = 0, black = 0, mixed = 0;
        for (std::size_t i = 0; i < std::size_t(width / 2) * (height / 2); ++i) {
            if (u[i] == 102 && v[i] == 240)
                ++red;
            else if (u[i] == 128 && v[i] == 128)
                ++black;
            else
                ++mixed;
        }
        const int drawn = video_drawn_lines(scale);
        if (scale == 1) {
            EXPECT_EQ(mixed, long(width / 2) * (height / 2));
            EXPECT_EQ(yuv[0], 63);
            EXPECT_EQ(yuv[std::size_t(width)], 16);
        } else {
            EXPECT_EQ(mixed, 0) << "scale " << scale;
            EXPECT_EQ(red, long(width / 2) * 200 * drawn / 2) << "scale " << scale;
            EXPECT_EQ(black, long(width / 2) * (height / 2) - red) << "scale " << scale;
        }
    }
}

} // namespace
} // namespace mirelo
