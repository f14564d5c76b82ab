// The music of a simulated show that nobody listens to, kept off the thread that
// drives the show. libopenmpt's sound depends on how its reads are cut (a volume
// ramp's steps are worked out afresh at every read boundary), so the module heard
// cannot be rendered before the show has made its reads: a thread renders it
// behind the show with exactly those reads, so that it can be handed over as if
// the show had rendered it itself. The row it reaches does not depend on the cuts,
// only on the number of frames (a tick is processed when a read first needs one of
// its frames), so the same thread finds every row change ahead of the show, frame
// exact, with two instances of its own at the cheapest quality: one reads in
// windows to find where the row changes, the other reads single frames across
// those windows only.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/module_player.h"

namespace mirelo {

class MusicWorker {
public:
    MusicWorker() = default;
    ~MusicWorker() { stop(); }
    MusicWorker(const MusicWorker&) = delete;
    MusicWorker& operator=(const MusicWorker&) = delete;

    // Takes over player, loaded from image (copied here; it may be freed afterwards),
    // and starts the thread. False, with player left as it was, when no thread starts
    // or none would pay.
    bool start(ModulePlayer& player, const std::uint8_t* image, std::size_t size);
    // The process may run on two processors or more: on one, the thread would only
    // take turns with the show, and rendering twice (sound and rows) costs more.
    static bool worth_starting();
    bool running() const { return thread.joinable(); }

    // The show heard frames more (1 .. max_read_frames): rendered later as one read.
    void render(int frames);
    // order | row << 16 of the row holding the last frame given to render(), as the
    // player's position() would be had it rendered them; blocks until it is known.
    std::uint32_t position();
    // Waits for every read to be rendered, stops the thread and gives the player back.
    ModulePlayer finish();
    // Stops the thread; the player and the reads not yet rendered are dropped.
    void stop();

    static constexpr int max_read_frames = 4096;

private:
    struct Reads { int frames; std::int64_t count; };            // count reads of frames each
    struct RowChange { std::int64_t frame; std::uint32_t position; };  // the position from frame frames on

    struct Tracker;

    void run();
    void join();
    void render_some_reads(std::unique_lock<std::mutex>& held);
    void track_some_rows(std::unique_lock<std::mutex>& held, Tracker& tracker);
    bool has_work() const;
    void drain(std::unique_lock<std::mutex>& held);
    void wake_worker_if(bool needed);
    void pass_changes();

    ModulePlayer player;                // the module heard; the thread's while it runs
    std::vector<std::uint8_t> image;
    std::vector<float> scratch;         // the thread's: what it renders goes nowhere
    std::thread thread;

    // Shared, under guard.
    std::mutex guard;
    std::condition_variable worker_wake, show_wake;
    bool stopping = false, worker_waiting = false, show_waiting = false;
    bool player_busy = false;           // the thread is rendering reads it has taken
    // Reads given and not yet rendered, in order: a ring of runs of equal reads.
    static constexpr int max_runs = 256;
    Reads Runs[max_runs];
    int run_first = 0, run_count = 0;
    std::int64_t frames_queued = 0;
    std::int64_t frames_heard = 0;      // the player's frame count once every read is rendered
    std::int64_t frames_expected = 0;   // the player's frame count after the reads taken so far
    // Row changes found and not yet passed by the show, in order.
    static constexpr int max_changes = 1024;
    RowChange Changes[max_changes];
    int change_first = 0, change_count = 0;
    std::int64_t frames_tracked = -1;   // every change up to here is in Changes (or passed)
    bool tracking_failed = false;       // then positions come from the player itself

    // The show's own.
    std::uint32_t position_passed = position_nothing;
};

} // namespace mirelo
