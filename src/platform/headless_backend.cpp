// --headless: no window, no audio device, no SDL_Init. A simulated clock moves on
// with every presented frame, vertical-blank wait, count-down step and position
// read; the music is rendered offline in lockstep with it, so positions are exact
// and two runs give the same frames and the same sound.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <vector>

#include "platform/cpu.h"
#include "platform/files.h"
#include "platform/frame_writer.h"
#include "platform/module_player.h"
#include "platform/platform_local.h"
#include "platform/text.h"

namespace mirelo {

namespace {

// Simulated time in units of 1 / (44100 * fps) s: a video frame is 44100 units and
// an audio frame fps units, both exact.
using SimTime = std::int64_t;

// A busy wait reads the position over and over; each read lets this much music
// pass, so the wait ends. 10 frames (0.23 ms) is far below a row (57 ms).
constexpr int frames_per_position_read = 10;
constexpr int render_chunk = 4096;

class HeadlessBackend final : public StoppableBackend {
public:
    HeadlessBackend(const PlatformOptions& options, std::FILE* wav);
    ~HeadlessBackend() override { stop(); }
    void stop() override;

    void window_create() override {}
    void window_destroy() override {}
    bool cpu_has_mmx() override { return cpu_reports_mmx(); }
    void show_message_box(const char* text) override { std::fprintf(stderr, "mirelo: %s\n", text); }

    bool message_waiting() override;
    bool message_take(WindowMessage* message) override;
    void message_post(int kind, std::uint32_t wparam) override;

    bool display_open() override { return true; }
    bool display_set_mode(int bpp) override;
    bool display_create_surface() override;
    void display_close() override { surface = false; }
    LockResult display_lock(ScreenLock* lock) override;
    void display_restore() override {}
    void display_unlock() override;
    void display_wait_vertical_blank() override { advance(units_per_video_frame); }
    void display_measure_text(const char* text, int length, int* width, int* height) override;
    void display_draw_text(int x, int y, const char* text, int length, std::uint8_t grey) override;

    std::uint32_t clock_ticks_ms() override { return std::uint32_t(now * 1000 / (std::int64_t(music_rate) * fps)); }
    int clock_utc_seconds() override { return 2; }

    void music_init() override { initialised = true; }
    void music_set_volume(int v) override { volume = std::clamp(v, 0, 100); }
    void music_load(const std::uint8_t* image, std::size_t size) override;
    void music_start() override {}
    void music_play() override { playing = initialised && player.loaded(); }
    std::uint32_t music_position_raw() override;
    void music_free() override;

private:
    void advance(SimTime units);
    void render_audio_to_now();
    void queue_due_presses();
    void arm_captures();
    void write_armed_captures();
    int bytes_per_pixel() const { return bpp ? bpp / 8 : 4; }

    PlatformOptions options;
    int fps;
    SimTime units_per_video_frame = music_rate;
    SimTime now = 0;
    long frames_written = 0;      // frame n shows the screen at time n / fps
    std::int64_t audio_frames = 0;

    int bpp = 0;
    bool surface = false;
    std::vector<std::uint8_t> screen = std::vector<std::uint8_t>(std::size_t(screen_width) * screen_height * 4);

    std::deque<WindowMessage> queue;
    struct TimedPress { SimTime at; int key; };
    std::vector<TimedPress> presses;
    std::size_t presses_queued = 0;

    enum class CaptureState : unsigned char { waiting, armed, written };
    std::vector<CaptureState> captures;
    int captures_left = 0;
    bool quit_queued = false;

    bool initialised = false, playing = false;
    int volume = 100;
    int module_number = 0;        // 1 for the first module loaded, 2 for the second
    ModulePlayer player;
    std::vector<float> mix = std::vector<float>(2 * render_chunk);

