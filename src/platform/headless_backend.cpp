// --headless: no window, no audio device, no SDL_Init. The simulated clock keeps the
// display's 60 Hz refresh grid: a vertical-blank wait moves it to the next refresh,
// a present shows at once but waits for the next refresh when none has passed since
// the previous present, a count-down step lasts one captured frame, and a busy wait
// on the music position moves it on audio frame by audio frame. The music is
// rendered offline in lockstep with it, so positions are exact and two runs give
// the same frames and the same sound; --fps only chooses how often the screen is
// sampled for --frames.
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

// Simulated time in units of 1 / (44100 * 60 * fps) s, so that a refresh (44100 * fps
// units), a captured frame (44100 * 60) and an audio frame (60 * fps) are all whole.
// Even at 1000 fps a five-minute show is under 10^12 units.
using SimTime = std::int64_t;
constexpr int refresh_rate = 60;

// A scene reads the position once or twice a frame; only a loop that reads it more
// often than this with nothing else in between is a busy wait, and from then on
// each read lets one audio frame pass. So the wait ends at the very audio frame
// whose row it waits for, and no music ever passes between two presents.
constexpr int reads_before_busy_wait = 8;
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
    void display_wait_vertical_blank() override;
    void display_measure_text(const char* text, int length, int* width, int* height) override;
    void display_draw_text(int x, int y, const char* text, int length, std::uint8_t grey) override;

    std::uint32_t clock_ticks_ms() override;
    int clock_utc_seconds() override { return 2; }

    void music_init() override { initialised = true; }
    void music_set_volume(int v) override { volume = std::clamp(v, 0, 100); }
    void music_load(const std::uint8_t* image, std::size_t size) override;
    void music_start() override {}
    void music_play() override { playing = initialised && player.loaded(); }
    std::uint32_t music_position_raw() override;
    void music_free() override;

private:
    void advance_to(SimTime until);
    void render_audio_to_now();
    void queue_due_presses();
    void arm_captures();
    void write_armed_captures();
    int bytes_per_pixel() const { return bpp ? bpp / 8 : 4; }

    PlatformOptions options;
    int fps;
    SimTime units_per_second, units_per_refresh, units_per_sample, units_per_audio_frame;
    SimTime now = 0;
    long frames_written = 0;      // frame n shows the screen at time n / fps
    std::int64_t audio_frames = 0;
    bool presented = false;       // a present has happened; it was in refresh last_present_refresh
    SimTime last_present_refresh = 0;
    int reads_in_a_row = 0;       // position reads with no other call of the core in between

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
    : options(o), fps(o.fps > 0 ? o.fps : refresh_rate), wav(wav_file)
{
    units_per_second = SimTime(music_rate) * refresh_rate * fps;
    units_per_refresh = SimTime(music_rate) * fps;
    units_per_sample = SimTime(music_rate) * refresh_rate;
    units_per_audio_frame = SimTime(refresh_rate) * fps;
    for (int i = 0; i < std::clamp(options.press_count, 0, max_scripted_presses); ++i) {
        const ScriptedPress& p = options.presses[i];
        double at = std::max(0.0, p.seconds) * double(units_per_second);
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

void HeadlessBackend::advance_to(SimTime until)
{
    // Every boundary from now on (inclusive) to until (exclusive) sees the screen as
    // it is: nothing changes it in between.
    if (frames_on) {
        for (; SimTime(frames_written) * units_per_sample < until; ++frames_written)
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
    std::int64_t due = now / units_per_audio_frame;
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

// The core writes the next picture between lock and unlock, straight into the
// screen that the captures sample, so a present's pacing wait happens here, before
// the new picture is in place.
LockResult HeadlessBackend::display_lock(ScreenLock* lock)
{
    reads_in_a_row = 0;
    if (!surface || bpp == 0)
        return LockResult::failed;
    SimTime refresh = now / units_per_refresh;
    if (presented && refresh == last_present_refresh)
        advance_to((refresh + 1) * units_per_refresh);
    lock->pixels = screen.data();
    lock->pitch = screen_width * bytes_per_pixel();
    lock->height = screen_height;
    return LockResult::ok;
}

void HeadlessBackend::display_unlock()
{
    reads_in_a_row = 0;
    presented = true;
    last_present_refresh = now / units_per_refresh;
    // Armed only by the position reads: the capture is the first picture a scene drew
    // after seeing its position, not whatever the pacing wait reached.
    write_armed_captures();
}

void HeadlessBackend::display_wait_vertical_blank()
{
    reads_in_a_row = 0;
    advance_to((now / units_per_refresh + 1) * units_per_refresh);
}

std::uint32_t HeadlessBackend::clock_ticks_ms()
{
    reads_in_a_row = 0;
    return std::uint32_t(now * 1000 / units_per_second);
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
    reads_in_a_row = 0;
    advance_to(now + units_per_sample);   // each count-down step is a captured frame, so captures show it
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
    if (reads_in_a_row < reads_before_busy_wait)
        ++reads_in_a_row;
    else   // the next instant at which the position can change
        advance_to((now / units_per_audio_frame + 1) * units_per_audio_frame);
    arm_captures();
    return playing ? player.position() : position_nothing;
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
    // The frames end with the one that holds the last instant, so the picture the
    // run ended on is in them, and the sound lasts exactly as long as the frames.
    // Without frames the sound ends at the last instant.
    if (frames_on) {
        const SimTime last_frame = (now + units_per_sample - 1) / units_per_sample;
        advance_to((last_frame + 1) * units_per_sample);
    }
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
