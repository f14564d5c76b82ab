// A pool of PNG encoders for the headless frame sink.
#include "platform/frame_writer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/files.h"
#include "platform/platform.h"

namespace mirelo {

void FrameWriter::start(const char* path)
{
    folder = path;
    closing = false;
    failed = false;
    // One frame is ~10 ms of zlib: a few encoders keep up with the simulation.
    unsigned cores = std::max(2u, std::thread::hardware_concurrency());
    unsigned count = std::min(6u, cores - 1);
    max_jobs = 2 * count;
    for (unsigned i = 0; i < count; ++i)
        workers.emplace_back([this] { work(); });
}

void FrameWriter::submit(long index, const std::uint8_t* screen, int pitch, int bytes_per_pixel)
{
    std::unique_lock<std::mutex> held(lock);
    changed.wait(held, [this] { return jobs.size() < max_jobs; });
    Job job{index, pitch, bytes_per_pixel, {}};
    if (!spare.empty()) {
        job.pixels = std::move(spare.back());
        spare.pop_back();
    }
    job.pixels.assign(screen, screen + std::size_t(pitch) * screen_height);
    jobs.push_back(std::move(job));
    changed.notify_all();
}

void FrameWriter::work()
{
    std::unique_lock<std::mutex> held(lock);
    for (;;) {
        changed.wait(held, [this] { return closing || !jobs.empty(); });
        if (jobs.empty())
            return;
        Job job = std::move(jobs.front());
        jobs.pop_front();
        changed.notify_all();
        held.unlock();
        char name[32];
        std::snprintf(name, sizeof name, "/%06ld.png", job.index);
        std::string path = folder + name;
        std::string error;
        bool ok = has_failed() || write_png_bgr(path.c_str(), screen_width, screen_height, job.pixels.data(),
                                                job.pitch, job.bytes_per_pixel, &error);
        held.lock();
        if (!ok && !failed.exchange(true))   // the first failure speaks for all
            std::fprintf(stderr, "%s\n", error.c_str());
        spare.push_back(std::move(job.pixels));
    }
}

bool FrameWriter::finish()
{
    {
        std::lock_guard<std::mutex> held(lock);
        closing = true;
        changed.notify_all();
    }
    for (std::thread& t : workers)
        t.join();
    workers.clear();
    return !failed;
}

} // namespace mirelo
