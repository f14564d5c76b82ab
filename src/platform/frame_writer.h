// The headless frame sink: numbered PNGs of the screen, encoded by a small pool of
// threads. Each file depends only on the screen handed in, so the output is the
// same whatever the threads' timing.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace mirelo {

class FrameWriter {
public:
    ~FrameWriter() { finish(); }

    void start(const char* folder);
    // Copies the 800 x 600 screen and writes it as FOLDER/NNNNNN.png; blocks while
    // the pool is behind, so memory stays bounded.
    void submit(long index, const std::uint8_t* screen, int pitch, int bytes_per_pixel);
    // Waits for every file; false when one could not be written (reason on stderr).
    bool finish();
    // A file could not be written (its reason is on stderr); later frames are dropped.
    bool has_failed() const { return failed.load(std::memory_order_relaxed); }

private:
    struct Job {
        long index;
        int pitch, bytes_per_pixel;
        std::vector<std::uint8_t> pixels;
    };
    void work();

    std::string folder;
    std::vector<std::thread> workers;
    std::mutex lock;
    std::condition_variable changed;
    std::deque<Job> jobs;
    std::vector<std::vector<std::uint8_t>> spare;   // buffers of finished jobs, reused
    std::size_t max_jobs = 0;
    bool closing = false;
    std::atomic<bool> failed{false};
};

} // namespace mirelo
