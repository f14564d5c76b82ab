// The music source reader: header lines, instrument sections and pattern grids
// in tracker notation. Stops at the first fault with file:line and what is wrong.
#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <iterator>

#include "xmc.h"

namespace xmc {
namespace {

// Turns the text of a music source into a Song, line by line. parse_song strips the comment,
// splits the line into words and hands it to the header, instrument or pattern-row parser,
// depending on the section opened last. The first instrument or pattern line requires a complete
// header, because the tables are sized from it. Reader carries the file name and current line to
// the helpers that report faults. A fault throws CompileError, so callers test no results and no
// partial Song is returned. The order list is checked against the patterns only after the whole
// text is read, since it comes before them.
struct Reader {
    // A reference, so the string must outlive the Reader; parse_song's own parameter does.
    const std::string& file;
    int line = 0;

    // Being noreturn, it lets a parser end on a failure without returning a value. The format
    // attribute counts from 2 because the hidden this pointer is argument 1.
    [[noreturn]] void fail(const char* format, ...) const __attribute__((format(printf, 2, 3)))
    {
        // vsnprintf cuts a message that does not fit, so a very long word from the source cannot
        // overrun the buffer.
        char message[512];
        va_list args;
        va_start(args, format);
        std::vsnprintf(message, sizeof message, format, args);
        va_end(args);
        throw CompileError(file + ":" + std::to_string(line) + ": " + message);
    }
};

// The text before a ';' that is not inside quotes.
std::string strip_comment(const std::string& text)
{
    // Each quote mark flips the state, so the ';' in "a;b" stays part of the name.
    bool quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '"')
            quoted = !quoted;
        else if (text[i] == ';' && !quoted)
            return text.substr(0, i);
    }
    return text;
}

// Whitespace-separated words; a "quoted string" is one word, kept with its quotes.
std::vector<std::string> split_words(const Reader& r, const std::string& text)
{
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < text.size()) {
        // The cast matters because isspace is undefined for negative char values. This test also
        // skips the carriage return that a CRLF file leaves at the end of each line.
        if (std::isspace(static_cast<unsigned char>(text[i]))) {
            ++i;
            continue;
        }
        std::size_t start = i;
        if (text[i] == '"') {
            std::size_t end = text.find('"', i + 1);
            if (end == std::string::npos)
                r.fail("a quoted name is not closed");
            // The word ends right at its closing quote, so "a"b gives two words. A quote in the
            // middle of a bare word has no special meaning here.
            i = end + 1;
        } else {
            while (i < text.size() && !std::isspace(static_cast<unsigned char>(text[i])))
                ++i;
        }
        words.push_back(text.substr(start, i - start));
    }
    return words;
}

// True only if the whole word is a number. value may be written even when the result is false, so
// callers must test the result first.
bool parse_integer(const std::string& word, int base, long& value)
{
    if (word.empty())
        return false;
    const char* text = word.c_str();
    // Only a decimal word gets this prefix test: 0x40 becomes 64, while a bare 0x stays decimal,
    // stops at the x and fails. A leading zero does not mean octal, so 010 is ten.
    if (base == 10 && word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X')) {
        base = 16;
        text += 2;
    }
    char* end = nullptr;
    value = std::strtol(text, &end, base);
    // Reaching the terminator rules out trailing characters, as in 12k. The test of the first
    // character refuses the leading spaces and plus sign that strtol would accept.
    return *text && *end == 0 && (std::isxdigit(static_cast<unsigned char>(*text)) || *text == '-');
}

// A decimal (or 0x-prefixed) number within [low, high].
long number(const Reader& r, const std::string& word, const char* what, long low, long high)
{
    long value;
    if (!parse_integer(word, 10, value))
        r.fail("%s: '%s' is not a number", what, word.c_str());
    if (value < low || value > high)
        r.fail("%s %ld is out of range (%ld..%ld)", what, value, low, high);
    return value;
}

