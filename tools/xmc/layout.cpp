// XM layout and writing. The byte offset of every sample slot is fixed by the
// program's tables; everything in front of the slots is the header, the packed
// patterns and the instrument headers. Only the patterns can change size without
// changing what plays: an empty cell may be stored in 1 to 6 bytes (0x80 alone, or
// with explicit zero fields), and patterns the order list never plays may have any
// number of rows. So the layout packs the patterns to exactly the size that puts
// the first slot in place, and checks that every later slot follows from the
// instrument sizes.
#include <algorithm>
#include <cstdio>

#include "xmc.h"

namespace xmc {
namespace {

constexpr std::uint32_t file_header_size = 60 + 276;   // id, names, version; then the 276-byte song header
constexpr std::uint32_t pattern_header_size = 9;
constexpr std::uint32_t instrument_header_size = 263;  // with samples, as FastTracker 2 writes it
constexpr std::uint32_t empty_instrument_size = 29;    // no samples: size, name, type, count
constexpr std::uint32_t sample_header_size = 40;
constexpr std::uint64_t max_image_size = 0xFFFFFFFF;       // every offset and length field is 32 bits
constexpr int max_cell_bytes = 6;                      // 0x9F and five fields
constexpr int default_unused_rows = 64;

[[noreturn]] void fail_at(const Song& song, int line, const std::string& message)
{
    throw CompileError(song.file + ":" + std::to_string(line) + ": " + message);
}

std::string byte_count(std::uint64_t count)
{
    return std::to_string(count) + (count == 1 ? " byte" : " bytes");
}

std::string hex(std::uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", value);
    return text;
}

// Bytes of a cell in the plainest packing: a mask byte and the fields present, or
// all five fields unpacked when every one is present (one byte shorter).
int minimal_cell_size(const Cell& c)
{
    int fields = (c.note != 0) + (c.instrument != 0) + (c.volume != 0) + (c.effect != 0) + (c.parameter != 0);
    return fields == 5 ? 5 : 1 + fields;
}

void put_cell(std::vector<std::uint8_t>& out, const Cell& c)
{
    if (c.note && c.instrument && c.volume && c.effect && c.parameter) {
        out.insert(out.end(), {c.note, c.instrument, c.volume, c.effect, c.parameter});
        return;
    }
    std::uint8_t mask = 0x80 | (c.note ? 1 : 0) | (c.instrument ? 2 : 0) | (c.volume ? 4 : 0)
                      | (c.effect ? 8 : 0) | (c.parameter ? 16 : 0);
    out.push_back(mask);
    const std::uint8_t fields[5] = {c.note, c.instrument, c.volume, c.effect, c.parameter};
    for (int bit = 0; bit < 5; ++bit)
        if (mask & (1 << bit))
            out.push_back(fields[bit]);
}

// An empty cell stored in 1 + extra bytes: the mask names extra fields, all zero
// ("no note", "no instrument", ...), so the player sees the same empty cell.
void put_empty_cell(std::vector<std::uint8_t>& out, int extra)
{
    out.push_back(std::uint8_t(0x80 | ((1 << extra) - 1)));
    out.insert(out.end(), std::size_t(extra), 0);
}

void put16(std::vector<std::uint8_t>& out, unsigned value)
{
    out.push_back(std::uint8_t(value));
    out.push_back(std::uint8_t(value >> 8));
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}

void put_text(std::vector<std::uint8_t>& out, const std::string& text, std::size_t size)
{
    for (std::size_t i = 0; i < size; ++i)
        out.push_back(i < text.size() ? std::uint8_t(text[i]) : 0);
}

std::uint32_t instrument_size(const Instrument& instrument)
{
    if (!instrument.has_sample)
        return empty_instrument_size;
    return instrument_header_size + sample_header_size + 2 * std::uint32_t(instrument.sample.length) + 2;
}

// How the patterns are packed: rows of each unused pattern, and the extra bytes of
// every empty cell, in pattern order.
struct PatternPlan {
    std::vector<int> rows;
    std::vector<std::vector<std::uint8_t>> extra;   // per pattern, per cell
};

struct PatternSizes {
    std::uint64_t minimal = 0;          // every pattern at its plainest
    std::uint64_t empty_played = 0;     // empty cells of the patterns the source defines
    std::uint64_t cells_unused = 0;     // cells of the unused patterns, per row of each
};

PatternSizes measure_patterns(const Song& song, int unused_rows)
{
    PatternSizes sizes;
    for (const Pattern& p : song.patterns) {
        sizes.minimal += pattern_header_size;
        if (!p.defined) {
            sizes.minimal += std::uint64_t(unused_rows) * song.channels;
            sizes.cells_unused += std::uint64_t(unused_rows) * song.channels;
            continue;
        }
        for (const Cell& c : p.cells) {
            sizes.minimal += minimal_cell_size(c);
            sizes.empty_played += c.empty();
        }
    }
    return sizes;
}

// Spreads extra bytes over count cells as evenly as the integers allow.
void spread(std::uint64_t bytes, std::uint64_t count, std::vector<std::uint8_t*>& cells)
{
    for (std::uint64_t i = 0; i < count; ++i)
        *cells[i] = std::uint8_t((i + 1) * bytes / count - i * bytes / count);
}

PatternPlan plan_patterns(const Song& song, Packing packing, std::uint64_t target, int target_line)
{
    PatternPlan plan;
    int unused_rows = default_unused_rows;
    if (packing == Packing::to_slots) {
        // Keep unused patterns at the usual 64 rows when that fits; else the nearest count that does.
        bool found = false;
        for (int step = 0; step < 2 * max_rows && !found; ++step) {
            int rows = default_unused_rows + (step % 2 ? -(step + 1) / 2 : step / 2);
            if (rows < 1 || rows > max_rows)
                continue;
            PatternSizes s = measure_patterns(song, rows);
            std::uint64_t most = s.minimal + (max_cell_bytes - 1) * (s.empty_played + s.cells_unused);
            if (s.minimal <= target && target <= most) {
                unused_rows = rows;
                found = true;
            }
        }
        if (!found) {
            PatternSizes least = measure_patterns(song, 1);
            PatternSizes largest = measure_patterns(song, max_rows);
            std::uint64_t most = largest.minimal + (max_cell_bytes - 1) * (largest.empty_played + largest.cells_unused);
            if (least.minimal > target)
                fail_at(song, target_line, "the patterns do not fit in front of the first sample slot: they need "
                        + std::to_string(least.minimal) + " bytes, the slot leaves " + std::to_string(target)
                        + ": too long by " + byte_count(least.minimal - target)
                        + " (fewer notes or effects, or shorter patterns)");
            fail_at(song, target_line, "the patterns cannot fill the space in front of the first sample slot: even "
                    "padded they take " + std::to_string(most) + " bytes of the " + std::to_string(target)
                    + ": short by " + byte_count(target - most) + " (more rows, patterns or channels)");
        }
    }

    PatternSizes sizes = measure_patterns(song, unused_rows);
    plan.rows.resize(song.patterns.size());
    plan.extra.resize(song.patterns.size());
    std::vector<std::uint8_t*> unused_cells, played_cells;
    for (std::size_t i = 0; i < song.patterns.size(); ++i) {
        const Pattern& p = song.patterns[i];
        plan.rows[i] = p.defined ? p.rows : unused_rows;
        plan.extra[i].assign(std::size_t(plan.rows[i]) * song.channels, 0);
        for (std::size_t c = 0; c < plan.extra[i].size(); ++c)
            if (!p.defined)
                unused_cells.push_back(&plan.extra[i][c]);
            else if (p.cells[c].empty())
                played_cells.push_back(&plan.extra[i][c]);
    }
    if (packing == Packing::minimal)
        return plan;
    // Unused patterns take the padding first, so the patterns that play stay as a tracker packs them.
    std::uint64_t padding = target - sizes.minimal;
    std::uint64_t in_unused = std::min<std::uint64_t>(padding, (max_cell_bytes - 1) * unused_cells.size());
    spread(in_unused, unused_cells.size(), unused_cells);
    spread(padding - in_unused, played_cells.size(), played_cells);
    return plan;
}

void write_header(std::vector<std::uint8_t>& out, const Song& song)
{
    put_text(out, "Extended Module: ", 17);
    put_text(out, song.name, 20);
    out.push_back(0x1A);
    put_text(out, song.tracker, 20);
    put16(out, 0x0104);
    put32(out, 276);
    put16(out, unsigned(song.orders.size()));
    put16(out, unsigned(song.restart));
    put16(out, unsigned(song.channels));
    put16(out, unsigned(song.patterns.size()));
    put16(out, unsigned(song.instruments.size()));
    put16(out, unsigned(song.linear_frequencies));
    put16(out, unsigned(song.speed));
    put16(out, unsigned(song.tempo));
    for (int i = 0; i < 256; ++i)
        out.push_back(i < int(song.orders.size()) ? std::uint8_t(song.orders[i]) : 0);
}

void write_patterns(std::vector<std::uint8_t>& out, const Song& song, const PatternPlan& plan)
{
    for (std::size_t i = 0; i < song.patterns.size(); ++i) {
        const Pattern& p = song.patterns[i];
        std::vector<std::uint8_t> data;
        for (std::size_t c = 0; c < plan.extra[i].size(); ++c) {
            if (p.defined && !p.cells[c].empty())
                put_cell(data, p.cells[c]);
            else
                put_empty_cell(data, plan.extra[i][c]);
        }
        if (data.size() > 0xFFFF)
            fail_at(song, p.line, "pattern " + std::to_string(i) + " packs to " + std::to_string(data.size())
                    + " bytes, more than XM's 65535");
        put32(out, pattern_header_size);
        out.push_back(0);   // packing type
        put16(out, unsigned(plan.rows[i]));
        put16(out, unsigned(data.size()));
        out.insert(out.end(), data.begin(), data.end());
    }
}

void put_envelope_points(std::vector<std::uint8_t>& out, const Envelope& e)
{
    for (int i = 0; i < max_envelope_points; ++i) {
        put16(out, e.tick[i]);
        put16(out, e.value[i]);
    }
}

int envelope_flags(const Envelope& e)
{
    return (e.enabled ? 1 : 0) | (e.sustain >= 0 ? 2 : 0) | (e.loop_start >= 0 ? 4 : 0);
}

void write_instrument(std::vector<std::uint8_t>& out, const Instrument& instrument)
{
    std::size_t start = out.size();
    put32(out, instrument.has_sample ? instrument_header_size : empty_instrument_size);
    put_text(out, instrument.name, 22);
    out.push_back(0);   // type
    put16(out, instrument.has_sample ? 1 : 0);
    if (!instrument.has_sample)
        return;
    const Envelope& v = instrument.volume_envelope;
    const Envelope& p = instrument.panning_envelope;
    put32(out, sample_header_size);
    out.insert(out.end(), 96, 0);   // every note plays the instrument's one sample
    put_envelope_points(out, v);
    put_envelope_points(out, p);
    out.push_back(std::uint8_t(v.count));
    out.push_back(std::uint8_t(p.count));
    out.push_back(std::uint8_t(std::max(v.sustain, 0)));
    out.push_back(std::uint8_t(std::max(v.loop_start, 0)));
    out.push_back(std::uint8_t(std::max(v.loop_end, 0)));
    out.push_back(std::uint8_t(std::max(p.sustain, 0)));
    out.push_back(std::uint8_t(std::max(p.loop_start, 0)));
    out.push_back(std::uint8_t(std::max(p.loop_end, 0)));
    out.push_back(std::uint8_t(envelope_flags(v)));
    out.push_back(std::uint8_t(envelope_flags(p)));
    out.push_back(std::uint8_t(instrument.vibrato_type));
    out.push_back(std::uint8_t(instrument.vibrato_sweep));
    out.push_back(std::uint8_t(instrument.vibrato_depth));
    out.push_back(std::uint8_t(instrument.vibrato_rate));
    put16(out, unsigned(instrument.fadeout));
    out.resize(start + instrument_header_size, 0);   // reserved

    const Sample& s = instrument.sample;
    std::uint32_t bytes = 2 * std::uint32_t(s.length) + 2;
    put32(out, bytes);
    put32(out, s.loop_type ? 2 * std::uint32_t(s.loop_start) : 0);
    put32(out, s.loop_type ? 2 * std::uint32_t(s.loop_length) : 0);
    out.push_back(std::uint8_t(s.volume));
    out.push_back(std::uint8_t(std::int8_t(s.finetune)));
    out.push_back(std::uint8_t(0x10 | s.loop_type));   // 16-bit sample data
    out.push_back(std::uint8_t(s.panning));
    out.push_back(std::uint8_t(std::int8_t(s.relative_note)));
    out.push_back(0);   // delta-coded, not ADPCM
    put_text(out, s.name, 22);
    out.insert(out.end(), bytes, 0);   // the synthesizer fills the slot at start-up
}

} // namespace

Image build_image(const Song& song, Packing packing)
{
    // XM offsets and lengths are 32-bit: refuse, before writing gigabytes, an image
    // whose instruments alone reach past what they can address.
    std::uint64_t least_size = file_header_size;
    for (const Instrument& instrument : song.instruments) {
        least_size += instrument_size(instrument);
        if (least_size > max_image_size)
            fail_at(song, instrument.has_sample ? instrument.sample.line : instrument.line,
                    "the image would take at least " + byte_count(least_size) + " here, more than the "
                    + byte_count(max_image_size) + " XM's 32-bit offsets reach");
    }

    // Where the patterns must end: the first slot minus what stands between them and it.
    std::uint64_t target = 0;
    int target_line = song.orders_line;
    if (packing == Packing::to_slots) {
        std::uint64_t in_front = 0;
        for (const Instrument& instrument : song.instruments) {
            if (instrument.has_sample) {
                in_front += instrument_header_size + sample_header_size;
                target_line = instrument.sample.line;
                if (instrument.sample.slot < file_header_size + in_front)
                    fail_at(song, target_line, "slot " + hex(instrument.sample.slot) + " lies inside the "
                            + byte_count(file_header_size + in_front) + " of headers in front of it");
                target = instrument.sample.slot - file_header_size - in_front;
                break;
            }
            in_front += instrument_size(instrument);
        }
        if (!target)
            packing = Packing::minimal;   // no sample states a slot: nothing to reach
    }

    Image image;
    PatternPlan plan = plan_patterns(song, packing, target, target_line);
    std::vector<std::uint8_t>& out = image.bytes;
    write_header(out, song);
    write_patterns(out, song, plan);
    for (const Instrument& instrument : song.instruments) {
        if (std::uint64_t(out.size()) + instrument_size(instrument) > max_image_size)
            fail_at(song, instrument.has_sample ? instrument.sample.line : instrument.line,
                    "the image would reach past the " + byte_count(max_image_size) + " XM's 32-bit offsets reach");
        std::uint32_t slot = std::uint32_t(out.size()) + instrument_header_size + sample_header_size;
        if (instrument.has_sample && packing == Packing::to_slots && slot != instrument.sample.slot) {
            long difference = long(instrument.sample.slot) - long(slot);
            fail_at(song, instrument.sample.line, "slot " + hex(instrument.sample.slot) + " does not follow "
                    "from the instruments before it, which put it at " + hex(slot) + " ("
                    + byte_count(std::uint64_t(difference < 0 ? -difference : difference))
                    + (difference < 0 ? " earlier" : " later")
                    + " than they allow: check the sample lengths and the instruments without samples)");
        }
        write_instrument(out, instrument);
        if (instrument.has_sample) {
            image.slots.push_back(slot);
            image.lengths.push_back(instrument.sample.length);
        }
    }
    return image;
}

} // namespace xmc
