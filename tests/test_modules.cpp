// The two embedded module images: their XM structure, where their sample slots lie
// (the synthesizer writes there without looking), and how the real libopenmpt
// reads and plays them.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>
#include <libopenmpt/libopenmpt.hpp>

#include "data/modules.h"
#include "test_xmc_walk.h"

namespace {

using namespace mirelo;

// The expected place of one sample in an image. Rows must stand in ascending instrument order,
// because the slot test walks the instruments once and never looks back in the table.
struct Slot {
    int instrument;        // 1-based
    const char* name;      // as stored: sample name and instrument name
    std::int32_t length;   // 16-bit values
    // Counted in bytes from the start of the image. In module 1 the first slot ends at 0xA9BA + 2
    // * 6144 + 2 = 0xD9BC, and the 303 bytes from there to 0xDAEB are the next instrument's
    // headers.
    std::uint32_t offset;
};

const Slot module1_slots[] = {
    {1, "basssub1.wav", 6144, 0xA9BA},      {2, "bdsine1_6.wav", 8192, 0xDAEB},
    {3, "basssub2.wav", 6144, 0x11C1C},     {4, "chat1_1.wav", 2048, 0x14D4D},
    {5, "ophat1.wav", 6144, 0x15E7E},       {6, "snare11.wav", 8192, 0x18FAF},
    {7, "snare11_1.wav", 6144, 0x1D0E0},    {8, "atm2_2.wav", 65536, 0x20211},
    {9, "atm1.wav", 32768, 0x40342},        {10, "brg1_4.wav", 65536, 0x50473},
    {11, "brg2_1.wav", 32768, 0x705A4},     {12, "acc2.wav", 16384, 0x806D5},
    {13, "acc3_5.wav", 16384, 0x88806},     {14, "aln262hz3_0.wav", 65536, 0x90937},
    {15, "aln4_6.wav", 65536, 0xB0A68},     {16, "rtm1_2.wav", 16384, 0xD0B99},
    {17, "rtm2_1.wav", 16384, 0xD8CCA},     {18, "crs1.wav", 32768, 0xE0DFB},
    {19, "crs2_6.wav", 32768, 0xF0F2C},
};

// The gaps in the numbering (5, 7, 8, 10 and so on) are instruments that carry no sample, and the
// slot test requires them to be empty. The name of 25 stops at ".w" because XM name fields hold 22
// characters.
const Slot module2_slots[] = {
    {1, "noisesweep12hz1.wav", 32768, 0x12C1C},  {2, "strsqrreslimit1.wav", 65536, 0x22D4D},
    {3, "noisesqrsweep1.wav", 16384, 0x42E7E},   {4, "basstrg1.wav", 8192, 0x4AFAF},
    {6, "basssaw1_1.wav", 16384, 0x4F0FD},       {9, "bdlow1_2.wav", 16384, 0x57268},
    {11, "chat1_1.wav", 2048, 0x5F3B6},          {16, "ophat1.wav", 6144, 0x6055B},
    {17, "strhi1.wav", 16384, 0x6368C},          {18, "strfiltc41_2.wav", 32768, 0x6B7BD},
    {19, "strhi2_1.wav", 65536, 0x7B8EE},        {20, "snare16hz1.wav", 16384, 0x9BA1F},
    {23, "snaresml7hz2.wav", 8192, 0xA3B8A},     {25, "resqr262hzpmlimit1_2.w", 65536, 0xA7CD8},
    {30, "bassplsldblow1.wav", 16384, 0xC7E7D},  {31, "strsawres1.wav", 65536, 0xCFFAE},
};

// What one module should look like, so that the same tests serve both. The offsets, lengths and
// slots run in parallel, one entry for each sample-carrying instrument, slot_count in all.
struct Shape {
    const char* label;
    const std::uint8_t* image;
    std::size_t size;
    const std::uint32_t* offsets;
    const std::int32_t* lengths;
    const Slot* slots;
    int slot_count;
    int channels, patterns, instruments;
    // The pattern played at each position. Module 1 lists 17 of its 19 patterns: 4 and 13 are
    // never played, so their row counts are not checked.
    std::vector<int> orders;
    std::vector<int> rows;   // per order
    int speed, tempo;
};

// Patterns are 128 rows long except at the positions in short_orders, which get 64: (17, {0, 1, 2,
// 16}) gives three 64s, thirteen 128s and a final 64.
std::vector<int> rows_per_order(int count, std::set<int> short_orders)
{
    std::vector<int> rows;
    for (int i = 0; i < count; ++i)
        rows.push_back(short_orders.count(i) ? 64 : 128);
    return rows;
}

const Shape& module1_shape()
{
    // Static, so the address that shape() takes stays valid for the whole run.
    static const Shape shape{"module 1", Module1Image, module1_image_size, Module1SampleOffsets,
        Module1SampleLengths, module1_slots, module1_sample_count, 14, 19, 19,
        {1, 2, 3, 7, 8, 0, 9, 5, 10, 11, 12, 14, 6, 17, 15, 16, 18}, rows_per_order(17, {0, 1, 2, 16}), 3, 130};
    return shape;
}

const Shape& module2_shape()
{
    // 146 is the tempo in the header only. The song is already at 110 when its first row is read,
    // as the timing test below expects.
    static const Shape shape{"module 2", Module2Image, module2_image_size, Module2SampleOffsets,
        Module2SampleLengths, module2_slots, module2_sample_count, 12, 25, 31,
        {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24},
        rows_per_order(25, {}), 3, 146};
    return shape;
}

// The parameter is the module number (a pointer would show in every test's name).
class ModuleImage : public testing::TestWithParam<int> {
protected:
    const Shape* shape() const { return GetParam() == 1 ? &module1_shape() : &module2_shape(); }
};

INSTANTIATE_TEST_SUITE_P(Both, ModuleImage, testing::Values(1, 2),
                         [](const auto& info) { return "Module" + std::to_string(info.param); });

TEST_P(ModuleImage, HeaderHasTheSongsShape)
{
    const Shape& m = *shape();
    xm_walk::Walk w = xm_walk::walk(m.image, m.size);
    ASSERT_EQ(w.error, "");
    EXPECT_EQ(w.id, "Extended Module: ");
    // The byte after the 17 characters of the id and the 20 of the module name.
    EXPECT_EQ(m.image[37], 0x1A);
    EXPECT_EQ(w.version, 0x0104);
    // Counted from the size field itself: 4 bytes for it, 16 for the eight 16-bit fields and 256
    // for the order table.
    EXPECT_EQ(w.header_size, 276u);
    EXPECT_EQ(w.channels, m.channels);
    EXPECT_EQ(w.pattern_count, m.patterns);
    EXPECT_EQ(w.instrument_count, m.instruments);
    EXPECT_EQ(w.orders, m.orders);
    EXPECT_EQ(w.flags, 0);     // Amiga frequency table
    EXPECT_EQ(w.restart, 0);
    EXPECT_EQ(w.speed, m.speed);
    EXPECT_EQ(w.tempo, m.tempo);
    for (std::size_t i = 0; i < m.orders.size(); ++i)
        EXPECT_EQ(w.patterns[m.orders[i]].rows, m.rows[i]) << "order " << i;
}

// Walking the structure as a player does must land on every table offset: the
// synthesizer writes 2 * length + 2 bytes there and nothing checks it at run time.
TEST_P(ModuleImage, EverySampleSlotLiesAtItsTableOffset)
{
    const Shape& m = *shape();
    xm_walk::Walk w = xm_walk::walk(m.image, m.size);
    ASSERT_EQ(w.error, "");
    // Fatal, since the loop below indexes the walked instruments up to this count.
    ASSERT_EQ(int(w.instruments.size()), m.instruments);
    EXPECT_EQ(w.end, m.size) << "nothing follows the last sample";

    // Advances only past instruments that carry a sample, so it lags behind i once an instrument
    // is empty.
    int slot = 0;
    for (int i = 0; i < m.instruments; ++i) {
        const xm_walk::InstrumentInfo& instrument = w.instruments[i];
        // The end of the table is tested first, so that no row past it is read. In module 2, at
        // instrument 5 the next row names 6, so 5 must be empty.
        if (slot == m.slot_count || m.slots[slot].instrument != i + 1) {
            EXPECT_TRUE(instrument.samples.empty()) << "instrument " << i + 1 << " should carry no sample";
            continue;
        }
        const Slot& expected = m.slots[slot];
        SCOPED_TRACE(expected.name);
        ASSERT_EQ(instrument.samples.size(), 1u);
        const xm_walk::SampleInfo& sample = instrument.samples[0];
        EXPECT_EQ(sample.data_offset, expected.offset);
        EXPECT_EQ(m.offsets[slot], expected.offset);
        EXPECT_EQ(m.lengths[slot], expected.length);
        // Two bytes for each value and one more 16-bit value at the end: 6144 values take 12290
        // bytes.
        EXPECT_EQ(sample.length_bytes, std::uint32_t(2 * expected.length + 2));
        EXPECT_EQ(sample.type & 0x10, 0x10) << "16-bit";
        EXPECT_EQ(sample.reserved, 0) << "delta-coded, not ADPCM";
        EXPECT_LE(sample.loop_start + sample.loop_length, sample.length_bytes);
        EXPECT_EQ(sample.name, expected.name);
        EXPECT_EQ(instrument.name, expected.name);
        // Zeros until the synthesizer fills the slot (nothing in this test runs it).
        const std::uint8_t* data = m.image + sample.data_offset;
        // This reads the shared image itself, so it holds only while nothing earlier in the
        // process has filled the slots.
        EXPECT_EQ(std::count(data, data + sample.length_bytes, 0), long(sample.length_bytes));
        ++slot;
    }
    // A row that was never matched, for instance one out of order, would hold the counter back and
    // show here.
    EXPECT_EQ(slot, m.slot_count);
}

TEST_P(ModuleImage, LibopenmptReadsTheShape)
{
    const Shape& m = *shape();
    std::ostringstream log;
    openmpt::module mod(m.image, m.size, log);
    EXPECT_EQ(mod.get_num_channels(), m.channels);
    EXPECT_EQ(mod.get_num_patterns(), m.patterns);
    EXPECT_EQ(mod.get_num_instruments(), m.instruments);
    // Only real samples count: 16 for module 2, not its 31 instruments.
    EXPECT_EQ(mod.get_num_samples(), m.slot_count);
    ASSERT_EQ(mod.get_num_orders(), int(m.orders.size()));
    for (int i = 0; i < int(m.orders.size()); ++i) {
        EXPECT_EQ(mod.get_order_pattern(i), m.orders[i]);
        EXPECT_EQ(mod.get_pattern_num_rows(m.orders[i]), m.rows[i]) << "order " << i;
    }
    std::vector<std::string> samples = mod.get_sample_names();
    // The library numbers samples without gaps, so s is a slot index and not an instrument number:
    // in module 2, s = 4 is the sample of instrument 6.
    for (int s = 0; s < m.slot_count && s < int(samples.size()); ++s)
        EXPECT_EQ(samples[s], m.slots[s].name);
    EXPECT_EQ(mod.get_metadata("type"), "xm");
}

struct Visit {
    int order, row, speed, tempo;
};

// Every row the library passes through, in order, until the song ends.
std::vector<Visit> play_through(const Shape& m)
{
    std::ostringstream log;
    openmpt::module mod(m.image, m.size, log);
    // With "stop" the reads come up short once the song is over, which is what ends the loop
    // below.
    mod.ctl_set_text("play.at_end", "stop");
    std::vector<Visit> visits;
    std::vector<float> buffer(2 * 128);
    // 128 frames is far shorter than a row (at least 2 ticks of 753 frames), so no row is skipped.
    while (mod.read_interleaved_stereo(44100, 128, buffer.data()) == 128) {
        Visit v{mod.get_current_order(), mod.get_current_row(), mod.get_current_speed(), mod.get_current_tempo()};
        // Many chunks fall within one row. Only the first is kept, so speed and tempo are those
        // seen as the row begins.
        if (visits.empty() || visits.back().order != v.order || visits.back().row != v.row)
            visits.push_back(v);
    }
    return visits;
}

TEST_P(ModuleImage, PlaysThroughTheOrderListInOrder)
{
    const Shape& m = *shape();
    std::vector<Visit> visits = play_through(m);
    ASSERT_FALSE(visits.empty());
    // The position of the previous visit, against which each new one is judged.
    int order = 0, row = 0;
    EXPECT_EQ(visits[0].order, 0);
    EXPECT_EQ(visits[0].row, 0);
    for (std::size_t i = 1; i < visits.size(); ++i) {
        bool next_row = visits[i].order == order && visits[i].row == row + 1;
        // A new order may begin only after the last row of the one before: in module 1, 0:63 is
        // followed by 1:0. A skipped row, a jump or an early pattern break matches neither case.
        bool next_order = visits[i].order == order + 1 && visits[i].row == 0 && row == m.rows[order] - 1;
        ASSERT_TRUE(next_row || next_order) << "after order " << order << " row " << row << " came order "
                                           << visits[i].order << " row " << visits[i].row;
        order = visits[i].order;
        row = visits[i].row;
    }
    // Stepping correctly is not enough, as the song could stop early. Module 1 must end at 16:63
    // and module 2 at 24:127.
    EXPECT_EQ(order, int(m.orders.size()) - 1);
    EXPECT_EQ(row, m.rows.back() - 1);
}

TEST(ModuleTiming, FirstModuleChangesSpeedBetweenTwoAndTwelve)
{
    std::set<int> speeds;
    for (const Visit& v : play_through(module1_shape())) {
        speeds.insert(v.speed);
        EXPECT_EQ(v.tempo, 130);
    }
    // The set is sorted, so its two ends are the slowest and fastest row lengths in ticks.
    EXPECT_EQ(*speeds.begin(), 2);
    EXPECT_EQ(*speeds.rbegin(), 12);
    EXPECT_TRUE(speeds.count(3));
}

TEST(ModuleTiming, SecondModulePlaysAt110UntilOrder3Row96)
{
    for (const Visit& v : play_through(module2_shape())) {
        // The switch falls inside a pattern: 3:95 still plays at 110, while 3:96 and everything
        // after it play at 146.
        int expected = v.order < 3 || (v.order == 3 && v.row < 96) ? 110 : 146;
        // Fatal, so a switch on the wrong row is reported once and not for each row that follows.
        ASSERT_EQ(v.tempo, expected) << "order " << v.order << " row " << v.row;
        EXPECT_EQ(v.speed, 3);
    }
}

} // namespace
