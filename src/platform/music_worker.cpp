// The thread behind a simulated show's music: the module heard rendered behind the
// show with the show's own reads, the row changes found ahead of it.
#include "platform/music_worker.h"

#include <sched.h>

#include <libopenmpt/libopenmpt.hpp>
#include <libopenmpt/libopenmpt_ext.hpp>

#include <algorithm>
#include <deque>
#include <memory>
#include <sstream>
#include <system_error>

namespace mirelo {

namespace {
// The probe reads this many frames at a time. A row lasts at least one tick, over
// 400 frames at any XM tempo, so no row can come and go inside one window unseen.
constexpr int window_frames = 64;
constexpr int track_step_frames = 4096;         // row tracking done in one turn
constexpr std::int64_t max_ahead_frames = 2 * music_rate;
constexpr std::int64_t batch_frames = 16384;    // reads queued before the thread is woken for them
constexpr std::int64_t max_behind_frames = 4 * music_rate;   // then the show waits: a hand-over stays quick
constexpr int change_room = 256;                // free slots the tracker wants before a turn

std::uint32_t position_of(const openmpt::module& m)
{
    return pack_position(m.get_current_order(), m.get_current_row());
}
} // namespace

// Two instances of the module at the cheapest quality, every channel muted: the row
// a read reaches depends on the pattern data alone, not on interpolation, volume
// ramps or what is mixed (a muted channel is not mixed, which makes a read three
// times cheaper still). The probe runs ahead in windows and notes those in which
// the row changed; the exact instance reads up to each such window in one go and
// across it frame by frame.
struct MusicWorker::Tracker {
    struct Window { std::int64_t start; std::uint32_t before, after; };

    std::unique_ptr<openmpt::module_ext> probe, exact;
    std::int64_t probe_frames = 0, exact_frames = 0;
    std::uint32_t probe_position = 0, exact_position = 0;
    std::deque<Window> windows;         // found by the probe, not yet crossed by the exact instance
    std::vector<float> scratch = std::vector<float>(2 * MusicWorker::max_read_frames);

    bool open(const std::vector<std::uint8_t>& image)
    {
        std::ostringstream log;
        try {
            for (std::unique_ptr<openmpt::module_ext>* m : {&probe, &exact}) {
                *m = std::make_unique<openmpt::module_ext>(image.data(), image.size(), log);
                (*m)->set_repeat_count(-1);
                (*m)->set_render_param(openmpt::module::RENDER_INTERPOLATIONFILTER_LENGTH, 1);
                (*m)->set_render_param(openmpt::module::RENDER_VOLUMERAMPING_STRENGTH, 0);
                auto* controls = static_cast<openmpt::ext::interactive*>((*m)->get_interface(openmpt::ext::interactive_id));
                if (!controls)
                    return false;
                for (int channel = 0; channel < (*m)->get_num_channels(); ++channel)
                    controls->set_channel_mute_status(channel, true);
            }
        } catch (const std::exception&) {
            return false;
        }
        probe_position = position_of(*probe);
        exact_position = position_of(*exact);
        return probe_position == exact_position;
    }

    bool read(openmpt::module& m, std::int64_t frames)
    {
        try {
            while (frames > 0) {
                std::size_t n = std::size_t(std::min<std::int64_t>(frames, MusicWorker::max_read_frames));
                if (m.read_interleaved_stereo(music_rate, n, scratch.data()) != n)
                    return false;
                frames -= std::int64_t(n);
            }
        } catch (const std::exception&) {
            return false;
        }
        return true;
    }

