// A plain reading of the XM structure (header, patterns, instruments, sample
// headers, sample data) for the module tests: written apart from the compiler, so
// that a slot the compiler misplaces is found where a player would look for it.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace xm_walk {

// Reads an XM image front to back with one cursor and collects what it finds in a Walk. The cursor
// moves by the sizes stored in the image, through the header and order table, the patterns, then
// each instrument's header, sample headers and sample data. Each block is checked against the
// image's size before it is read; the first that does not fit sets error and ends the walk with
// what was gathered so far. Callers must therefore look at error before relying on the lists.
struct SampleInfo {
    std::uint32_t data_offset = 0, length_bytes = 0, loop_start = 0, loop_length = 0;
    int volume = 0, finetune = 0, type = 0, panning = 0, relative_note = 0, reserved = 0;
    std::string name;
};

struct InstrumentInfo {
    std::uint32_t header_size = 0;
    std::string name;
    std::vector<SampleInfo> samples;
};

struct PatternInfo {
    // Counted from the start of the image.
    std::uint32_t offset = 0;   // of the pattern header
    int rows = 0;
    std::uint32_t packed_size = 0;
};

struct Walk {
    std::string error;          // empty when the whole image was read
    std::string id, module_name, tracker;
    int version = 0;
    std::uint32_t header_size = 0;
    int song_length = 0, restart = 0, channels = 0, pattern_count = 0, instrument_count = 0;
    int flags = 0, speed = 0, tempo = 0;
    std::vector<int> orders;    // the first song_length entries
    std::vector<PatternInfo> patterns;
    std::vector<InstrumentInfo> instruments;
    // Stays 0 when the walk stops early.
    std::size_t end = 0;        // first byte after the last sample's data
};

inline Walk walk(const std::uint8_t* data, std::size_t size)
{
    Walk w;
    std::size_t at = 0;
    // Must succeed before the readers below touch a block, since they check no bounds themselves.
    // The message names the block's start, not the byte where the image ends.
    auto need = [&](std::size_t offset, std::size_t count) {
        if (offset + count > size) {
            w.error = "truncated at " + std::to_string(offset);
            return false;
        }
        return true;
    };
    auto u8 = [&](std::size_t o) { return int(data[o]); };
    auto u16 = [&](std::size_t o) { return int(data[o] | data[o + 1] << 8); };
    // Low half first: the bytes 78 56 34 12 give 0x12345678.
    auto u32 = [&](std::size_t o) { return std::uint32_t(u16(o)) | std::uint32_t(u16(o + 2)) << 16; };
    // Cuts a fixed-width field at its first zero byte; without one, all n characters are kept,
    // padding spaces included.
    auto text = [&](std::size_t o, std::size_t n) {
        std::string s(reinterpret_cast<const char*>(data + o), n);
        return s.substr(0, s.find('\0'));
    };

    if (!need(0, 80))
        return w;
    w.id = text(0, 17);
    w.module_name = text(17, 20);
    w.tracker = text(38, 20);
    w.version = u16(58);
    w.header_size = u32(60);
    w.song_length = u16(64);
    w.restart = u16(66);
    w.channels = u16(68);
    w.pattern_count = u16(70);
    w.instrument_count = u16(72);
    w.flags = u16(74);
    w.speed = u16(76);
    w.tempo = u16(78);
    if (!need(80, 256))
        return w;
    // Only 256 order bytes exist and were checked above, so a larger stated song length must not
    // read on into the patterns.
    for (int i = 0; i < w.song_length && i < 256; ++i)
        w.orders.push_back(u8(80 + i));
    // The stored size counts from its own field at byte 60: the usual 276 leads to 336, just past
    // the 80 + 256 bytes read so far.
    at = 60 + w.header_size;

    for (int p = 0; p < w.pattern_count; ++p) {
        if (!need(at, 9))
            return w;
        PatternInfo info;
        info.offset = std::uint32_t(at);
        std::uint32_t length = u32(at);
        info.rows = u16(at + 5);
        info.packed_size = std::uint32_t(u16(at + 7));
        w.patterns.push_back(info);
        // The stored header length excludes the packed cells, so both are added; cells cut short
        // show up at the next block's check.
        at += length + info.packed_size;
    }
    for (int i = 0; i < w.instrument_count; ++i) {
        if (!need(at, 29))
            return w;
        InstrumentInfo info;
        std::size_t start = at;
        info.header_size = u32(at);
        info.name = text(at + 4, 22);
        int sample_count = u16(at + 27);
        std::uint32_t sample_header_size = 40;
        if (sample_count > 0) {
            if (!need(at, 33))
                return w;
            sample_header_size = u32(at + 29);
        }
        // Jumps by the stored size, whatever was read of the header: 29 bytes for an empty
        // instrument, 263 for one with samples.
        at = start + info.header_size;
        for (int s = 0; s < sample_count; ++s) {
            if (!need(at, 40))
                return w;
            SampleInfo sample;
            sample.length_bytes = u32(at);
            sample.loop_start = u32(at + 4);
            sample.loop_length = u32(at + 8);
            sample.volume = u8(at + 12);
            // The cast restores the sign, so 0xF4 reads as -12 and not 244.
            sample.finetune = std::int8_t(data[at + 13]);
            sample.type = u8(at + 14);
            sample.panning = u8(at + 15);
            sample.relative_note = std::int8_t(data[at + 16]);
            sample.reserved = u8(at + 17);
            sample.name = text(at + 18, 22);
            info.samples.push_back(sample);
            at += sample_header_size;
        }
        // All of an instrument's sample headers come before any of its data, so offsets are known
        // only in this second pass, which adds up the lengths in header order.
        for (SampleInfo& sample : info.samples) {
            sample.data_offset = std::uint32_t(at);
            if (!need(at, sample.length_bytes))
                return w;
            at += sample.length_bytes;
        }
        // Reached only when all the instrument's data fits, so a truncated instrument is not in
        // the list.
        w.instruments.push_back(info);
    }
    w.end = at;
    return w;
}

} // namespace xm_walk
