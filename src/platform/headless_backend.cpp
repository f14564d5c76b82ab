// --headless: no window, no audio device, no SDL_Init. The show runs on the
// simulated clock of SimulatedShow (the 60 Hz refresh model, the music rendered in
// lockstep), so positions are exact and two runs give the same frames and the same
// sound; --fps only chooses how often the screen is sampled. Here: the sinks
// (--frames, --audio, the tools' captures), the --from/--to stretch, scripted
// presses, progress on stderr, and the Escape path taken on a failed write or a
// signal, so that every file written is finished cleanly.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <vector>

#include "platform/cpu.h"
#include "platform/files.h"
#include "platform/frame_writer.h"
#include "platform/headless_local.h"
#include "platform/module_player.h"
#include "platform/platform_local.h"
#include "platform/simulated_show.h"
#include "platform/text.h"
#include "platform/video_writer.h"

namespace mirelo {

namespace {

class HeadlessBackend final : public StoppableBackend, private SimulatedShow::Listener {
public:
    explicit HeadlessBackend(const PlatformOptions& options);
    ~HeadlessBackend() override { stop(); }
    bool start();   // opens the sinks; false with the reason on stderr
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
    void display_wait_vertical_blank() override { show.wait_vertical_blank(); }
    void display_measure_text(const char* text, int length, int* width, int* height) override;
    void display_draw_text(int x, int y, const char* text, int length, std::uint8_t grey) override;

    std::uint32_t clock_ticks_ms() override { return show.ticks_ms(); }
    int clock_utc_seconds() override { return 2; }

    void music_init() override { show.other_call(); show.music_init(); }
    void music_set_volume(int v) override { show.other_call(); show.music_set_volume(v); }
    void music_load(const std::uint8_t* image, std::size_t size) override { show.other_call(); show.music_load(image, size); }
    void music_start() override { show.other_call(); }
    void music_play() override { show.other_call(); show.music_play(); }
    std::uint32_t music_position_raw() override;
    void music_free() override { show.other_call(); show.music_free(); }

private:
    // SimulatedShow::Listener
    void frame_boundary(long n) override;
    void audio(const float* lr, int frames, std::int64_t first) override;
    void clock_moved() override;
    bool wants_audio() const override { return wav.is_open() || video.is_open(); }

    void queue_escape();
    void reach_end_mark();
    void note_position_read();
    void write_armed_captures();
    void close_stretch(bool natural_end);
    void report_progress(bool last);
    void screen_changing() { pictures.screen_changing(); }
    void picture_finished() { pictures.picture_finished(screen.data(), screen_width * bytes_per_pixel(), bytes_per_pixel()); }
    bool writes_pictures() const { return frames_on || video.is_open(); }
    bool writes_anything() const { return writes_pictures() || wav.is_open(); }
    int bytes_per_pixel() const { return bpp ? bpp / 8 : 4; }

    PlatformOptions options;
    SimulatedShow show;

    int bpp = 0;
    bool surface = false;
    std::vector<std::uint8_t> screen = std::vector<std::uint8_t>(std::size_t(screen_width) * screen_height * 4);

    std::deque<WindowMessage> queue;
    struct TimedPress { SimTime at; int key; };
    std::vector<TimedPress> presses;
    std::size_t presses_queued = 0;
    bool escape_queued = false;

    enum class CaptureState : unsigned char { waiting, armed, written };
    std::vector<CaptureState> captures;
    int captures_left = 0;

    // The stretch written: sampled frames [first_frame, end_frame) renumbered from
    // 0, and the audio frames from the one at first_frame on. The start and the
    // end are known once their marks are passed.
    bool started = false, ended = false;
    long first_frame = 0, end_frame = 0;
    std::int64_t first_audio = 0, end_audio = 0;
    long frames_out = 0;

    // The sinks hold pictures of the copier, so it is declared before them.
    PictureCopier pictures;
    FrameWriter frames;
    bool frames_on = false;
    WavStream wav;
    VideoWriter video;
    bool failed = false;