    FrameWriter frames;
    bool frames_on = false;
    std::FILE* wav;
    std::vector<std::uint8_t> wav_block = std::vector<std::uint8_t>(4 * render_chunk);
    bool wav_failed = false;
    bool stopped = false;
};

HeadlessBackend::HeadlessBackend(const PlatformOptions& o, std::FILE* wav_file)
    : options(o), fps(o.fps > 0 ? o.fps : 60), wav(wav_file)
{
    for (int i = 0; i < std::clamp(options.press_count, 0, max_scripted_presses); ++i) {
        const ScriptedPress& p = options.presses[i];
        double at = std::max(0.0, p.seconds) * music_rate * fps;
        presses.push_back({SimTime(std::llround(at)), p.key});
    }
    std::stable_sort(presses.begin(), presses.end(), [](const TimedPress& a, const TimedPress& b) { return a.at < b.at; });
    captures.assign(std::size_t(std::clamp(options.capture_count, 0, max_captures)), CaptureState::waiting);
    captures_left = int(captures.size());
    if (options.frames_dir) {
        frames.start(options.frames_dir);
        frames_on = true;
    }
    if (wav) {
        std::uint8_t placeholder[44] = {};
        wav_failed = std::fwrite(placeholder, 1, sizeof placeholder, wav) != sizeof placeholder;
    }
    text_open();
    queue_due_presses();
}

void HeadlessBackend::advance(SimTime units)
{
    SimTime until = now + units;
    // Every boundary from now on (inclusive) to until (exclusive) sees the screen as
    // it is: nothing changes it in between.
    if (frames_on) {
        for (; SimTime(frames_written) * units_per_video_frame < until; ++frames_written)
            frames.submit(frames_written, screen.data(), screen_width * bytes_per_pixel(), bytes_per_pixel());
    }
    now = until;
    render_audio_to_now();
    queue_due_presses();
}

// The audio up to now is rendered before anything changes what plays, so a
// volume change or a free takes effect exactly at the simulated moment it is made.
void HeadlessBackend::render_audio_to_now()
{
    std::int64_t due = now / fps;
    while (audio_frames < due) {
        int count = int(std::min<std::int64_t>(render_chunk, due - audio_frames));
        if (playing)
            player.render(mix.data(), count, volume);
        else
            std::fill(mix.begin(), mix.begin() + 2 * count, 0.0f);
        if (wav && !wav_failed) {
            std::uint8_t* bytes = wav_block.data();
            for (int i = 0; i < 2 * count; ++i) {   // little-endian whatever the host
                std::int16_t v = float_to_s16(mix[i]);
                bytes[2 * i] = std::uint8_t(v);
                bytes[2 * i + 1] = std::uint8_t(std::uint16_t(v) >> 8);
            }
            if (std::fwrite(bytes, 4, std::size_t(count), wav) != std::size_t(count)) {
                std::fprintf(stderr, "mirelo: cannot write %s\n", options.audio_path);
                wav_failed = true;
            }
        }
        audio_frames += count;
    }
}

void HeadlessBackend::queue_due_presses()
{
    for (; presses_queued < presses.size() && presses[presses_queued].at <= now; ++presses_queued) {
        int key = presses[presses_queued].key;
        queue.push_back({message_key_down, key, std::uint32_t(key)});
    }
}

void HeadlessBackend::arm_captures()
{
    if (!playing || captures_left == 0)
        return;
    std::uint32_t raw = player.position();
    int position = int(raw & 0xFF) * 256 + int((raw >> 16) & 0xFF);
    for (std::size_t i = 0; i < captures.size(); ++i) {
        const Capture& c = options.captures[i];
        if (captures[i] == CaptureState::waiting && c.module == module_number && position >= c.position)
            captures[i] = CaptureState::armed;
    }
}

void HeadlessBackend::write_armed_captures()
{
    for (std::size_t i = 0; i < captures.size(); ++i) {
        if (captures[i] != CaptureState::armed)
            continue;
        write_png_bgr(options.captures[i].path, screen_width, screen_height, screen.data(),
                      screen_width * bytes_per_pixel(), bytes_per_pixel());
        captures[i] = CaptureState::written;
        --captures_left;
    }
    if (options.quit_after_captures && !captures.empty() && captures_left == 0 && !quit_queued) {
        queue.push_back({message_key_down, key_escape, key_escape});
        quit_queued = true;
    }
}

bool HeadlessBackend::message_waiting()
{
    return !queue.empty();
}

bool HeadlessBackend::message_take(WindowMessage* message)
{
    if (queue.empty()) {   // nothing can arrive while the simulated clock stands still
        *message = {message_none, 0, 0};
        return true;
    }
    *message = queue.front();
    queue.pop_front();
    return message->kind != message_quit;
}

void HeadlessBackend::message_post(int kind, std::uint32_t wparam)
{
    queue.push_back({kind, kind == message_key_down ? int(wparam) : 0, wparam});
}

bool HeadlessBackend::display_set_mode(int bits)
{
    if ((bits == 24 && options.refuse_24_bits) || (bits != 24 && bits != 32))
        return false;
    bpp = bits;
    return true;
}

bool HeadlessBackend::display_create_surface()
{
    std::fill(screen.begin(), screen.end(), 0);
    surface = true;
    return true;
}

LockResult HeadlessBackend::display_lock(ScreenLock* lock)
{
    if (!surface || bpp == 0)
        return LockResult::failed;
    lock->pixels = screen.data();
    lock->pitch = screen_width * bytes_per_pixel();
    lock->height = screen_height;
    return LockResult::ok;
}

void HeadlessBackend::display_unlock()
{
    arm_captures();
    write_armed_captures();
    advance(units_per_video_frame);
}

void HeadlessBackend::display_measure_text(const char* text, int length, int* width, int* height)
{
    text_measure(text, length, width, height);
}

void HeadlessBackend::display_draw_text(int x, int y, const char* text, int length, std::uint8_t grey)
{
    if (surface && bpp)
        text_draw(screen.data(), screen_width * bytes_per_pixel(), bytes_per_pixel(), screen_width, screen_height,
                  x, y, text, length, grey);
    advance(units_per_video_frame);   // each count-down step is a frame, so captures show it
}

void HeadlessBackend::music_load(const std::uint8_t* image, std::size_t size)
{
    ++module_number;
    playing = false;
    if (!initialised || !player.load(image, size))
        player.unload();
}

std::uint32_t HeadlessBackend::music_position_raw()
{
    std::uint32_t raw = playing ? player.position() : position_nothing;
    arm_captures();
    advance(SimTime(frames_per_position_read) * fps);
    return raw;
}

void HeadlessBackend::music_free()
{
    playing = false;
    initialised = false;
    player.unload();
}

void HeadlessBackend::stop()
{
    if (stopped)
        return;
    stopped = true;
    if (frames_on && !frames.finish())
        std::fprintf(stderr, "mirelo: some frames in %s could not be written\n", options.frames_dir);
    frames_on = false;
    if (wav) {
        std::uint32_t data_bytes = std::uint32_t(audio_frames * 4);
        std::uint8_t h[44];
        auto u32 = [&](int at, std::uint32_t v) { for (int i = 0; i < 4; ++i) h[at + i] = std::uint8_t(v >> (8 * i)); };
        auto u16 = [&](int at, std::uint32_t v) { h[at] = std::uint8_t(v); h[at + 1] = std::uint8_t(v >> 8); };
        std::memcpy(h, "RIFF", 4);
        u32(4, 36 + data_bytes);
        std::memcpy(h + 8, "WAVEfmt ", 8);
        u32(16, 16);
        u16(20, 1);
        u16(22, 2);
        u32(24, music_rate);
        u32(28, music_rate * 4);
        u16(32, 4);
        u16(34, 16);
        std::memcpy(h + 36, "data", 4);
        u32(40, data_bytes);
        bool ok = !wav_failed && std::fseek(wav, 0, SEEK_SET) == 0 && std::fwrite(h, 1, 44, wav) == 44;
        ok = std::fclose(wav) == 0 && ok;
        if (!ok)
            std::fprintf(stderr, "mirelo: cannot finish %s\n", options.audio_path);
        wav = nullptr;
    }
    text_close();
}

} // namespace

std::unique_ptr<Backend> make_headless_backend(const PlatformOptions& options, std::FILE* wav)
{
    return std::make_unique<HeadlessBackend>(options, wav);
}

} // namespace mirelo