// Pattern and instrument numbers are hex everywhere, as a tracker shows them.
long hex_number(const Reader& r, const std::string& word, const char* what, long low, long high)
{
    long value;
    // parse_integer lets a minus sign through, and -0 would then pass the range check as 0, so the
    // sign is refused here.
    if (!parse_integer(word, 16, value) || word[0] == '-')
        r.fail("%s: '%s' is not a hex number", what, word.c_str());
    if (value < low || value > high)
        r.fail("%s %lX is out of range (%lX..%lX, hex)", what, value, low, high);
    return value;
}

std::string quoted(const Reader& r, const std::string& word, const char* what, std::size_t max_length)
{
    // The size test keeps a lone quote mark from counting as both the opening and the closing one.
    // An empty name, "", passes.
    if (word.size() < 2 || word.front() != '"' || word.back() != '"')
        r.fail("%s must be a \"quoted\" name", what);
    std::string text = word.substr(1, word.size() - 2);
    // The limits are the widths of the fixed text fields that the layout writes; without this
    // check a longer name would be cut silently there.
    if (text.size() > max_length)
        r.fail("%s \"%s\" is longer than %zu characters", what, text.c_str(), max_length);
    return text;
}

void expect_words(const Reader& r, const std::vector<std::string>& words, std::size_t count, const char* usage)
{
    if (words.size() != count)
        r.fail("expected: %s", usage);
}

// ---------------------------------------------------------------- cells

