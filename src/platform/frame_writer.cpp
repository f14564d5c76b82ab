// The copier of finished pictures and the pool of PNG encoders behind --frames.
#include "platform/frame_writer.h"

#include <sched.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/files.h"
#include "platform/platform.h"

namespace mirelo {

int usable_processors()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        return std::max(1, CPU_COUNT(&set));
    return int(std::max(1u, std::thread::hardware_concurrency()));
}

// ---------------------------------------------------------------- the copier

void PictureCopier::start()
{
    closing = false;
    thread = std::thread([this] { work(); });
}

void PictureCopier::stop()
{
    if (!thread.joinable())
        return;
    std::unique_lock<std::mutex> held(lock);
    changed.wait(held, [this] { return !copy_wanted; });
    SharedPicture last = std::move(current);
    held.unlock();
    last.reset();   // its way back to spare takes the lock
    held.lock();
    // Every picture lent out comes back once its sinks are done with it.
    changed.wait(held, [this] { return lent == int(spare.size()); });
    closing = true;
    changed.notify_all();
    held.unlock();
    thread.join();
}

void PictureCopier::screen_changing()
{
    if (!thread.joinable())
        return;
    std::unique_lock<std::mutex> held(lock);
    wait_for_copy(held);
}

void PictureCopier::picture_finished(const std::uint8_t* screen, int pitch, int bytes_per_pixel)
{
    if (!thread.joinable())
        return;
    std::lock_guard<std::mutex> held(lock);
    source = screen;
    source_pitch = pitch;
    source_bytes_per_pixel = bytes_per_pixel;
    copy_wanted = true;
    copy_taken = false;
    changed.notify_all();
}

SharedPicture PictureCopier::latest()
{
    std::unique_lock<std::mutex> held(lock);
    wait_for_copy(held);
    return current;
}

// On a busy machine the copier may not have been given a processor yet when the
// frame loop needs the copy: the loop then makes it itself rather than wait its turn.
void PictureCopier::wait_for_copy(std::unique_lock<std::mutex>& held)
{
    if (copy_wanted && !copy_taken)
        copy(held);
    changed.wait(held, [this] { return !copy_wanted; });
}

void PictureCopier::work()
{
    std::unique_lock<std::mutex> held(lock);
    for (;;) {
        changed.wait(held, [this] { return closing || (copy_wanted && !copy_taken); });
        if (closing)
            return;
        copy(held);
    }
}

// Called with the lock held and a copy wanted that nobody has taken; returns with it
// held and the copy published.
void PictureCopier::copy(std::unique_lock<std::mutex>& held)
{
    copy_taken = true;
    std::unique_ptr<ScreenPicture> picture;
    if (!spare.empty()) {
        picture = std::move(spare.back());
        spare.pop_back();
    } else {
        picture = std::make_unique<ScreenPicture>();
        ++lent;
    }
    const std::uint8_t* from = source;
    const int pitch = source_pitch, bytes_per_pixel = source_bytes_per_pixel;
    held.unlock();
    // The frame loop leaves the screen alone until copy_wanted is cleared.
    picture->pixels.assign(from, from + std::size_t(pitch) * screen_height);
    picture->pitch = pitch;
    picture->bytes_per_pixel = bytes_per_pixel;
    picture->png.clear();
    picture->encoded = false;
    SharedPicture shared(picture.release(), [this](const ScreenPicture* done) {
        std::lock_guard<std::mutex> back(lock);
        spare.emplace_back(const_cast<ScreenPicture*>(done));
        changed.notify_all();
    });
    held.lock();
    current.swap(shared);
    copy_wanted = false;
    changed.notify_all();
    // The picture replaced goes back to spare as its last hold drops: here, if no
    // sink has it, with the lock released first.
    held.unlock();
    shared.reset();
    held.lock();
}

// ---------------------------------------------------------------- the encoders

void FrameWriter::start(const char* path)
{
    folder = path;
    closing = false;
    failed = false;
    // A frame is several milliseconds of zlib, the frame loop well under one: every
    // processor but the loop's and a helper's encodes.
    int count = std::max(1, usable_processors() - 2);
    max_jobs = 2 * std::size_t(count);
    for (int i = 0; i < count; ++i)
        workers.emplace_back([this] { work(); });
}

void FrameWriter::submit(long index, SharedPicture picture)
{
    std::unique_lock<std::mutex> held(lock);
    changed.wait(held, [this] { return jobs.size() < max_jobs; });
    jobs.push_back({index, std::move(picture)});
    changed.notify_one();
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
        bool ok = has_failed();
        if (!ok) {
            const ScreenPicture& p = *job.picture;
            std::lock_guard<std::mutex> encoding(p.encoding);   // a second frame of it waits for the bytes
            if (!p.encoded) {
                encode_png_bgr(screen_width, screen_height, p.pixels.data(), p.pitch, p.bytes_per_pixel, &p.png);
                p.encoded = true;
            }
        }
        ok = ok || write_file_whole(path.c_str(), job.picture->png.data(), job.picture->png.size(), &error);
        job.picture.reset();
        held.lock();
        if (!ok && !failed.exchange(true))   // the first failure speaks for all
            std::fprintf(stderr, "%s\n", error.c_str());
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