    // Every change up to at least limit frames (up to a window past it) into found,
    // each as the frame count from which it holds. False when libopenmpt fails or
    // the two instances disagree: nothing found is to be trusted then.
    bool advance(std::int64_t limit, std::vector<RowChange>& found)
    {
        const std::int64_t target = std::min(limit, exact_frames + track_step_frames);
        while (probe_frames < target + window_frames) {
            const std::uint32_t before = probe_position;
            if (!read(*probe, window_frames))
                return false;
            probe_frames += window_frames;
            probe_position = position_of(*probe);
            if (probe_position != before)
                windows.push_back({probe_frames - window_frames, before, probe_position});
        }
        while (exact_frames < target) {
            if (windows.empty() || windows.front().start > exact_frames) {
                const std::int64_t to = windows.empty() ? target : std::min(target, windows.front().start);
                if (!read(*exact, to - exact_frames))
                    return false;
                exact_frames = to;
                continue;
            }
            const Window w = windows.front();
            windows.pop_front();
            if (w.start != exact_frames || w.before != exact_position)
                return false;
            for (int i = 0; i < window_frames; ++i) {
                if (!read(*exact, 1))
                    return false;
                ++exact_frames;
                const std::uint32_t p = position_of(*exact);
                if (p != exact_position)
                    found.push_back({exact_frames, p});
                exact_position = p;
            }
            if (exact_position != w.after)
                return false;
        }
        return true;
    }
};

bool MusicWorker::worth_starting()
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    return sched_getaffinity(0, sizeof allowed, &allowed) != 0 || CPU_COUNT(&allowed) >= 2;
}

bool MusicWorker::start(ModulePlayer& from, const std::uint8_t* bytes, std::size_t size)
{
    if (running() || !from.loaded() || !bytes || size == 0 || !worth_starting())
        return false;
    image.assign(bytes, bytes + size);
    scratch.assign(2 * max_read_frames, 0.0f);
    stopping = worker_waiting = show_waiting = player_busy = false;
    run_first = run_count = 0;
    frames_queued = 0;
    frames_heard = frames_expected = from.frames_rendered();
    change_first = change_count = 0;
    frames_tracked = -1;
    tracking_failed = false;
    position_passed = position_nothing;
    player = std::move(from);
    try {
        thread = std::thread(&MusicWorker::run, this);
    } catch (const std::system_error&) {
        from = std::move(player);
        return false;
    }
    return true;
}

void MusicWorker::join()
{
    if (!thread.joinable())
        return;
    {
        std::lock_guard<std::mutex> held(guard);
        stopping = true;
    }
    worker_wake.notify_one();
    thread.join();
}

void MusicWorker::stop()
{
    join();
    player.unload();
}

ModulePlayer MusicWorker::finish()
{
    if (running()) {
        std::unique_lock<std::mutex> held(guard);
        drain(held);
    }
    join();
    return std::move(player);
}

// ---------------------------------------------------------------- the show's side

void MusicWorker::wake_worker_if(bool needed)
{
    if (needed && worker_waiting)
        worker_wake.notify_one();
}

void MusicWorker::render(int frames)
{
    std::unique_lock<std::mutex> held(guard);
    Reads* last = run_count > 0 ? &Runs[(run_first + run_count - 1) % max_runs] : nullptr;
    if (last && last->frames == frames) {
        ++last->count;
    } else {
        if (run_count == max_runs) {   // the thread is far behind: wait for room
            wake_worker_if(true);
            show_waiting = true;
            show_wake.wait(held, [&] { return run_count < max_runs; });
            show_waiting = false;
        }
        Runs[(run_first + run_count) % max_runs] = {frames, 1};
        ++run_count;
    }
    frames_queued += frames;
    frames_heard += frames;
    pass_changes();
    if (frames_queued > max_behind_frames) {
        wake_worker_if(true);
        show_waiting = true;
        show_wake.wait(held, [&] { return frames_queued <= max_behind_frames / 2; });
        show_waiting = false;
    }
    wake_worker_if(frames_queued >= batch_frames || run_count >= max_runs / 2 ||
                   (!tracking_failed && frames_tracked < frames_heard + max_ahead_frames / 2));
}

