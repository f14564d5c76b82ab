// The sixteen 4 x 4 halftone patterns of the presenter's dot output, one per
// sixteenth of luminance (1 = white dot). Stored as 0/1 bytes; the presenter
// rewrites them to 0x00/0xFF at start-up.
#include "display/halftone.h"

namespace mirelo {

namespace {

// Each pattern's rows 0..3, columns 0..3 left to right. There is no 9-dot pattern.
constexpr const char* pattern_rows[16][4] = {
    {"0000", "0000", "0000", "0000"}, {"0001", "0000", "0000", "0000"},
    {"0001", "0000", "0100", "0000"}, {"0101", "0000", "0100", "0000"},
    {"0101", "0000", "0101", "0000"}, {"0101", "0010", "0101", "0000"},
    {"0101", "0010", "0101", "1000"}, {"0101", "1010", "0101", "1000"},
    {"0101", "1010", "0101", "1010"}, {"0111", "1010", "1101", "1010"},
    {"1111", "1010", "1101", "1010"}, {"1111", "1010", "1111", "1010"},
    {"1111", "1011", "1111", "1010"}, {"1111", "1011", "1111", "1110"},
    {"1111", "1111", "1111", "1110"}, {"1111", "1111", "1111", "1111"},
};

// [row * 64 + pattern * 4 + column]
constexpr std::array<std::uint8_t, 256> pack_patterns()
{
    std::array<std::uint8_t, 256> packed{};
    for (int p = 0; p < 16; ++p)
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                packed[r * 64 + p * 4 + c] = pattern_rows[p][r][c] == '1' ? 1 : 0;
    return packed;
}

} // namespace

const std::array<std::uint8_t, 256> HalftoneDots = pack_patterns();

} // namespace mirelo