    bool progress_on = false, progress_tty = false;
    std::chrono::steady_clock::time_point wall_start, last_report;
    SimTime progress_start = 0;
    int moves_since_check = 0;
    bool stopped = false;
};

HeadlessBackend::HeadlessBackend(const PlatformOptions& o)
    : options(o), show(o.fps, this)
{
    for (int i = 0; i < std::clamp(options.press_count, 0, max_scripted_presses); ++i) {
        const ScriptedPress& p = options.presses[i];
        presses.push_back({show.seconds_to_time(p.seconds), p.key});
    }
    std::stable_sort(presses.begin(), presses.end(), [](const TimedPress& a, const TimedPress& b) { return a.at < b.at; });
    captures.assign(std::size_t(std::clamp(options.capture_count, 0, max_captures)), CaptureState::waiting);
    captures_left = int(captures.size());
}

bool HeadlessBackend::start()
{
    if (options.frames_dir) {
        frames.start(options.frames_dir);
        frames_on = true;
    }
    if (options.audio_path && !wav.open(options.audio_path))
        return false;
    if (options.video_path) {
        VideoFormat format;
        format.size = options.video_screen ? VideoSize::screen : VideoSize::picture;
        format.scale = options.video_scale;
        format.fps = show.fps();
        if (!video.open(options.video_path, format))
            return false;
    }
    if (writes_pictures()) {
        pictures.start();
        picture_finished();
    }
    progress_on = writes_anything() && !options.quiet;
    progress_tty = isatty(STDERR_FILENO);
    wall_start = last_report = std::chrono::steady_clock::now();
    text_open();
    if (options.from.kind == ShowMark::none)
        started = true;
    clock_moved();   // a mark or a press at time 0
    return true;
}

// ---------------------------------------------------------------- the clock passing

void HeadlessBackend::frame_boundary(long n)
{
    if (!started || n < first_frame || (ended && n >= end_frame) || failed)
        return;
    if (!writes_pictures()) {
        ++frames_out;
        return;
    }
    SharedPicture picture = pictures.latest();
    if (video.is_open() && !video.frame(picture))
        failed = true;
    if (frames_on)
        frames.submit(frames_out, std::move(picture));
    ++frames_out;
}

void HeadlessBackend::audio(const float* lr, int count, std::int64_t first)
{
    if (!started || failed || (!wav.is_open() && !video.is_open()))
        return;
    std::int64_t from = std::max(first, first_audio), to = first + count;
    if (ended)
        to = std::min(to, end_audio);
    if (from >= to)
        return;
    if (wav.is_open() && !wav.write(lr + 2 * (from - first), int(to - from)))
        failed = true;
    if (video.is_open() && !video.audio(lr + 2 * (from - first), int(to - from)))
        failed = true;
}

void HeadlessBackend::clock_moved()
{
    const SimTime now = show.now();
    if (!started && options.from.kind == ShowMark::seconds && now >= show.seconds_to_time(options.from.at_seconds)) {
        started = true;
        // Frame 0 is the first sampled at or after the mark; the sound starts with it.
        first_frame = long((now + show.units_per_sample() - 1) / show.units_per_sample());
        first_audio = SimTime(first_frame) * show.units_per_sample() / show.units_per_audio_frame();
        progress_start = now;
    }
    if (!ended && options.to.kind == ShowMark::seconds && now >= show.seconds_to_time(options.to.at_seconds))
        reach_end_mark();
    for (; presses_queued < presses.size() && presses[presses_queued].at <= now; ++presses_queued) {
        int key = presses[presses_queued].key;
        queue.push_back({message_key_down, key, std::uint32_t(key)});
    }
    if (!failed && frames_on && frames.has_failed())
        failed = true;
    if (failed || headless_signal_received())
        queue_escape();
    if (progress_on && ++moves_since_check >= 64) {
        moves_since_check = 0;
        report_progress(false);
    }
}

// The end of the stretch, at the --to mark or where the run ends by itself; from
// here on nothing more is written, and the show is cut short through Escape.
void HeadlessBackend::close_stretch(bool natural_end)
{
    if (ended)
        return;
    ended = true;
    const SimTime now = show.now(), sample = show.units_per_sample();
    // Frames sample the screen at their instants, so a present at t shows in the
    // first frame at or after t. At the natural end that frame is kept, so the
    // last picture is in the capture; at --to the stretch stops before the mark.
    end_frame = long((now + sample - 1) / sample) + (natural_end ? 1 : 0);
    end_frame = std::max(end_frame, first_frame);
    if (writes_pictures() || !natural_end)
        end_audio = SimTime(end_frame) * sample / show.units_per_audio_frame();
    else
        end_audio = show.audio_frames();
    if (!natural_end)
        queue_escape();
}

// Reached before the start mark, the end mark leaves nothing to write.
void HeadlessBackend::reach_end_mark()
{
    if (started) {
        close_stretch(false);
    } else {
        ended = true;
        queue_escape();
    }
}

void HeadlessBackend::queue_escape()
{
    if (escape_queued)
        return;
    escape_queued = true;
    queue.push_back({message_key_down, key_escape, key_escape});
}

void HeadlessBackend::report_progress(bool last)
{
    using namespace std::chrono;
    const auto wall = steady_clock::now();
    const double since_report = duration<double>(wall - last_report).count();
    if (!last && since_report < (progress_tty ? 0.25 : 10.0))
        return;
    last_report = wall;
    const double elapsed = duration<double>(wall - wall_start).count();
    const double done_s = double(show.now() - progress_start) / double(show.units_per_second());
    double total_s = options.expected_seconds;
    if (options.to.kind == ShowMark::seconds)
        total_s = std::min(total_s > 0 ? total_s : options.to.at_seconds, options.to.at_seconds);
    total_s -= double(progress_start) / double(show.units_per_second());
    const double percent = last ? 100.0 : total_s > 0 ? std::clamp(100.0 * done_s / total_s, 0.0, 99.0) : 0.0;
    const double speed = elapsed > 0 ? done_s / elapsed : 0.0;
    const double left = !last && speed > 0 && total_s > done_s ? (total_s - done_s) / speed : 0.0;
    char line[160];
    std::snprintf(line, sizeof line, "mirelo: %s%3.0f%% of the show, %ld frames, %.1fx real time, %d:%02d left",
                  started ? "" : "fast-forward ", percent, frames_out, speed, int(left) / 60, int(left) % 60);
    if (progress_tty)
        std::fprintf(stderr, "\r%s\033[K%s", line, last ? "\n" : "");
    else
        std::fprintf(stderr, "%s\n", line);
}

// ---------------------------------------------------------------- position reads and captures

std::uint32_t HeadlessBackend::music_position_raw()
{
    std::uint32_t raw = show.music_position_read();
    note_position_read();
    return raw;
}

// A position mark is passed, and a capture armed, the first time a scene reads the
// position: the picture it draws next is the one taken.
void HeadlessBackend::note_position_read()
{
    if (!show.music_playing())
        return;
    std::uint32_t raw = show.music_position();
    int position = int(raw & 0xFF) * 256 + int((raw >> 16) & 0xFF);
    int module = show.module_number();
    auto passed = [&](const ShowMark& m) {
        return m.kind == ShowMark::music && m.module == module && position >= m.position;
    };
    if (!started && passed(options.from)) {
        started = true;
        const SimTime now = show.now(), sample = show.units_per_sample();
        first_frame = long((now + sample - 1) / sample);
        first_audio = SimTime(first_frame) * sample / show.units_per_audio_frame();
        progress_start = now;
    }
    if (!ended && passed(options.to))
        reach_end_mark();
    for (std::size_t i = 0; i < captures.size(); ++i) {
        const Capture& c = options.captures[i];
        if (captures[i] == CaptureState::waiting && c.module == module && position >= c.position)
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
    if (options.quit_after_captures && !captures.empty() && captures_left == 0)
        queue_escape();
}

// ---------------------------------------------------------------- messages

bool HeadlessBackend::message_waiting()
{
    show.other_call();
    return !queue.empty();
}

bool HeadlessBackend::message_take(WindowMessage* message)
{
    show.other_call();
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

// ---------------------------------------------------------------- display

bool HeadlessBackend::display_set_mode(int bits)
{
    if ((bits == 24 && options.refuse_24_bits) || (bits != 24 && bits != 32))
        return false;
    screen_changing();   // the same bytes read as other pixels
    bpp = bits;
    picture_finished();
    return true;
}

bool HeadlessBackend::display_create_surface()
{
    screen_changing();
    std::fill(screen.begin(), screen.end(), 0);
    picture_finished();
    surface = true;
    return true;
}

// The core writes the next picture between lock and unlock, straight into the
// screen that the frames sample, so a present's pacing wait happens here, before
// the new picture is in place. Every write of the screen (here, the text, the
// surface's clear) waits for the copier to have taken the picture before it, and
// hands it the new one after; the frames get the copies, so what the core relies
// on finding in the screen (the border, the black lines, the text) stays put.
LockResult HeadlessBackend::display_lock(ScreenLock* lock)
{
    show.other_call();
    if (!surface || bpp == 0)
        return LockResult::failed;
    show.before_present();
    screen_changing();
    lock->pixels = screen.data();
    lock->pitch = screen_width * bytes_per_pixel();
    lock->height = screen_height;
    return LockResult::ok;
}

void HeadlessBackend::display_unlock()
{
    show.after_present();
    picture_finished();
    // Armed only by the position reads: the capture is the first picture a scene drew
    // after seeing its position, not whatever the pacing wait reached.
    write_armed_captures();
}

void HeadlessBackend::display_measure_text(const char* text, int length, int* width, int* height)
{
    text_measure(text, length, width, height);
}

void HeadlessBackend::display_draw_text(int x, int y, const char* text, int length, std::uint8_t grey)
{
    if (surface && bpp) {
        screen_changing();
        text_draw(screen.data(), screen_width * bytes_per_pixel(), bytes_per_pixel(), screen_width, screen_height,
                  x, y, text, length, grey);
        picture_finished();
    }
    show.count_down_step();   // each count-down step is a sampled frame, so captures show it
}

// ---------------------------------------------------------------- the end

void HeadlessBackend::stop()
{
    if (stopped)
        return;
    stopped = true;
    if (started) {
        close_stretch(true);
        // The clock runs on to the end of the stretch, so its last frame and the
        // sound under it are written.
        if (writes_pictures())
            show.advance_to(std::max(show.now(), SimTime(end_frame) * show.units_per_sample()));
    }
    if (frames_on && !frames.finish())
        failed = true;
    frames_on = false;
    if (wav.is_open() && !wav.finish())
        failed = true;
    if (video.is_open() && !video.finish())
        failed = true;
    pictures.stop();
    if (progress_on && started)
        report_progress(true);
    if (failed)
        headless_note_failure();
    text_close();
}

} // namespace

std::unique_ptr<Backend> make_headless_backend(const PlatformOptions& options)
{
    auto backend = std::make_unique<HeadlessBackend>(options);
    if (!backend->start())
        return nullptr;
    return backend;
}

} // namespace mirelo