int hex_digit(char c)
{
    // The result is -1 for anything else, so callers must check the sign of each digit before
    // combining two of them.
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Returns 0 for no note, 1 to 96 for C-0 to B-7, and 97 for key off.
std::uint8_t parse_note(const Reader& r, const std::string& word, int channel)
{
    if (word == "---" || word == "...")
        return 0;
    if (word == "===" || word == "OFF" || word == "off")
        return 97;
    // Two characters per semitone, so the name of semitone n starts at index 2 * n. Sharps are the
    // only accidentals in the table.
    static const char names[] = "C-C#D-D#E-F-F#G-G#A-A#B-";
    if (word.size() == 3 && word[2] >= '0' && word[2] <= '7') {
        char upper[2] = {char(std::toupper(static_cast<unsigned char>(word[0]))), word[1]};
        // C#4 matches semitone 1 and gives 4 * 12 + 1 + 1 = 50. The last + 1 keeps C-0 apart from
        // 0, which means no note. Only the letter may be in lower case.
        for (int semitone = 0; semitone < 12; ++semitone)
            if (names[2 * semitone] == upper[0] && names[2 * semitone + 1] == upper[1])
                return std::uint8_t((word[2] - '0') * 12 + semitone + 1);
    }
    r.fail("channel %d: '%s' is not a note (C-4, C#4, --- for none, === for key off; octaves 0..7)",
           channel, word.c_str());
}

std::uint8_t parse_instrument_field(const Reader& r, const std::string& word, int channel)
{
    if (word == "..")
        return 0;
    // A word of any other length makes both digits -1, so it fails the same test as a bad digit.
    // 3C gives 3 * 16 + 12 = 60.
    int high = word.size() == 2 ? hex_digit(word[0]) : -1, low = word.size() == 2 ? hex_digit(word[1]) : -1;
    // 00 is refused because a stored 0 means no instrument, which the source writes as two dots.
    // The upper limit is checked by parse_row, which knows the song's instrument count.
    if (high < 0 || low < 0 || high * 16 + low == 0)
        r.fail("channel %d: '%s' is not an instrument (01..80 hex, .. for none)", channel, word.c_str());
    return std::uint8_t(high * 16 + low);
}

// The volume column: 00..40 sets the volume (hex); a letter or sign and one hex
// digit is one of FastTracker 2's volume-column effects.
std::uint8_t parse_volume_field(const Reader& r, const std::string& word, int channel)
{
    if (word == "..")
        return 0;
    if (word.size() == 2) {
        int high = hex_digit(word[0]), low = hex_digit(word[1]);
        // A set volume is stored 0x10 higher, so 00 becomes 0x10 and stays distinct from an empty
        // column, and 40 becomes 0x50. Testing the character itself leaves D5 to the effects
        // below, although D is a hex digit too.
        if (word[0] >= '0' && word[0] <= '4' && low >= 0 && high * 16 + low <= 0x40)
            return std::uint8_t(0x10 + high * 16 + low);
        // The order is part of the encoding: each kind's position selects the high half of the
        // stored byte, from 0x60 up to 0xF0. P is at position 6, so P8 becomes 0x60 + 0x60 + 8 =
        // 0xC8.
        static const char kinds[] = "-+DUSVPLRM";
        for (int k = 0; k < 10; ++k)
            if (std::toupper(static_cast<unsigned char>(word[0])) == kinds[k] && low >= 0)
                return std::uint8_t(0x60 + 16 * k + low);
    }
    r.fail("channel %d: '%s' is not a volume column (00..40, or -x +x Dx Ux Sx Vx Px Lx Rx Mx, .. for none)",
           channel, word.c_str());
}

// An effect fills two fields of the cell, so they are written in place instead of returned.
void parse_effect_field(const Reader& r, const std::string& word, int channel, Cell& cell)
{
    if (word == "...")
        return;
    if (word.size() == 3) {
        char command = char(std::toupper(static_cast<unsigned char>(word[0])));
        int high = hex_digit(word[1]), low = hex_digit(word[2]);
        // Letters carry on after the digits, up to Z = 35, so F03 is effect 15 with parameter 3.
        // The command 000 stores two zeros, which the layout packs like an absent effect.
        int number = command >= '0' && command <= '9' ? command - '0'
                   : command >= 'A' && command <= 'Z' ? command - 'A' + 10 : -1;
        if (number >= 0 && high >= 0 && low >= 0) {
            cell.effect = std::uint8_t(number);
            cell.parameter = std::uint8_t(high * 16 + low);
            return;
        }
    }
    r.fail("channel %d: '%s' is not an effect (a command 0..9 or A..Z and two hex digits, e.g. F03; ... for none)",
           channel, word.c_str());
}

// "RR | C-4 01 40 F03 | --- .. .. ... | ..." : the row number in hex, then one cell per channel.
void parse_row(const Reader& r, const std::string& text, const Song& song, Pattern& pattern, int& last_row)
{
    std::vector<std::string> pieces;
    std::size_t start = 0;
    // Collects the pieces in front of each bar; what follows the last bar is added after the loop.
    for (std::size_t bar; (bar = text.find('|', start)) != std::string::npos; start = bar + 1)
        pieces.push_back(text.substr(start, bar - start));
    pieces.push_back(text.substr(start));
    if (split_words(r, pieces.back()).empty())
        pieces.pop_back();   // after a closing '|'

    // pieces[0] still exists after the pop: parse_song sends only lines that contain a bar, and
    // those give at least two pieces.
    std::vector<std::string> number_words = split_words(r, pieces[0]);
    if (number_words.size() != 1)
        r.fail("a row starts with its row number (hex) and '|'");
    long row = hex_number(r, number_words[0], "row", 0, max_rows - 1);
    // The check above used the largest row number of any pattern; this one uses the length of the
    // open pattern, and it keeps the cell index below in bounds.
    if (row >= pattern.rows)
        r.fail("row %02lX is past the end of the pattern (%d rows: 00..%02X)", row, pattern.rows, pattern.rows - 1);
    // last_row is -1 at the start of a pattern, so row 00 passes. Rows may be skipped, and their
    // cells then stay as the pattern line created them.
    if (row <= last_row)
        r.fail("row %02lX comes after row %02X: rows go in order, each once", row, last_row);
    last_row = int(row);

    // The first piece is the row number, not a cell.
    int cells = int(pieces.size()) - 1;
    if (cells != song.channels)
        r.fail("row %02lX has %d cells, but the song has %d channels", row, cells, song.channels);
    for (int channel = 0; channel < cells; ++channel) {
        std::vector<std::string> fields = split_words(r, pieces[channel + 1]);
        if (fields.size() != 4)
            r.fail("channel %d of row %02lX: a cell is four fields, note instrument volume effect "
                   "(e.g. C-4 03 40 F03 or --- .. .. ...)", channel + 1, row);
        // Cells lie row after row: with 4 channels, row 2 and channel index 1 give cell 2 * 4 + 1
        // = 9. Messages count channels from 1, hence the channel + 1 around here.
        Cell& cell = pattern.cells[row * song.channels + channel];
        cell.note = parse_note(r, fields[0], channel + 1);
        cell.instrument = parse_instrument_field(r, fields[1], channel + 1);
        if (cell.instrument > song.instrument_count)
            r.fail("channel %d: instrument %02X is past the song's %d instruments", channel + 1, cell.instrument,
                   song.instrument_count);
        cell.volume = parse_volume_field(r, fields[2], channel + 1);
        parse_effect_field(r, fields[3], channel + 1, cell);
    }
}

// ---------------------------------------------------------------- instruments

// "volenv 0:64 10:32 40:0 sustain 1 loop 0 2", "volenv off", or points then "off".
void parse_envelope(const Reader& r, const std::vector<std::string>& words, Envelope& envelope, int top)
{
    // Starting afresh makes a repeated envelope line replace the earlier one instead of adding
    // points to it.
    envelope = Envelope{};
    bool off = false;
    for (std::size_t i = 1; i < words.size(); ++i) {
        const std::string& word = words[i];
        // The word off may stand anywhere in the line. The points are still read, checked and
        // stored; only the enabled flag changes. A sustain or loop without enough words after it
        // drops to the last branch and is reported as a bad point.
        if (word == "off") {
            off = true;
        } else if (word == "sustain" && i + 1 < words.size()) {
            envelope.sustain = int(number(r, words[++i], "sustain point", 0, max_envelope_points - 1));
        } else if (word == "loop" && i + 2 < words.size()) {
            envelope.loop_start = int(number(r, words[++i], "loop start point", 0, max_envelope_points - 1));
            envelope.loop_end = int(number(r, words[++i], "loop end point", 0, max_envelope_points - 1));
        } else {
            std::size_t colon = word.find(':');
            if (colon == std::string::npos)
                r.fail("'%s': an envelope is points TICK:VALUE, then 'sustain P', 'loop A B' or 'off'", word.c_str());
            // Checked before the point is stored, since tick and value have room for
            // max_envelope_points entries only.
            if (envelope.count == max_envelope_points)
                r.fail("an envelope has at most %d points", max_envelope_points);
            long tick = number(r, word.substr(0, colon), "envelope tick", 0, 65535);
            long value = number(r, word.substr(colon + 1), "envelope value", 0, top);
            if (envelope.count == 0 && tick != 0)
                r.fail("an envelope's first point is at tick 0");
            // Equal ticks are refused as well, so each segment between two points has a length of
            // at least one tick.
            if (envelope.count > 0 && tick <= envelope.tick[envelope.count - 1])
                r.fail("envelope ticks must increase (%ld after %d)", tick, envelope.tick[envelope.count - 1]);
            envelope.tick[envelope.count] = std::uint16_t(tick);
            envelope.value[envelope.count] = std::uint16_t(value);
            ++envelope.count;
        }
    }
    // Done after the loop because sustain and loop may be written before the points they name.
    // Without points last is -1, so naming even point 0 fails.
    int last = envelope.count - 1;
    if (envelope.sustain > last || envelope.loop_end > last)
        r.fail("the envelope has points 0..%d only", last);
    // Together with the check above this bounds loop_start too: it is at most loop_end, which is
    // at most the last point.
    if (envelope.loop_start > envelope.loop_end)
        r.fail("the envelope loop starts after it ends");
    envelope.enabled = envelope.count > 0 && !off;
}

void parse_instrument_line(const Reader& r, const std::vector<std::string>& words, Instrument& instrument)
{
    const std::string& key = words[0];
    Sample& sample = instrument.sample;
    if (key == "sample") {
        // sample "name" length VALUES at OFFSET
        if (words.size() != 6 || words[2] != "length" || words[4] != "at")
            r.fail("expected: sample \"NAME\" length VALUES at OFFSET");
        // One sample per instrument: a second line would silently replace the first,
        // and the loop checked against it.
        if (instrument.has_sample)
            r.fail("a second 'sample' line: the instrument's sample is at line %d", sample.line);
        instrument.has_sample = true;
        sample.line = r.line;
        sample.name = quoted(r, words[1], "a sample name", 22);
        // The upper limit is 0x3FFFFFFE values. At two bytes each, plus the two-byte closing word,
        // that makes 0x7FFFFFFE bytes, which still fits a signed 32-bit number.
        sample.length = std::int32_t(number(r, words[3], "sample length", 1, 0x7FFFFFFE / 2 - 1));
        // Only the range is checked here. When packing to slots, build_image tests whether the
        // headers and instruments in front can really end at this offset.
        sample.slot = std::uint32_t(number(r, words[5], "slot offset", 0, 0x7FFFFFFF));
        return;
    }
    if (key == "volenv" || key == "panenv") {
        // Envelopes, vibrato and fadeout belong to the instrument, so they are handled before the
        // test that demands a sample line.
        parse_envelope(r, words, key == "volenv" ? instrument.volume_envelope : instrument.panning_envelope, 64);
        return;
    }
    if (key == "vibrato") {
        // vibrato sine|square|rampdown|rampup SWEEP DEPTH RATE
        expect_words(r, words, 5, "vibrato sine|square|rampdown|rampup SWEEP DEPTH RATE");
        static const char* const types[] = {"sine", "square", "rampdown", "rampup"};
        // Marks the type as not found. The value never outlives this branch, because the check
        // after the loop throws.
        instrument.vibrato_type = -1;
        // The position in types is the number stored in the file, so the order of the names must
        // not change.
        for (int t = 0; t < 4; ++t)
            if (words[1] == types[t])
                instrument.vibrato_type = t;
        if (instrument.vibrato_type < 0)
            r.fail("vibrato type '%s': sine, square, rampdown or rampup", words[1].c_str());
        instrument.vibrato_sweep = int(number(r, words[2], "vibrato sweep", 0, 255));
        instrument.vibrato_depth = int(number(r, words[3], "vibrato depth", 0, 15));
        instrument.vibrato_rate = int(number(r, words[4], "vibrato rate", 0, 63));
        return;
    }
    if (key == "fadeout") {
        expect_words(r, words, 2, "fadeout 0..4095");
        instrument.fadeout = int(number(r, words[1], "fadeout", 0, 4095));
        return;
    }
    // The rest are sample settings; a sample line must come first.
    if (key != "volume" && key != "panning" && key != "relnote" && key != "finetune" && key != "loop")
        r.fail("'%s' is not an instrument setting (sample volume panning relnote finetune loop volenv panenv "
               "vibrato fadeout)", key.c_str());
    // The loop checks below need sample.length, which only the sample line sets.
    if (!instrument.has_sample)
        r.fail("'%s' is a sample setting: give the instrument's 'sample' line first", key.c_str());
    if (key == "loop") {
        // loop none | loop forward|pingpong START LENGTH (in sample values)
        if (words.size() == 2 && words[1] == "none") {
            sample.loop_type = 0;
            sample.loop_start = sample.loop_length = 0;
            return;
        }
        if (words.size() != 4 || (words[1] != "forward" && words[1] != "pingpong"))
            r.fail("expected: loop none, or loop forward|pingpong START LENGTH (in sample values)");
        sample.loop_type = words[1] == "forward" ? 1 : 2;
        // Within the sample's values; the closing word after them is not the sample's.
        sample.loop_start = std::int32_t(number(r, words[2], "loop start", 0, sample.length - 1));
        sample.loop_length = std::int32_t(number(r, words[3], "loop length", 1, sample.length));
        // Both numbers are within the sample's length, at most 0x3FFFFFFE, so the sum cannot
        // overflow. For 100 values, start 60 with length 40 just fits, and length 41 is refused.
        if (sample.loop_start + sample.loop_length > sample.length)
            r.fail("the loop %d + %d reaches past the sample's %d values", sample.loop_start, sample.loop_length,
                   sample.length);
        return;
    }
    // The joined string is a temporary that lives until the call has finished, so the pointer
    // stays valid inside it.
    expect_words(r, words, 2, (key + " VALUE").c_str());
    // The key was checked against the known names above and loop has returned, so exactly one of
    // these four lines applies.
    if (key == "volume") sample.volume = int(number(r, words[1], "volume", 0, 64));
    if (key == "panning") sample.panning = int(number(r, words[1], "panning", 0, 255));
    if (key == "relnote") sample.relative_note = int(number(r, words[1], "relnote", -96, 95));
    if (key == "finetune") sample.finetune = int(number(r, words[1], "finetune", -128, 127));
}

// ---------------------------------------------------------------- header

void parse_header_line(const Reader& r, const std::vector<std::string>& words, Song& song)
{
    const std::string& key = words[0];
    if (key == "orders") {
        if (words.size() < 2)
            r.fail("expected: orders PATTERN... (hex)");
        song.orders_line = r.line;
        // Entries are appended, so a long list can be spread over several orders lines;
        // orders_line then holds the last of them. Whether the patterns exist cannot be checked
        // yet, as they are defined further on.
        for (std::size_t i = 1; i < words.size(); ++i)
            song.orders.push_back(int(hex_number(r, words[i], "order list pattern", 0, max_patterns - 1)));
        if (song.orders.size() > 256)
            r.fail("the order list holds at most 256 entries");
        return;
    }
    static const char* const settings[] = {"name", "tracker", "channels", "patterns", "instruments",
                                           "speed", "tempo", "frequencies", "restart"};
    // The key is tested before the word count, so a misspelt setting is reported by name and not
    // as a wrong number of words.
    if (std::find(std::begin(settings), std::end(settings), key) == std::end(settings))
        r.fail("'%s' is not a header setting (name tracker channels patterns instruments speed tempo "
               "frequencies restart orders) and no section is open", key.c_str());
    expect_words(r, words, 2, (key + " VALUE").c_str());
    const std::string& value = words[1];
    // A setting given twice keeps its last value. restart gets only a rough range here, because
    // the order list may still grow; parse_song compares the two at the end.
    if (key == "name") song.name = quoted(r, value, "the module name", 20);
    else if (key == "tracker") song.tracker = quoted(r, value, "the tracker name", 20);
    else if (key == "channels") song.channels = int(number(r, value, "channels", 1, max_channels));
    else if (key == "patterns") song.pattern_count = int(number(r, value, "patterns", 1, max_patterns));
    else if (key == "instruments") song.instrument_count = int(number(r, value, "instruments", 1, max_instruments));
    else if (key == "speed") song.speed = int(number(r, value, "speed", 1, 31));
    else if (key == "tempo") song.tempo = int(number(r, value, "tempo", 32, 255));
    else if (key == "restart") song.restart = int(number(r, value, "restart", 0, 255));
    else if (key == "frequencies") {
        if (value != "amiga" && value != "linear")
            r.fail("frequencies: amiga or linear");
        song.linear_frequencies = value == "linear";
    }
}

void check_header_complete(const Reader& r, const Song& song)
{
    // Zero stands for not given, which works because the readers of these five settings refuse 0.
    // The name, tracker, frequencies and restart may be left out.
    const char* missing = !song.channels ? "channels" : !song.pattern_count ? "patterns"
                        : !song.instrument_count ? "instruments" : !song.speed ? "speed"
                        : !song.tempo ? "tempo" : nullptr;
    if (missing)
        r.fail("the header needs '%s' before the first pattern or instrument", missing);
}

} // namespace