// The changes the show has heard leave the ring as it goes, read or not, so the
// tracker never waits for room behind the show.
void MusicWorker::pass_changes()
{
    for (; change_count > 0 && Changes[change_first].frame <= frames_heard; --change_count) {
        position_passed = Changes[change_first].position;
        change_first = (change_first + 1) % max_changes;
    }
}

std::uint32_t MusicWorker::position()
{
    std::unique_lock<std::mutex> held(guard);
    if (!tracking_failed && frames_tracked < frames_heard) {
        wake_worker_if(true);
        show_waiting = true;
        show_wake.wait(held, [&] { return tracking_failed || frames_tracked >= frames_heard; });
        show_waiting = false;
    }
    if (tracking_failed) {   // the player itself says, once it has caught up
        drain(held);
        return player.position();
    }
    pass_changes();
    return position_passed;
}

// Every read given is rendered and the thread keeps off the player until more come.
void MusicWorker::drain(std::unique_lock<std::mutex>& held)
{
    wake_worker_if(true);
    show_waiting = true;
    show_wake.wait(held, [&] { return run_count == 0 && !player_busy; });
    show_waiting = false;
}

// ---------------------------------------------------------------- the thread

bool MusicWorker::has_work() const
{
    return stopping || run_count > 0 ||
           (!tracking_failed && frames_tracked < frames_heard + max_ahead_frames &&
            change_count + change_room <= max_changes);
}

void MusicWorker::run()
{
    Tracker tracker;
    const bool opened = tracker.open(image);
    std::unique_lock<std::mutex> held(guard);
    if (opened) {
        Changes[0] = {0, tracker.exact_position};
        change_count = 1;
        frames_tracked = 0;
    } else {
        tracking_failed = true;
    }
    if (show_waiting)
        show_wake.notify_all();
    for (;;) {
        while (!has_work()) {
            worker_waiting = true;
            worker_wake.wait(held);
            worker_waiting = false;
        }
        if (stopping)
            return;
        render_some_reads(held);
        if (stopping)
            return;
        track_some_rows(held, tracker);
    }
}

// Up to max_read_frames frames of the reads queued, each read as the show made it.
void MusicWorker::render_some_reads(std::unique_lock<std::mutex>& held)
{
    if (run_count == 0)
        return;
    Reads& run = Runs[run_first];
    const int frames = run.frames;
    const std::int64_t reads = std::min<std::int64_t>(run.count, std::max(1, max_read_frames / frames));
    run.count -= reads;
    if (run.count == 0) {
        run_first = (run_first + 1) % max_runs;
        --run_count;
    }
    player_busy = true;
    frames_expected += reads * frames;
    const std::int64_t expected = frames_expected;
    held.unlock();
    for (std::int64_t i = 0; i < reads; ++i)
        player.render(scratch.data(), frames, 100);
    // A read cut short (libopenmpt failed inside it) leaves the player behind the
    // frame count the tracker goes by: from here on only the player knows its row.
    const bool exact = player.frames_rendered() == expected;
    held.lock();
    player_busy = false;
    frames_queued -= reads * frames;
    if (!exact)
        tracking_failed = true;
    if (show_waiting)
        show_wake.notify_all();
}

void MusicWorker::track_some_rows(std::unique_lock<std::mutex>& held, Tracker& tracker)
{
    if (tracking_failed || frames_tracked >= frames_heard + max_ahead_frames || change_count + change_room > max_changes)
        return;
    const std::int64_t limit = frames_heard + max_ahead_frames;
    held.unlock();
    std::vector<RowChange> found;
    bool ok = false;
    try {
        ok = tracker.advance(limit, found);
    } catch (const std::exception&) {   // out of memory: the player still knows
    }
    held.lock();
    if (!ok || change_count + int(found.size()) > max_changes) {
        tracking_failed = true;
    } else {
        for (const RowChange& c : found)
            Changes[(change_first + change_count++) % max_changes] = c;
        frames_tracked = tracker.exact_frames;
    }
    if (show_waiting)
        show_wake.notify_all();
}

} // namespace mirelo
