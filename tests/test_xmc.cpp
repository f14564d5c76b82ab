// mirelo-xmc, the module compiler, run as the build runs it on small sources: it
// reaches any reachable slot offset without changing what plays, reads tracker
// notation as a tracker means it, and refuses bad sources with file:line.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <libopenmpt/libopenmpt.hpp>

#include "test_xmc_walk.h"

#ifndef MIRELO_XMC
#error "MIRELO_XMC (the compiler's path) is set by cmake/modules.cmake"
#endif

namespace {

// Feeds small module sources to the compiler named by MIRELO_XMC and checks its exit status, error
// text and image. fixture_at puts two slot offsets into one shared source, compile runs the
// program through the shell, and the resulting image is read either by xm_walk::walk, for byte
// offsets and header fields, or by libopenmpt, for what a player sees. No test holds a fixed slot
// offset: each first calls minimal_first_slot and states its own relative to that. Temporary names
// carry the process id, which keeps test processes running side by side off each other's files.
std::string temp_path(const std::string& name)
{
    return testing::TempDir() + "xmc_" + std::to_string(::getpid()) + "_" + name;
}

void write_text(const std::string& path, const std::string& text)
{
    // The temporary stream is destroyed at the end of this statement, so the text is flushed and
    // the file closed before the compiler opens it.
    std::ofstream(path, std::ios::binary) << text;
}

// A file that cannot be opened reads as an empty string; compile relies on this to show that no
// image was written.
std::string read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

struct CompileRun {
    // The compiler's exit code as the shell passes it on, or -1 when the shell did not exit
    // normally.
    int status;
    std::string errors;
    std::string image;
};

// Compiles source (saved as NAME.xmt) and returns the exit status, stderr and the image.
CompileRun compile(const std::string& name, const std::string& source, const std::string& options = "")
{
    std::string source_path = temp_path(name + ".xmt"), xm = temp_path(name + ".xm"), err = temp_path(name + ".err");
    write_text(source_path, source);
    // An image left under the same name must not be taken for this run's result when the compiler
    // refuses the source and writes nothing.
    std::remove(xm.c_str());
    // The single quotes keep a path with spaces in one piece; options stays unquoted so that it
    // can hold several words or none.
    std::string command = std::string("'") + MIRELO_XMC + "' '" + source_path + "' -o '" + xm + "' " + options
                        + " 2> '" + err + "'";
    int status = std::system(command.c_str());
    // Both files are read into the result here, before the removals below.
    CompileRun run{WIFEXITED(status) ? WEXITSTATUS(status) : -1, read_file(err), read_file(xm)};
    std::remove(source_path.c_str());
    std::remove(err.c_str());
    std::remove(xm.c_str());
    return run;
}

// SLOT1 and SLOT3 are placeholders, so the text is a usable source only after fixture_at. Three
// patterns are declared but 01 is neither defined nor played, which leaves the compiler one whose
// length it can change unheard. The refusal cases find their place by exact text, spacing
// included, so a change of layout here must be carried over to them.
const char fixture[] = R"(; two channels, pattern 01 unused, instrument 02 empty
name        "xmc test"
channels    2
patterns    3
instruments 3
speed       3
tempo       125
frequencies amiga
restart     0
orders      00 02 00

instrument 01 "one"
    sample   "one.wav" length 16 at SLOT1
    loop     forward 4 8
    volenv   0:64 10:32 20:0 sustain 1
instrument 03 "three; no comment"   ; a comment
    sample   "three.wav" length 8 at SLOT3
    relnote  -12
    finetune 100

pattern 00 rows 4
00 | C-4 01 40 F03 | --- .. .. ... |
02 | --- .. .. ... | D#5 03 -4 A0F |
03 | === .. .. ... | --- .. P8 ... |
pattern 02 rows 2
01 | B-7 01 .. E61 | C-0 03 20 ... |
)";

// The second slot follows the first: 2 * 16 + 2 data bytes, instrument 02's 29-byte
// header, then instrument 03's 263-byte header and 40-byte sample header.
constexpr long second_slot_distance = 34 + 29 + 263 + 40;