Song parse_song(const std::string& file, const std::string& text)
{
    Song song;
    song.file = file;
    Reader r{file};
    enum { header, in_instrument, in_pattern } section = header;
    // These two point into the song's vectors and are set whenever their section opens, so the row
    // and instrument parsers below never get a null one.
    Instrument* instrument = nullptr;
    Pattern* pattern = nullptr;
    int last_row = -1;

    std::size_t start = 0;
    // With <= the text after the last newline is read too, even when it is empty. The loop ends
    // because start becomes end + 1, one past the text's size.
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = strip_comment(text.substr(start, end - start));
        start = end + 1;
        ++r.line;
        std::vector<std::string> words = split_words(r, line);
        if (words.empty())
            continue;

        if (words[0] == "instrument" || words[0] == "pattern") {
            if (section == header) {
                check_header_complete(r, song);
                // The section never returns to header, so the counts are now fixed. That keeps the
                // vectors from being resized while instrument and pattern point into them.
                song.patterns.resize(song.pattern_count);
                song.instruments.resize(song.instrument_count);
            }
            if (words[0] == "instrument") {
                // instrument NN "name"     (NN hex, as the pattern cells name it)
                expect_words(r, words, 3, "instrument NUMBER(hex) \"NAME\"");
                // Instruments count from 1, because 0 in a cell means none: instrument 0A is
                // element 9. Patterns count from 0 and are used as the index directly.
                long n = hex_number(r, words[1], "instrument", 1, song.instrument_count);
                instrument = &song.instruments[n - 1];
                if (instrument->defined)
                    r.fail("instrument %02lX is defined twice (first at line %d)", n, instrument->line);
                instrument->defined = true;
                instrument->line = r.line;
                instrument->name = quoted(r, words[2], "an instrument name", 22);
                section = in_instrument;
            } else {
                // pattern NN rows R        (NN hex, as the order list names it)
                if (words.size() != 4 || words[2] != "rows")
                    r.fail("expected: pattern NUMBER(hex) rows COUNT");
                long n = hex_number(r, words[1], "pattern", 0, song.pattern_count - 1);
                pattern = &song.patterns[n];
                if (pattern->defined)
                    r.fail("pattern %02lX is defined twice (first at line %d)", n, pattern->line);
                pattern->defined = true;
                pattern->line = r.line;
                // The count is decimal although the number before it is hex: pattern 10 rows 64
                // defines pattern 16 with 64 rows.
                pattern->rows = int(number(r, words[3], "rows", 1, max_rows));
                // The full grid is made here, so parse_row only fills in cells.
                pattern->cells.assign(std::size_t(pattern->rows) * song.channels, Cell{});
                // Without this reset, row 00 of a second pattern would seem to come after the last
                // row of the first.
                last_row = -1;
                section = in_pattern;
            }
            continue;
        }
        if (section == header)
            parse_header_line(r, words, song);
        else if (section == in_instrument)
            parse_instrument_line(r, words, *instrument);
        else if (line.find('|') != std::string::npos)
            parse_row(r, line, song, *pattern, last_row);
        else
            r.fail("'%s': inside a pattern every line is a row (RR | cell | cell ...); "
                   "a new section starts with 'pattern' or 'instrument'", words[0].c_str());
    }

    // A source that never opens a section has not had its header checked yet.
    if (section == header)
        check_header_complete(r, song);
    // Sizes the tables for a source without sections; otherwise they already have these sizes and
    // nothing changes.
    song.patterns.resize(song.pattern_count);
    song.instruments.resize(song.instrument_count);
    // The text is finished, so the faults below are reported at the order list's line if there is
    // one, and at the last line if not.
    r.line = song.orders_line ? song.orders_line : r.line;
    if (song.orders.empty())
        r.fail("the song needs an order list ('orders 00 01 ...')");
    for (std::size_t i = 0; i < song.orders.size(); ++i) {
        // Must come before the next test, which uses the order as an index into the patterns.
        if (song.orders[i] >= song.pattern_count)
            r.fail("order %zu plays pattern %02X, past the song's %d patterns", i, song.orders[i], song.pattern_count);
        if (!song.patterns[song.orders[i]].defined)
            r.fail("order %zu plays pattern %02X, which the source does not define", i, song.orders[i]);
    }
    // restart is a position in the order list counted from 0, so with 5 orders the highest allowed
    // value is 4.
    if (song.restart >= int(song.orders.size()))
        r.fail("restart %d is past the order list (%zu orders)", song.restart, song.orders.size());
    return song;
}

} // namespace xmc
