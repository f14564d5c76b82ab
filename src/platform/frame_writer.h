// The headless picture sinks' shared part and the frame sink. The screen's finished
// pictures are copied off the frame loop's thread (PictureCopier) and handed to the
// sinks as shared, read-only pictures, so a picture sampled as several frames is
// one copy; the frame sink writes numbered PNGs of them with a pool of encoders,
// one encoding a picture however many frames show it. Each file depends only on
// the picture handed in, so the output is the same whatever the threads' timing.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace mirelo {

// The 800 x 600 screen as it was when a picture was finished (B, G, R[, X] bytes).
struct ScreenPicture {
    std::vector<std::uint8_t> pixels;
    int pitch = 0, bytes_per_pixel = 0;
    // The PNG of the picture, made once by the first encoder that needs it.
    mutable std::mutex encoding;
    mutable std::vector<std::uint8_t> png;
    mutable bool encoded = false;
};
using SharedPicture = std::shared_ptr<const ScreenPicture>;

// Copies each finished picture of the screen on a thread of its own, while the frame
// loop computes the next one. The loop calls screen_changing before it writes the
// screen (it waits there only if the copy of the last picture is still running, and
// makes the copy itself if the copier has not started it) and
// picture_finished when a picture is whole; latest() is the screen as it is between
// the two. Buffers of pictures no sink holds any more are reused.
class PictureCopier {
public:
    ~PictureCopier() { stop(); }
    void start();
    void stop();   // after every sink holding pictures is finished
    bool running() const { return thread.joinable(); }

    void screen_changing();
    // screen stays unwritten until the next screen_changing.
    void picture_finished(const std::uint8_t* screen, int pitch, int bytes_per_pixel);
    SharedPicture latest();

private:
    void work();
    void wait_for_copy(std::unique_lock<std::mutex>& held);
    void copy(std::unique_lock<std::mutex>& held);

    std::thread thread;
    std::mutex lock;
    std::condition_variable changed;
    const std::uint8_t* source = nullptr;
    int source_pitch = 0, source_bytes_per_pixel = 0;
    bool copy_wanted = false, copy_taken = false, closing = false;
    SharedPicture current;
    // Pictures come back here from whichever thread drops the last hold; they are
    // owned by the copier, which must outlive them (stop waits for that).
    std::vector<std::unique_ptr<ScreenPicture>> spare;
    int lent = 0;
};

class FrameWriter {
public:
    ~FrameWriter() { finish(); }

    // Starts one encoder for each processor this process may use but two, kept for
    // the frame loop and its helpers.
    void start(const char* folder);
    // FOLDER/NNNNNN.png of picture; blocks while the pool is behind, so memory stays
    // bounded.
    void submit(long index, SharedPicture picture);
    // Waits for every file; false when one could not be written (reason on stderr).
    bool finish();
    // A file could not be written (its reason is on stderr); later frames are dropped.
    bool has_failed() const { return failed.load(std::memory_order_relaxed); }

private:
    struct Job {
        long index;
        SharedPicture picture;
    };
    void work();

    std::string folder;
    std::vector<std::thread> workers;
    std::mutex lock;
    std::condition_variable changed;
    std::deque<Job> jobs;
    std::size_t max_jobs = 0;
    bool closing = false;
    std::atomic<bool> failed{false};
};

// Processors this process may run on (its affinity mask), at least 1.
int usable_processors();

} // namespace mirelo
