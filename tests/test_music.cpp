// The two songs as the program plays them: the embedded images with the samples the
// precalculation synthesises, rendered by the real libopenmpt at its default
// settings. The scenes change, flash and cut on given rows; these tests listen for
// a hit on every cue that stands out of the groove around it, for a mix that
// neither clips nor drops out, with every instrument heard, for loudness that
// moves with the picture and a stereo image, for notes played in tune, and for
// melodic notes that end without a click.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <map>
#include <set>
#include <sstream>
#include <utility>
#include <vector>
#include <libopenmpt/libopenmpt.hpp>
#include <libopenmpt/libopenmpt_ext.hpp>

#include "data/modules.h"
#include "platform/test_backend.h"
#include "test_xmc_walk.h"
#include "shell/shell.h"

namespace {

using namespace mirelo;

constexpr int rate = 44100;

struct Position {
    int order, row;
    bool operator<(const Position& o) const { return std::pair(order, row) < std::pair(o.order, o.row); }
};

// A whole song rendered: both channels, their power (left^2 + right^2 per frame),
// and the frame at which each row begins.
struct Rendering {
    std::vector<float> left, right, power;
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
            r.left.push_back(left[i]);
            r.right.push_back(right[i]);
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

// The hard cues: scene starts, cuts, flashes, the credit words, the roll's hits
// and the last hit. The gear room cuts in on 7:125; 19:125 to 127 close the roll.
const Accents accents[] = {
    {1, {{2, 56}, {3, 0}, {4, 0}, {4, 96}, {5, 96}, {7, 67}, {8, 0}, {8, 64}, {9, 0}, {12, 0}, {13, 112}, {16, 40}}},
    {2, {{4, 0}, {4, 96}, {5, 88}, {7, 96}, {7, 104}, {7, 116}, {7, 120}, {7, 125}, {11, 0},
         {11, 96}, {11, 102}, {11, 108}, {11, 112}, {11, 118}, {11, 122}, {16, 0}, {17, 120},
         {19, 97}, {19, 101}, {19, 105}, {19, 107}, {19, 111}, {19, 115}, {19, 119}, {19, 123},
         {19, 125}, {19, 126}, {19, 127}, {20, 0}, {24, 0}}},
};

bool is_accent(int module, Position p)
{
    for (const Accents& a : accents)
        if (a.module == module)
            for (Position q : a.rows)
                if (q.order == p.order && std::abs(q.row - p.row) <= 2)
                    return true;
    return false;
}

// A rise of 6 dB is a hit that stands out of the mix, not a hi-hat in the groove.
TEST(Music, EveryAccentIsAClearOnset)
{
    for (const Accents& a : accents) {
        const Rendering& r = song(a.module);
        for (Position p : a.rows)
            EXPECT_GE(onset_rise(r, p), 6.0) << "module " << a.module << " order " << p.order << " row " << p.row;
    }
}

// And it rises further than the groove's own beats do: 4 dB above the median
// onset of the beats (every eighth row) within two bars either side, leaving out
// the rows of the other cues. (The roll's last three hits, a row apart, are one
// flourish: only its first eight hits are held to this.)
TEST(Music, EveryCueRisesAboveTheBeatsAroundIt)
{
    for (const Accents& a : accents) {
        const Rendering& r = song(a.module);
        std::vector<Position> rows;
        for (const auto& [position, frame] : r.row_start)
            rows.push_back(position);
        for (Position cue : a.rows) {
            if (cue.order == 19 && cue.row >= 125)
                continue;
            auto at = std::find_if(rows.begin(), rows.end(),
                                   [&](Position q) { return q.order == cue.order && q.row == cue.row; });
            ASSERT_NE(at, rows.end());
            long i = at - rows.begin();
            std::vector<double> beats;
            for (long j = std::max(0L, i - 64); j < std::min<long>(long(rows.size()), i + 65); ++j)
                if (rows[j].row % 8 == 0 && std::abs(j - i) > 4 && !is_accent(a.module, rows[j]))
                    beats.push_back(onset_rise(r, rows[j]));
            ASSERT_GT(beats.size(), 4u);
            std::nth_element(beats.begin(), beats.begin() + beats.size() / 2, beats.end());
            EXPECT_GE(onset_rise(r, cue) - beats[beats.size() / 2], 4.0)
                << "module " << a.module << " order " << cue.order << " row " << cue.row;
        }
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

// Loudness as EBU R128 measures it: the K-weighting filter (a high shelf and a
// high pass, coefficients for 44100 Hz from their analogue definitions), 400 ms
// blocks gated for the integrated loudness, 3 s windows gated for the range.
struct Loudness {
    double integrated, range;
};

std::vector<double> k_weighted_power(const Rendering& r)
{
    struct Biquad {
        double b0, b1, b2, a1, a2;
    };
    const double pi = 3.14159265358979323846;
    double k = std::tan(pi * 1681.974450955533 / rate), q = 0.7071752369554196;
    double vh = std::pow(10.0, 3.999843853973347 / 20), vb = std::pow(vh, 0.4996667741545416);
    double a0 = 1 + k / q + k * k;
    Biquad shelf{(vh + vb * k / q + k * k) / a0, 2 * (k * k - vh) / a0, (vh - vb * k / q + k * k) / a0,
                 2 * (k * k - 1) / a0, (1 - k / q + k * k) / a0};
    k = std::tan(pi * 38.13547087602444 / rate);
    q = 0.5003270373238773;
    a0 = 1 + k / q + k * k;
    Biquad pass{1, -2, 1, 2 * (k * k - 1) / a0, (1 - k / q + k * k) / a0};
    std::vector<double> power(r.left.size(), 0.0);
    for (const std::vector<float>* channel : {&r.left, &r.right}) {
        double x1 = 0, x2 = 0, y1 = 0, y2 = 0, z1 = 0, z2 = 0;
        for (std::size_t i = 0; i < channel->size(); ++i) {
            double x = (*channel)[i];
            double y = shelf.b0 * x + shelf.b1 * x1 + shelf.b2 * x2 - shelf.a1 * y1 - shelf.a2 * y2;
            double z = pass.b0 * y + pass.b1 * y1 + pass.b2 * y2 - pass.a1 * z1 - pass.a2 * z2;
            x2 = x1, x1 = x, y2 = y1, y1 = y, z2 = z1, z1 = z;
            power[i] += z * z;
        }
    }
    return power;
}

Loudness loudness(const Rendering& r)
{
    std::vector<double> power = k_weighted_power(r), sum(power.size() + 1, 0.0);
    for (std::size_t i = 0; i < power.size(); ++i)
        sum[i + 1] = sum[i] + power[i];
    auto blocks = [&](long length, long hop) {
        std::vector<double> mean;
        for (long t = 0; t + length <= long(power.size()); t += hop)
            mean.push_back((sum[t + length] - sum[t]) / double(length));
        return mean;
    };
    auto lufs = [](double p) { return -0.691 + 10 * std::log10(p + 1e-20); };
    auto gated_mean = [&](const std::vector<double>& b, double threshold) {
        double total = 0;
        int n = 0;
        for (double p : b)
            if (lufs(p) > threshold)
                total += p, ++n;
        return n ? total / n : 0.0;
    };
    std::vector<double> short_blocks = blocks(rate * 4 / 10, rate / 10);
    double relative = lufs(gated_mean(short_blocks, -70)) - 10;
    Loudness l{lufs(gated_mean(short_blocks, relative)), 0};
    std::vector<double> windows = blocks(rate * 3, rate / 10), kept;
    double range_gate = lufs(gated_mean(windows, -70)) - 20;
    for (double p : windows)
        if (lufs(p) > std::max(-70.0, range_gate))
            kept.push_back(lufs(p));
    std::sort(kept.begin(), kept.end());
    if (!kept.empty())
        l.range = kept[kept.size() * 95 / 100] - kept[kept.size() / 10];
    return l;
}

// Loud enough and with room to breathe: the breakdowns drop and the big moments
// rise, so the loudness range spans at least 6 LU; the instruments are placed
// across the field, so left and right are not the same signal.
TEST(Music, LoudnessMovesAndTheImageIsWide)
{
    for (int module : {1, 2}) {
        const Rendering& r = song(module);
        Loudness l = loudness(r);
        EXPECT_GE(l.integrated, -16.0) << "module " << module;
        EXPECT_LE(l.integrated, -12.0) << "module " << module;
        EXPECT_GE(l.range, 6.0) << "module " << module;
        double lr = 0, ll = 0, rr = 0;
        for (std::size_t i = 0; i < r.left.size(); ++i)
            lr += double(r.left[i]) * r.right[i], ll += double(r.left[i]) * r.left[i],
                rr += double(r.right[i]) * r.right[i];
        EXPECT_LE(lr / std::sqrt(ll * rr), 0.85) << "module " << module;
    }
}

// The instruments that play pitches, by their sample names.
const std::set<std::string> melodic = {
    "basssub1.wav", "basssub2.wav", "atm2_2.wav", "atm1.wav", "brg1_4.wav", "brg2_1.wav", "acc2.wav", "acc3_5.wav",
    "aln262hz3_0.wav", "aln4_6.wav", "rtm1_2.wav", "strsqrreslimit1.wav", "basstrg1.wav", "basssaw1_1.wav",
    "strhi1.wav", "strfiltc41_2.wav", "strhi2_1.wav", "resqr262hzpmlimit1_2.w", "bassplsldblow1.wav",
    "strsawres1.wav"};

void fft(std::vector<std::complex<double>>& a)
{
    const std::size_t n = a.size();
    for (std::size_t i = 1, j = 0; i < n; ++i) {
        std::size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap(a[i], a[j]);
    }
    for (std::size_t len = 2; len <= n; len <<= 1) {
        const double angle = -2 * 3.14159265358979323846 / double(len);
        const std::complex<double> step(std::cos(angle), std::sin(angle));
        for (std::size_t i = 0; i < n; i += len) {
            std::complex<double> w(1);
            for (std::size_t k = 0; k < len / 2; ++k, w *= step) {
                std::complex<double> u = a[i + k], v = a[i + k + len / 2] * w;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
            }
        }
    }
}

// The tuning of a steady tone in cents from equal temperament: the
// magnitude-weighted deviation of its spectral peaks on the written pitch class
// (the fundamental and its octaves; a chorus of detuned voices gives its centre).
double octave_partials(const std::vector<float>& x, int pitch_class)
{
    constexpr std::size_t n = 1 << 16;
    std::vector<std::complex<double>> a(n);
    for (std::size_t i = 0; i < x.size() && i < n; ++i)
        a[i] = x[i] * (0.5 - 0.5 * std::cos(2 * 3.14159265358979323846 * double(i) / double(x.size())));
    fft(a);
    std::vector<double> m(n / 2);
    for (std::size_t i = 0; i < n / 2; ++i)
        m[i] = std::abs(a[i]);
    const double bin = double(rate) / n;
    std::size_t lo = std::size_t(30 / bin), hi = std::size_t(6000 / bin);
    double top = *std::max_element(m.begin() + lo, m.begin() + hi);
    double total = 0, weight = 0;
    for (std::size_t i = lo; i < hi; ++i) {
        if (m[i] <= 0.05 * top || m[i] < m[i - 1] || m[i] <= m[i + 1])
            continue;
        double f = (double(i) + 0.5 * (m[i - 1] - m[i + 1]) / (m[i - 1] - 2 * m[i] + m[i + 1])) * bin;
        double semis = 12 * std::log2(f / 440.0) + 57;
        if ((int(std::lround(semis)) % 12 + 12) % 12 == pitch_class)
            total += m[i] * 100 * (semis - std::round(semis)), weight += m[i];
    }
    return weight > 0 ? total / weight : 0.0;
}

// The module with every instrument's automatic vibrato depth at 0: a note's
// centre pitch is what is measured, and a part of a vibrato cycle would pull it.
std::vector<std::uint8_t> without_vibrato(int module)
{
    std::vector<std::uint8_t> image(image_of(module), image_of(module) + size_of(module));
    xm_walk::Walk w = xm_walk::walk(image.data(), image.size());
    EXPECT_TRUE(w.error.empty()) << w.error;
    for (const xm_walk::InstrumentInfo& ins : w.instruments)
        if (!ins.samples.empty())
            image[ins.samples[0].data_offset - 40 * ins.samples.size() - ins.header_size + 237] = 0;
    return image;
}

// Every note the songs write on a melodic instrument, played alone through the
// library, lies within 5 cents of equal temperament. The basses that slide onto
// their note are measured once they have settled.
TEST(Music, EveryPlayedNoteIsInTune)
{
    fill_samples();
    for (int module : {1, 2}) {
        std::ostringstream log;
        std::vector<std::uint8_t> image = without_vibrato(module);
        openmpt::module mod(image.data(), image.size(), log);
        std::vector<std::string> names = mod.get_instrument_names();
        std::set<std::pair<int, int>> notes;   // instrument (1-based), note index
        for (int o = 0; o < mod.get_num_orders(); ++o) {
            int pattern = mod.get_order_pattern(o);
            for (int row = 0; row < mod.get_pattern_num_rows(pattern); ++row)
                for (int ch = 0; ch < mod.get_num_channels(); ++ch) {
                    int note = mod.get_pattern_row_channel_command(pattern, row, ch, openmpt::module::command_note);
                    int ins = mod.get_pattern_row_channel_command(pattern, row, ch, openmpt::module::command_instrument);
                    if (note >= 1 && note <= 120 && ins >= 1 && melodic.count(names[ins - 1]))
                        notes.insert({ins, note - 1});
                }
        }
        ASSERT_GT(notes.size(), 50u);
        std::vector<float> left(rate), right(rate), tone;
        for (auto [ins, note] : notes) {
            openmpt::module_ext player(image.data(), image.size(), log);
            auto* play = static_cast<openmpt::ext::interactive*>(player.get_interface(openmpt::ext::interactive_id));
            for (int ch = 0; ch < player.get_num_channels(); ++ch)
                play->set_channel_mute_status(ch, true);
            play->play_note(ins - 1, note, 1.0, 0.0);
            const double settle = names[ins - 1] == "bassplsldblow1.wav" ? 0.6 : 0.1;
            const std::size_t from = std::size_t(settle * rate), count = from + std::size_t(0.4 * rate);
            left.resize(count);
            right.resize(count);
            player.read(rate, count, left.data(), right.data());
            tone.assign(count - from, 0.0f);
            for (std::size_t i = from; i < count; ++i)
                tone[i - from] = left[i] + right[i];
            EXPECT_LE(std::fabs(octave_partials(tone, note % 12)), 5.0)
                << "module " << module << " " << names[ins - 1] << " note " << note;
        }
    }
}

// A melodic note ends by its release, never by a cut: played alone, an
// instrument's sound does not fall by more than 15 dB within a millisecond (its
// peak over the 20 ms before against the 20 ms starting 1 ms later), wherever it
// was within 30 dB of its loudest. Four endings a song, where one instrument must
// give way to another on its channel at once, are allowed.
TEST(Music, MelodicNotesEndWithoutAClick)
{
    fill_samples();
    for (int module : {1, 2}) {
        std::ostringstream log;
        openmpt::module mod(image_of(module), size_of(module), log);
        std::vector<std::string> names = mod.get_instrument_names();
        int clicks = 0;
        std::ostringstream where;
        for (int i = 1; i <= int(names.size()); ++i) {
            if (!melodic.count(names[i - 1]))
                continue;
            Rendering r = render(module, {i});
            std::vector<float> x(r.left.size());
            for (std::size_t k = 0; k < x.size(); ++k)
                x[k] = std::max(std::fabs(r.left[k]), std::fabs(r.right[k]));
            const float audible = std::max(std::pow(10.0f, -50 / 20.0f),
                                           *std::max_element(x.begin(), x.end()) * std::pow(10.0f, -30 / 20.0f));
            // Peaks of 21-frame blocks: the 20 ms windows are 42 blocks, the gap two (0.95 ms).
            constexpr long block = 21, window = 42, gap = 2;
            std::vector<float> peak(x.size() / block);
            for (std::size_t b = 0; b < peak.size(); ++b)
                peak[b] = *std::max_element(x.begin() + long(b) * block, x.begin() + long(b + 1) * block);
            long last = -rate;
            for (long b = window; b + gap + window < long(peak.size()); ++b) {
                float before = *std::max_element(peak.begin() + b - window, peak.begin() + b);
                float after = *std::max_element(peak.begin() + b + gap, peak.begin() + b + gap + window);
                if (before > audible && before > after * std::pow(10.0f, 15 / 20.0f)) {
                    if ((b - last) * block > rate / 20) {
                        ++clicks;
                        where << " " << names[i - 1] << "@" << double(b * block) / rate;
                    }
                    last = b;
                }
            }
        }
        EXPECT_LE(clicks, 4) << "module " << module << ":" << where.str();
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
