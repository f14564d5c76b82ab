// The scripted backend for unit tests.
#include "platform/test_backend.h"

#include <cstring>
#include <memory>

namespace mirelo {

namespace {
std::unique_ptr<TestBackend> installed;
}

TestBackend& test_backend_install()
{
    // Detach the old backend first, because the assignment below destroys it. References returned
    // by an earlier install end there too.
    platform_use_backend(nullptr);
    installed = std::make_unique<TestBackend>();
    platform_use_backend(installed.get());
    return *installed;
}

// Never waits: an empty queue yields message_none and true. Only a quit message returns false, and
// it is still copied out and removed.
bool TestBackend::message_take(WindowMessage* message)
{
    if (queue.empty()) {
        *message = {message_none, 0, 0};
        return true;
    }
    *message = queue.front();
    queue.pop_front();
    return message->kind != message_quit;
}

void TestBackend::message_post(int kind, std::uint32_t wparam)
{
    queue.push_back({kind, 0, wparam});
}

bool TestBackend::display_set_mode(int bits)
{
    // A refused or unsupported depth leaves the previous bpp and pitch in force.
    if ((bits == 24 && refuse_24) || (bits == 32 && refuse_32) || (bits != 24 && bits != 32))
        return false;
    bpp = bits;
    pitch = screen_width * bits / 8;
    return true;
}

LockResult TestBackend::display_lock(ScreenLock* lock)
{
    ++locks;
    LockResult result = LockResult::ok;
    // Each lock uses up one scripted result; once the script is empty, locks succeed.
    if (!lock_script.empty()) {
        result = lock_script.front();
        lock_script.pop_front();
    }
    // A failed lock is counted but delivers no messages, skips the hook and leaves the lock
    // unfilled.
    if (result != LockResult::ok)
        return result;
    // Keys pressed while this frame was prepared have reached the queue by now.
    for (auto it = messages_at_present.begin(); it != messages_at_present.end();) {
        // The key is the number of presents already finished: 0 arrives at the first successful
        // lock, 3 at the first one after three presents. Erasing the entry makes it arrive once.
        if (it->first <= presents) {
            queue.push_back(it->second);
            it = messages_at_present.erase(it);
        } else {
            ++it;
        }
    }
    // The hook runs after delivery, so it finds those messages queued, and before the lock is
    // filled, so a pitch it changes is the one handed out.
    if (on_lock)
        on_lock(*this);
    lock->pixels = screen;
    lock->pitch = pitch;
    lock->height = screen_height;
    locked = true;
    return result;
}

void TestBackend::display_unlock()
{
    // Only an unlock that ends a successful lock counts as a present and samples the centre pixel.
    // The simulated clock advances either way.
    if (locked) {
        ++presents;
        presented_centre.push_back(screen_pixel(400, 300));
    }
    locked = false;
    ticks_ms += ms_per_present;
}

void TestBackend::display_measure_text(const char*, int length, int* width, int* height)
{
    // Roughly the proportions of a 250-pixel sans serif: enough for the centring rule.
    *width = 127 * length;
    *height = 251;
}

void TestBackend::display_draw_text(int x, int y, const char* text, int length, std::uint8_t grey)
{
    ++texts;
    last_text.assign(text, std::size_t(length));
    last_text_x = x;
    last_text_y = y;
    last_text_grey = grey;
}

void TestBackend::music_set_volume(int v)
{
    volume = v;
    music_calls.push_back("volume " + std::to_string(v));
}

void TestBackend::music_load(const std::uint8_t*, std::size_t)
{
    music_calls.emplace_back("load");
    // The bytes are ignored: loading succeeds exactly when the music has been initialised.
    loaded = initialised;
}

void TestBackend::music_play()
{
    music_calls.emplace_back("play");
    // Playing without a loaded module is still logged, but positions then stay at "nothing".
    playing = loaded;
    reads_since_play = 0;
}

std::uint32_t TestBackend::music_position_raw()
{
    ++position_reads;
    if (!playing || !position_of)
        return 0xFFFFFFFFu;
    // The script function receives 0, 1, 2 and so on, counted afresh from each play. Reads made
    // while nothing plays raise position_reads alone.
    return position_of(reads_since_play++);
}

void TestBackend::music_free()
{
    music_calls.emplace_back("free");
    // Clearing all three means a later play needs initialising and loading again.
    initialised = loaded = playing = false;
}

std::uint32_t TestBackend::screen_pixel(int x, int y) const
{
    // Pixel 400 starts at byte 1200 of its row at 24 bits and at byte 1600 at 32. The fourth byte
    // at 32 bits is left out, so tests can compare colours across both depths.
    const std::uint8_t* p = screen + std::size_t(y) * pitch + std::size_t(x) * (bpp / 8);
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16;
}

} // namespace mirelo