// Changes the first occurrence only and returns the text as it was when from is absent. A refusal
// case whose from no longer matches therefore compiles the good source and fails on its exit
// status.
std::string replace(std::string text, const std::string& from, const std::string& to)
{
    std::size_t at = text.find(from);
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

// A negative slot3 means the second slot goes where it naturally falls, 366 bytes after the first:
// slot1 = 1000 gives 1366. A test passes slot3 itself only to state a place that does not fit.
std::string fixture_at(long slot1, long slot3 = -1)
{
    if (slot3 < 0)
        slot3 = slot1 + second_slot_distance;
    return replace(replace(fixture, "SLOT1", std::to_string(slot1)), "SLOT3", std::to_string(slot3));
}

// Gives the offset at which the first sample's data lands under --minimal, the zero point for the
// slots the tests ask for. The offsets of 0 in this source are no obstacle to that run, which must
// exit with 0. The checks are EXPECT because gtest's ASSERT macros need a function returning void.
long minimal_first_slot()
{
    CompileRun run = compile("minimal", fixture_at(0), "--minimal");
    EXPECT_EQ(run.status, 0) << run.errors;
    xm_walk::Walk w = xm_walk::walk(reinterpret_cast<const std::uint8_t*>(run.image.data()), run.image.size());
    EXPECT_EQ(w.error, "");
    // A walk that found no sample gives 0, which the shift test rejects before using it.
    return w.instruments.empty() || w.instruments[0].samples.empty() ? 0 : w.instruments[0].samples[0].data_offset;
}

// Every cell of the patterns the song plays, as libopenmpt reads it.
std::vector<int> played_cells(const std::string& image)
{
    std::ostringstream log;
    openmpt::module mod(image.data(), image.size(), log);
    std::vector<int> cells;
    // These are the patterns in the order list 00 02 00. Pattern 01 is left out because its length
    // may differ from image to image.
    for (int pattern : {0, 2}) {
        // The row count goes in ahead of the cells, so a pattern that gained or lost rows cannot
        // compare equal. For the fixture the list has 1 + 4 * 2 * 6 + 1 + 2 * 2 * 6 = 74 entries.
        cells.push_back(mod.get_pattern_num_rows(pattern));
        for (int row = 0; row < mod.get_pattern_num_rows(pattern); ++row)
            for (int channel = 0; channel < mod.get_num_channels(); ++channel)
                for (int field = 0; field < 6; ++field)
                    cells.push_back(mod.get_pattern_row_channel_command(pattern, row, channel, field));
    }
    return cells;
}

// Shifts below zero shrink the unused pattern; large ones need it longer than 64
// rows; the rest is taken up by empty cells stored with explicit zero fields.
TEST(ModuleCompiler, ReachesTheStatedSlotsWithoutChangingWhatPlays)
{
    long base = minimal_first_slot();
    ASSERT_GT(base, 0);
    // The minimal image serves as the standard for what plays; each shifted image must give the
    // same list.
    std::vector<int> reference = played_cells(compile("reference", fixture_at(0), "--minimal").image);
    // -126 is the furthest the first slot can move forward in the file: the refusal test asks for
    // base - 127 and expects "too long by 1 byte".
    for (long shift : {-126L, -20L, 0L, 1L, 5L, 37L, 400L, 2500L}) {
        SCOPED_TRACE("shift " + std::to_string(shift));
        CompileRun run = compile("shifted", fixture_at(base + shift));
        ASSERT_EQ(run.status, 0) << run.errors;
        auto bytes = reinterpret_cast<const std::uint8_t*>(run.image.data());
        xm_walk::Walk w = xm_walk::walk(bytes, run.image.size());
        ASSERT_EQ(w.error, "");
        ASSERT_EQ(w.instruments.size(), 3u);
        ASSERT_EQ(w.instruments[0].samples.size(), 1u);
        EXPECT_TRUE(w.instruments[1].samples.empty());
        ASSERT_EQ(w.instruments[2].samples.size(), 1u);
        EXPECT_EQ(w.instruments[0].samples[0].data_offset, std::uint32_t(base + shift));
        EXPECT_EQ(w.instruments[2].samples[0].data_offset, std::uint32_t(base + shift + second_slot_distance));
        // The last sample's data must end the file, so room may not be made up with stray bytes at
        // the end.
        EXPECT_EQ(w.end, run.image.size());
        EXPECT_EQ(played_cells(run.image), reference);
    }
}

// The notation means what FastTracker 2 shows; libopenmpt's own display is the
// witness. OpenMPT names the octaves of XM notes one higher than FastTracker 2.
TEST(ModuleCompiler, CellsReadAsTrackerNotation)
{
    CompileRun run = compile("cells", fixture_at(minimal_first_slot()));
    ASSERT_EQ(run.status, 0) << run.errors;
    std::ostringstream log;
    openmpt::module mod(run.image.data(), run.image.size(), log);
    struct { int pattern, row, channel; const char* shown; } const cases[] = {
        {0, 0, 0, "C-5 01v40 F03"},   // volume 40 (hex) = 64
        {0, 0, 1, "... .. .. ..."},
        {0, 2, 1, "D#6 03d04 A0F"},   // volume column "-4": slide down by 4
        {0, 3, 0, "=== .. .. ..."},
        {0, 3, 1, "... ..p20 ..."},   // "P8": panning 8 of 0..F, 0x20 of 0..0x40
        {2, 1, 0, "B-8 01 .. E61"},   // the highest note
        {2, 1, 1, "C-1 03v20 ..."},   // the lowest
    };
    for (const auto& c : cases)
        EXPECT_EQ(mod.format_pattern_row_channel(c.pattern, c.row, c.channel, 0, true), c.shown)
            << "pattern " << c.pattern << " row " << c.row << " channel " << c.channel;
}

TEST(ModuleCompiler, InstrumentAndSampleSettingsLandInTheHeaders)
{
    CompileRun run = compile("settings", fixture_at(minimal_first_slot()));
    ASSERT_EQ(run.status, 0) << run.errors;
    auto bytes = reinterpret_cast<const std::uint8_t*>(run.image.data());
    xm_walk::Walk w = xm_walk::walk(bytes, run.image.size());
    ASSERT_EQ(w.error, "");
    const xm_walk::SampleInfo& one = w.instruments[0].samples[0];
    // 16 values of two bytes, and one closing value of two bytes more: 2 * 16 + 2 = 34.
    EXPECT_EQ(one.length_bytes, 34u);
    EXPECT_EQ(one.loop_start, 8u);     // loops are given in values, stored in bytes
    EXPECT_EQ(one.loop_length, 16u);
    EXPECT_EQ(one.type, 0x11);         // 16-bit, forward loop
    const xm_walk::SampleInfo& three = w.instruments[2].samples[0];
    // Stored as one signed byte, 0xF4, which walk turns back into -12.
    EXPECT_EQ(three.relative_note, -12);
    EXPECT_EQ(three.finetune, 100);
    EXPECT_EQ(three.type, 0x10);
    // A semicolon inside quotes belongs to the name, while the one after the closing quote starts
    // a comment.
    EXPECT_EQ(w.instruments[2].name, "three; no comment");
    EXPECT_EQ(w.instruments[1].header_size, 29u);
    // Volume envelope of instrument 01: 3 points, sustain at point 1, on with sustain.
    std::size_t header = w.patterns.back().offset + 9 + w.patterns.back().packed_size;
    // The first instrument header begins right after the last pattern's 9-byte header and packed
    // data, so these offsets count from instrument 01's first byte.
    EXPECT_EQ(bytes[header + 225], 3);
    EXPECT_EQ(bytes[header + 227], 1);
    EXPECT_EQ(bytes[header + 233], 0x03);
    // Envelope points start at byte 129 as pairs of 16-bit tick and value, four bytes each, so the
    // second begins at 129 + 4; 10 comes from "10:32".
    EXPECT_EQ(bytes[header + 129 + 4] | bytes[header + 129 + 5] << 8, 10);   // second point's tick
}

// Counts from 1, as the compiler's messages do, by adding one to the line breaks before the
// marker's first occurrence. A marker must not occur earlier in the text, or the wrong line is
// expected; a missing one gives -1.
int line_of(const std::string& text, const std::string& marker)
{
    std::size_t at = text.find(marker);
    return at == std::string::npos ? -1 : 1 + int(std::count(text.begin(), text.begin() + long(at), '\n'));
}

TEST(ModuleCompiler, RefusesBadSourcesWithFileLineAndReason)
{
    long base = minimal_first_slot();
    std::string good = fixture_at(base);
    struct Case {
        const char* what;
        std::string source;
        std::string marker;      // the line the message must name
        std::string message;
    };
    // Most cases change one thing in the good source, often just past a limit. Loop start 16 is
    // the first position after values 0..15, where the closing value lies; 0x80000000 is one more
    // than 31 bits hold. Two samples of 1073741822 values take about 2^31 bytes each, so the first
    // still fits and the second, with the headers, passes 2^32; hence the error belongs to
    // "three.wav".
    const Case cases[] = {
        {"bad note", replace(good, "B-7 01", "H-4 01"), "H-4 01", "'H-4' is not a note"},
        {"missing cell", replace(good, "02 | --- .. .. ... | D#5 03 -4 A0F |", "02 | --- .. .. ... |"),
         "02 | --- .. .. ... |\n", "row 02 has 1 cells, but the song has 2 channels"},
        {"volume too loud", replace(good, "C-4 01 40", "C-4 01 41"), "C-4 01 41", "'41' is not a volume column"},
        {"rows out of order", replace(good, "03 | ===", "01 | ==="), "01 | ===", "row 01 comes after row 02"},
        {"unknown setting", replace(good, "speed       3", "sped 3"), "sped 3", "'sped' is not a header setting"},
        {"undefined pattern played", replace(good, "orders      00 02 00", "orders      00 01"), "orders",
         "order 1 plays pattern 01, which the source does not define"},
        {"unclosed name", replace(good, "\"one\"", "\"one"), "instrument 01", "not closed"},
        {"patterns too long", fixture_at(base - 127), "\"one.wav\"", "too long by 1 byte "},
        {"second slot misplaced", fixture_at(base, base + second_slot_distance - 3), "\"three.wav\"",
         "3 bytes earlier"},
        {"too much room", fixture_at(base + 100000), "\"one.wav\"", "short by"},
        {"unknown header word with a value too many", replace(good, "speed       3", "sped 3 4"), "sped 3 4",
         "'sped' is not a header setting"},
        {"unknown header word alone", replace(good, "speed       3", "speed 3\nloud"), "loud",
         "'loud' is not a header setting"},
        {"unknown instrument word", replace(good, "relnote  -12", "relnot -12"), "relnot -12",
         "'relnot' is not an instrument setting"},
        {"a second sample line", replace(good, "    loop     forward 4 8", "    sample \"two.wav\" length 8 at 0"),
         "\"two.wav\"", "a second 'sample' line: the instrument's sample is at line " + std::to_string(line_of(good, "\"one.wav\""))},
        {"loop past the sample's end", replace(good, "forward 4 8", "forward 9 8"), "forward 9 8",
         "the loop 9 + 8 reaches past the sample's 16 values"},
        {"loop onto the closing word", replace(good, "forward 4 8", "forward 16 1"), "forward 16 1",
         "loop start 16 is out of range"},
        {"slot offset past 31 bits", replace(good, "at " + std::to_string(base), "at 0x80000000"), "\"one.wav\"",
         "slot offset 2147483648 is out of range"},
        {"samples past what 32-bit offsets reach",
         replace(replace(good, "length 16 at", "length 1073741822 at"), "length 8 at", "length 1073741822 at"),
         "\"three.wav\"", "XM's 32-bit offsets reach"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The name is the same for each case because the expected message below is built from the
        // path it gives, bad.xmt.
        CompileRun run = compile("bad", c.source);
        EXPECT_EQ(run.status, 1);
        std::string where = temp_path("bad.xmt") + ":" + std::to_string(line_of(c.source, c.marker)) + ": ";
        // rfind with position 0 matches only at the very start, so the location must open the
        // error output; the reason may stand anywhere in it.
        EXPECT_EQ(run.errors.rfind(where, 0), 0u) << run.errors;
        EXPECT_NE(run.errors.find(c.message), std::string::npos) << run.errors;
        EXPECT_TRUE(run.image.empty()) << "no image is written for a refused source";
    }
}

} // namespace
