// The two songs as the program plays them: the embedded images with the samples the
// precalculation synthesises, rendered by the real libopenmpt at its default
// settings. The scenes change, flash and cut on given rows; these tests listen for
// a clear onset on every accented row, and for a mix that neither clips nor drops
// out, with every instrument heard.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <sstream>
#include <utility>
#include <vector>
#include <libopenmpt/libopenmpt.hpp>
#include <libopenmpt/libopenmpt_ext.hpp>

#include "data/modules.h"
#include "platform/test_backend.h"
#include "shell/shell.h"

namespace {

using namespace mirelo;

constexpr int rate = 44100;

struct Position {
    int order, row;
    bool operator<(const Position& o) const { return std::pair(order, row) < std::pair(o.order, o.row); }
};

// A whole song rendered to mono power (left^2 + right^2 per frame), with the frame
// at which each row begins.
struct Rendering {
    std::vector<float> power;
    std::map<Position, long> row_start;
    float peak = 0;

    long start(int order, int row) const
    {
        auto it = row_start.find({order, row});
        EXPECT_NE(it, row_start.end()) << "order " << order << " row " << row << " never played";
        return it == row_start.end() ? 0 : it->second;
    }
    // Frames from this row's start to the next row's.
    long row_length(int order, int row) const
    {
        auto it = row_start.find({order, row});
        auto next = std::next(it);
        return next == row_start.end() ? 2000 : next->second - it->second;
    }
    double energy(long from, long count) const
    {
        double sum = 0;
        for (long i = std::max(0L, from); i < std::min<long>(from + count, long(power.size())); ++i)
            sum += power[i];
        return sum / double(count);
    }
};

const std::uint8_t* image_of(int module) { return module == 1 ? Module1Image : Module2Image; }
std::size_t size_of(int module) { return module == 1 ? module1_image_size : module2_image_size; }

// The instruments' samples are synthesised by the program's own start-up, once.
void fill_samples()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    test_backend_install();
    ASSERT_TRUE(start_up());
    precalculate();
}

// Chunks of 64 frames: the row is read after each, so a row's start is known to
// within 64 frames (a row is at least 1500).
Rendering render(int module, const std::vector<int>& solo_instruments = {})
{
    std::ostringstream log;
    openmpt::module_ext mod(image_of(module), size_of(module), log);
    mod.ctl_set_text("play.at_end", "stop");
    if (!solo_instruments.empty()) {
        auto* interactive = static_cast<openmpt::ext::interactive*>(mod.get_interface(openmpt::ext::interactive_id));
        for (int i = 0; i < mod.get_num_instruments(); ++i)
            interactive->set_instrument_mute_status(
                i, std::find(solo_instruments.begin(), solo_instruments.end(), i + 1) == solo_instruments.end());
    }
    Rendering r;
    std::vector<float> left(64), right(64);
    Position last{-1, -1};
    for (;;) {
        long at = long(r.power.size());
        std::size_t got = mod.read(rate, 64, left.data(), right.data());
        if (got == 0)
            break;
        Position now{mod.get_current_order(), mod.get_current_row()};
        if (now.order != last.order || now.row != last.row)
            r.row_start.emplace(now, at);
        last = now;
        for (std::size_t i = 0; i < got; ++i) {
            r.power.push_back(left[i] * left[i] + right[i] * right[i]);
            r.peak = std::max({r.peak, std::fabs(left[i]), std::fabs(right[i])});
        }
    }
    return r;
}

const Rendering& song(int module)
{
    static std::map<int, Rendering> songs;
    auto it = songs.find(module);
    if (it == songs.end()) {
        fill_samples();
        it = songs.emplace(module, render(module)).first;
    }
    return it->second;
}

double decibels(double power) { return 10 * std::log10(power + 1e-20); }

