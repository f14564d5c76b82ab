// mirelo-xmc, the module compiler: reads a music source (tracker notation, see
// src/data/music/README.md) and writes a standard XM image whose sample slots lie
// exactly at the offsets the source states. A host tool, run by the build only.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace xmc {

// Every refusal carries "file:line: message"; main prints it and exits 1.
struct CompileError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

constexpr int max_channels = 32, max_patterns = 256, max_instruments = 128, max_rows = 256;
constexpr int max_envelope_points = 12;

// One pattern cell as XM stores it: 0 in a field means "nothing there".
struct Cell {
    std::uint8_t note = 0;        // 1..96 = C-0..B-7, 97 = key off
    std::uint8_t instrument = 0;  // 1..128
    std::uint8_t volume = 0;      // the raw volume-column byte (0x10..0x50 = set volume 0..64)
    std::uint8_t effect = 0;      // 0..35 ('0'..'9', 'A'..'Z')
    std::uint8_t parameter = 0;
    bool empty() const { return !note && !instrument && !volume && !effect && !parameter; }
};

struct Pattern {
    bool defined = false;         // false: not in the source, so unused; the layout picks its rows
    int rows = 0;
    int line = 0;
    std::vector<Cell> cells;      // rows * channels, row-major
};

struct Envelope {
    int count = 0;                // points in use, 0..12
    std::uint16_t tick[max_envelope_points] = {};
    std::uint16_t value[max_envelope_points] = {};
    bool enabled = false;
    int sustain = -1, loop_start = -1, loop_end = -1;   // point numbers, -1 = none
};

struct Sample {
    std::string name;
    std::int32_t length = 0;      // in 16-bit values; the slot holds 2 * length + 2 bytes
    std::uint32_t slot = 0;       // byte offset of the data area in the image
    int line = 0;
    int volume = 64, panning = 128, relative_note = 0, finetune = 0;
    int loop_type = 0;            // 0 none, 1 forward, 2 ping-pong
    std::int32_t loop_start = 0, loop_length = 0;   // in 16-bit values
};

struct Instrument {
    bool defined = false;
    int line = 0;
    std::string name;
    bool has_sample = false;
    Sample sample;
    Envelope volume_envelope, panning_envelope;
    int vibrato_type = 0, vibrato_sweep = 0, vibrato_depth = 0, vibrato_rate = 0;
    int fadeout = 0;
};

struct Song {
    std::string file;
    std::string name, tracker = "FastTracker v2.00";
    int channels = 0, pattern_count = 0, instrument_count = 0;
    int speed = 0, tempo = 0, linear_frequencies = 0, restart = 0;
    std::vector<int> orders;
    int orders_line = 0;
    std::vector<Pattern> patterns;
    std::vector<Instrument> instruments;
};

// Parses the source text; throws CompileError at the first fault.
Song parse_song(const std::string& file, const std::string& text);

enum class Packing {
    to_slots,    // pad empty cells and size unused patterns so every slot lands where stated
    minimal,     // plainest packing, slot offsets ignored (to compare what plays)
};

struct Image {
    std::vector<std::uint8_t> bytes;
    std::vector<std::uint32_t> slots;     // data offset of each sample, in module order
    std::vector<std::int32_t> lengths;    // its length in 16-bit values
};

// Lays the song out and writes the XM image; throws CompileError when the
// song cannot fit the stated slots, saying by how many bytes.
Image build_image(const Song& song, Packing packing);

} // namespace xmc