// The largest rise of short-time energy (23 ms after against 23 ms before) at any
// frame within one row of the row's start, in dB.
double onset_rise(const Rendering& r, Position p)
{
    constexpr long window = 1024, step = 64;
    long at = r.start(p.order, p.row);
    long reach = std::max(r.row_length(p.order, p.row), r.row_length(p.order, p.row - 1 < 0 ? 0 : p.row - 1));
    double best = -100;
    for (long t = at - reach; t <= at + reach; t += step)
        best = std::max(best, decibels(r.energy(t, window)) - decibels(r.energy(t - window, window)));
    return best;
}

struct Accents {
    int module;
    std::vector<Position> rows;
};

const Accents accents[] = {
    {1, {{2, 56}, {3, 0}, {4, 0}, {4, 96}, {5, 96}, {7, 67}, {8, 0}, {8, 64}, {9, 0}, {12, 0}, {13, 112}, {16, 40}}},
    {2, {{4, 0}, {4, 96}, {5, 88}, {7, 96}, {7, 104}, {7, 116}, {7, 120}, {8, 0},
         {11, 96}, {11, 102}, {11, 108}, {11, 112}, {11, 118}, {11, 122},
         {19, 97}, {19, 101}, {19, 105}, {19, 107}, {19, 111}, {19, 115}, {19, 119}, {19, 123},
         {19, 125}, {19, 126}, {19, 127}, {20, 0}, {24, 0}}},
};

// A rise of 6 dB is a hit that stands out of the mix, not a hi-hat in the groove.
TEST(Music, EveryAccentIsAClearOnset)
{
    for (const Accents& a : accents) {
        const Rendering& r = song(a.module);
        for (Position p : a.rows)
            EXPECT_GE(onset_rise(r, p), 6.0) << "module " << a.module << " order " << p.order << " row " << p.row;
    }
}

// Where the program stops each song, and a stretch before it that may be quiet:
// the first ends after its last chord has died away.
struct Ending {
    int module;
    Position cut, quiet_from;
};
const Ending endings[] = {{1, {16, 58}, {16, 44}}, {2, {24, 126}, {24, 126}}};

TEST(Music, NeitherClipsNorDropsOutBeforeTheCut)
{
    for (const Ending& e : endings) {
        const Rendering& r = song(e.module);
        EXPECT_LT(20 * std::log10(r.peak), -0.5) << "module " << e.module;
        long cut = r.start(e.cut.order, e.cut.row), quiet = r.start(e.quiet_from.order, e.quiet_from.row);
        // Silence: 50 ms windows under -60 dBFS, a second of them in a row.
        constexpr long window = rate / 20;
        int silent = 0;
        for (long t = 0; t + window <= quiet; t += window) {
            silent = decibels(r.energy(t, window) / 2) < -60 ? silent + 1 : 0;
            ASSERT_LT(silent, 20) << "module " << e.module << ": a second of silence ending at " << t / double(rate)
                                  << " s";
        }
        // The last sound has died away before the program stops the song.
        EXPECT_LT(decibels(r.energy(cut - window, window) / 2), -50) << "module " << e.module;
    }
}

// Every instrument, played alone through the song, rises somewhere to a level
// that holds its own in the mix: its loudest 100 ms within 24 dB of the song's.
TEST(Music, EveryInstrumentIsHeard)
{
    for (int module : {1, 2}) {
        constexpr long window = rate / 10;
        auto loudest = [](const Rendering& r) {
            double top = 0;
            for (long t = 0; t + window <= long(r.power.size()); t += window / 2)
                top = std::max(top, r.energy(t, window));
            return decibels(top);
        };
        double whole = loudest(song(module));
        std::ostringstream log;
        openmpt::module mod(image_of(module), size_of(module), log);
        for (int i = 1; i <= mod.get_num_instruments(); ++i) {
            if (mod.get_instrument_names()[i - 1].empty())
                continue;   // the instruments without a sample
            EXPECT_GT(loudest(render(module, {i})), whole - 24)
                << "module " << module << " instrument " << i << " " << mod.get_instrument_names()[i - 1];
        }
    }
}

} // namespace
