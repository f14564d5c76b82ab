// Texture generation: tables, pixel operations, script operations and the interpreter.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "data/texture_scripts.h"
#include "platform/test_backend.h"
#include "shell/shell.h"
#include "texture/texture.h"

namespace mirelo {
namespace {

// Holds the largest texture a test may set. Several tests copy sizeof Destination bytes into
// vectors of 65536 pixels, so max_texture_pixels must not grow past 65536 without changing those
// vectors too.
Pixel Destination[max_texture_pixels];

// Channel 0 is blue, 1 green, 2 red and 3 the X byte; the cast drops the higher channels. For
// 0x00009BFF, channel 1 gives 0x9B, which is 155.
std::uint8_t byte_of(Pixel p, int channel) { return std::uint8_t(p >> (8 * channel)); }

// The operations under test work on global buffers and a global size, so the fixture puts these
// back to a known state before each test. A test that needs another size sets it itself, before
// filling or drawing.
class Texture : public ::testing::Test {
protected:
    // The blend and light tables are built once for the suite, since the tests only read them.
    // They must exist before the first blend, spot or emboss.
    static void SetUpTestSuite() { init_texture_tables(); }
    void SetUp() override
    {
        set_texture_size(256, 256);
        std::memset(Destination, 0, sizeof Destination);
        std::memset(WorkTexture, 0, sizeof WorkTexture);
        std::memset(SaveTexture, 0, sizeof SaveTexture);
        // Operations such as plasma and mirror4 take no target argument and draw through this
        // pointer, so it has to be set before a test calls them directly.
        texture_destination = Destination;
    }
    // A picture with every byte different from its neighbours, X included.
    static void fill_pattern(Pixel* pixels)
    {
        // The multiplier is odd, so different indices give different 32-bit values and a pixel
        // taken from the wrong place shows up in a comparison. Index 0 gives 0. Only
        // texture_pixels entries are filled, so the size must be set first.
        for (int i = 0; i < texture_pixels; ++i)
            pixels[i] = std::uint32_t(i) * 2654435761u;
    }
};

// ---------------------------------------------------------------- tables

TEST_F(Texture, BlendTableEntries)
{
    // The entries agree with a * b / 128 up to a = 128 and with b + (255 - b) * (a - 128) / 127
    // above it. So 64 and 200 give 100, while 192 and 128 give 128 + 127 * 64 / 127 = 192.
    struct { int a, b, entry; } const cases[] = {
        {0, 200, 0},      {64, 200, 100},  {128, 0, 0},   {128, 77, 77}, {128, 255, 255},
        {129, 0, 2},      {192, 128, 192}, {255, 0, 255}, {255, 77, 255},
        // a + (255 - a) * k * 127 lies just below 255 and rounds up as a single.
        {129, 255, 255},  {200, 255, 255}, {254, 255, 255},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BlendTable[c.a * 256 + c.b], c.entry) << "a " << c.a << " b " << c.b;
    // Row 128 is the neutral row: blending with 128 returns the other value unchanged. Flat areas
    // in emboss keep their colour on the same principle.
    for (int b = 0; b < 256; ++b)
        ASSERT_EQ(BlendTable[128 * 256 + b], b);
}

TEST_F(Texture, LightTableGlow)
{
    EXPECT_EQ(LightTable[128 * 256 + 128], 255);
    // The distances run right and up from the centre at (128, 128) and must give the same entry
    // both ways, which catches a glow that is not round. 127 is the farthest step to the right
    // inside the table.
    struct { int distance, entry; } const along_row[] = {{1, 245}, {8, 182}, {16, 126}, {32, 65}, {64, 18}, {127, 1}};
    for (const auto& c : along_row) {
        EXPECT_EQ(LightTable[128 * 256 + 128 + c.distance], c.entry) << c.distance;
        EXPECT_EQ(LightTable[(128 - c.distance) * 256 + 128], c.entry) << c.distance;
    }
    for (int corner : {0, 255, 255 * 256, 256 * 256 - 1})
        EXPECT_EQ(LightTable[corner], 0);
}

TEST_F(Texture, FlareMapIsGreySymmetricGlow)
{
    // build_flare_map draws its rays from the shared generator, so a fixed seed makes the picture
    // repeatable.
    random_seed(12345);
    build_flare_map();
    EXPECT_EQ(FlareMap[128 * 256 + 128], 0x00FFFFFFu);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            const Pixel p = FlareMap[y * 256 + x];
            ASSERT_EQ(p, (p & 0xFF) * 0x010101u) << x << "," << y;   // B = G = R, X = 0
            // Opposite directions share a ray, so the glow is point-symmetric about the centre.
            if (x != 128 && x > 0 && y > 0) {
                // The partner of (x, y) is (256 - x, 256 - y), for example (100, 90) and (156,
                // 166). Row 0 and column 0 would need index 256, so they have no partner and are
                // left out.
                ASSERT_EQ(p, FlareMap[(256 - y) * 256 + 256 - x]) << x << "," << y;
            }
        }
    // The rays reach past the plain glow, and only by the ray term (at most 0.25 * (255/384)^5).
    int above = 0;
    // The ray term peaks at 0.25 * 0.129 = 0.032 of full scale, about 8.2 levels of 255, so 9
    // leaves room for rounding. The lower bound holds because rays only add light.
    for (int i = 0; i < 256 * 256; ++i) {
        const int glow = LightTable[i], flare = FlareMap[i] & 0xFF;
        ASSERT_GE(flare, glow);
        ASSERT_LE(flare, glow + 9);
        above += flare > glow;
    }
    // A flare map without any rays would pass both bounds above, so a minimum number of brightened
    // pixels is required as well.
    EXPECT_GT(above, 1000);
}

TEST_F(Texture, FlareMapContinuesTheGenerator)
{
    random_seed(777);
    build_flare_map();
    // The map is copied because the second build below overwrites FlareMap.
    std::vector<Pixel> first(FlareMap, FlareMap + 65536);
    const std::uint32_t state_after = random_state;
    random_seed(777);
    // Replaying 256 draws from the same seed must end in the same state. A script that runs after
    // the flare map is built depends on how many numbers were used.
    for (int i = 0; i < 256; ++i)
        random_next();
    EXPECT_EQ(random_state, state_after);   // exactly one draw per ray
    random_seed(778);
    build_flare_map();
    EXPECT_NE(std::memcmp(first.data(), FlareMap, sizeof FlareMap), 0);
}

// ---------------------------------------------------------------- pixel operations

TEST_F(Texture, BlendModes)
{
    // The rows show the rule of each mode: 0 averages, 1 adds up to 255, 2 subtracts down to 0, 3
    // to 5 are xor, and, or. Mode 6 multiplies and divides by 256, so 255 * 255 gives 254; 7 looks
    // up BlendTable; 8 and 9 take the larger and the smaller. Mode 10 and the unlisted 200 copy
    // the source.
    struct { int mode, s, d, result; } const cases[] = {
        {0, 10, 21, 15},   {1, 200, 100, 255}, {1, 20, 30, 50},
        {2, 10, 20, 0},    {2, 20, 10, 10},    // source minus destination
        {3, 0xF0, 0x3C, 0xCC}, {4, 0xF0, 0x3C, 0x30}, {5, 0xF0, 0x3C, 0xFC},
        {6, 255, 255, 254}, {6, 128, 100, 50},
        {7, 128, 77, 77},  {7, 0, 200, 0},     {7, 64, 200, 100},
        {8, 10, 20, 20},   {9, 10, 20, 10},    {10, 10, 20, 10}, {200, 33, 20, 33},
    };
    set_texture_size(4, 1);
    for (const auto& c : cases) {
        // Multiplying by 0x01010101 repeats the byte in all four channels, so one expected value
        // serves for each of them.
        const Pixel source[4] = {std::uint32_t(c.s) * 0x01010101u, 0, 0, 0};
        Destination[0] = std::uint32_t(c.d) * 0x01010101u;
        blend_texture(std::uint8_t(c.mode), source);
        for (int channel = 0; channel < 4; ++channel)   // X is blended like the others
            EXPECT_EQ(byte_of(Destination[0], channel), c.result) << "mode " << c.mode << " s " << c.s << " d " << c.d;
    }
}

TEST_F(Texture, PutAndGetClipToTheTexture)
{
    set_texture_size(320, 200);
    // The X byte is set beforehand to show that writing a grey leaves it alone. 90 is 0x5A,
    // repeated in the three colour bytes.
    WorkTexture[5 * 320 + 7] = 0xAB000000u;
    put_work_gray(7, 5, 90);
    EXPECT_EQ(WorkTexture[5 * 320 + 7], 0xAB5A5A5Au);
    EXPECT_EQ(get_work_blue(7, 5), 90);
    // One point lies just outside each edge. Without a check on x, (320, 0) would land on pixel
    // (0, 1), because the rows follow each other in memory.
    for (auto [x, y] : {std::pair{-1, 0}, {320, 0}, {0, 200}, {0, -1}}) {
        put_work_gray(x, y, 50);
        EXPECT_EQ(get_work_blue(x, y), 0);
    }
    int written = 0;
    // The scan covers the whole buffer and not just the 64000 pixels in use, so a write to row 200
    // would be counted too.
    for (int i = 0; i < max_texture_pixels; ++i)
        written += WorkTexture[i] != 0;
    EXPECT_EQ(written, 1);
}

TEST_F(Texture, DrawWorkSpanRefusesTheBorders)
{
    // Row 0, column 0 and column 255 are closed to spans, and a span that touches them is dropped
    // whole, not shortened. From x = 250, 5 pixels end at column 254 and are drawn; from 251 they
    // would end at 255.
    struct { int x, y, n; bool drawn; } const cases[] = {
        {0, 10, 5, false},   {10, 0, 5, false},  {251, 10, 5, false},   // would reach column 255
        {10, 256, 5, false}, {-3, 10, 5, false}, {250, 10, 5, true},    {1, 1, 254, true},
    };
    for (const auto& c : cases) {
        clear_work_texture();
        draw_work_span(c.x, c.y, 10, 20, 30, c.n);
        int count = 0;
        for (int i = 0; i < texture_pixels; ++i)
            count += WorkTexture[i] != 0;
        EXPECT_EQ(count, c.drawn ? c.n : 0) << c.x << "," << c.y << " n " << c.n;
        if (c.drawn) {
            EXPECT_EQ(WorkTexture[c.y * 256 + c.x], 0x001E140Au);
        }
    }
    clear_work_texture();
    WorkTexture[5 * 256 + 5] = 0x7FF0F0F0u;
    // Blue 0xF0 + 20 passes 255 and stays at 0xFF, green 0xF0 + 10 becomes 0xFA and red gains 0. A
    // carry from one channel into the next would break this value.
    draw_work_span(5, 5, 20, 10, 0, 1);
    EXPECT_EQ(WorkTexture[5 * 256 + 5], 0x7FF0FAFFu);   // saturates per channel, X kept
}

TEST_F(Texture, LightSpotOfSizeOneAddsTheCornerEntry)
{
    // Sizes of 0 and below must draw nothing. Size 1 also leaves the texture black, because the
    // corner entry of LightTable is 0.
    for (int size : {0, -5, 1})
        add_light_spot(100, 100, size, 0, 0, 0);
    for (int i = 0; i < texture_pixels; ++i)
        ASSERT_EQ(WorkTexture[i], 0u) << i;
}

TEST_F(Texture, LightSpotAtTheOriginDrawsItsLowerRightQuarter)
{
    // The step is 65536 / 64 = 1024, or 4 table columns with 8 fraction bits. The last three
    // arguments are taken off blue, green and red, so blue shows the plain table entries.
    add_light_spot(0, 0, 64, 0, 100, 255);   // step 1024: each pixel moves 4 table columns
    EXPECT_EQ(WorkTexture[0], 0x00009BFFu);   // the centre entry 255, dimmed per channel: B 255, G 155, R 0
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) {
            // Half the size, 32 pixels, lies to the right of and below the centre; at x = 31 the
            // table column is 128 + 124 = 252. Pixels from 32 on must stay black.
            const int expected = x < 32 && y < 32 ? LightTable[(128 + 4 * y) * 256 + 128 + 4 * x] : 0;
            ASSERT_EQ(byte_of(WorkTexture[y * 256 + x], 0), expected) << x << "," << y;
        }
}

TEST_F(Texture, LightSpotClipsAtTheRightAndBottomWithoutWrapping)
{
    // The centre is the last pixel of the texture, so three quarters of the spot fall outside.
    // Unclipped columns would appear at the left edge one row lower, which the loop over column 0
    // looks for.
    add_light_spot(255, 255, 32, 0, 0, 0);
    EXPECT_EQ(byte_of(WorkTexture[255 * 256 + 255], 0), 255);
    EXPECT_GT(byte_of(WorkTexture[250 * 256 + 250], 0), 0);
    for (int y = 0; y < 256; ++y)
        ASSERT_EQ(WorkTexture[y * 256 + 0], 0u) << y;   // nothing spills into the next row
    for (int x = 0; x < 256; ++x)
        ASSERT_EQ(WorkTexture[x], 0u) << x;
    // Spots add and saturate.
    clear_work_texture();
    add_light_spot(100, 100, 16, 0, 0, 0);
    // Both centres add 255, and the sum must stop at 255; plain byte arithmetic would wrap to 254.
    add_light_spot(100, 100, 16, 0, 0, 0);
    EXPECT_EQ(WorkTexture[100 * 256 + 100], 0x00FFFFFFu);
}

TEST_F(Texture, BlurZeroPassesBlacksTheBorderOnly)
{
    set_texture_size(8, 6);
    for (int i = 0; i < 48; ++i)
        Destination[i] = 0xFFFFFFFFu;
    // With no passes the inner pixels stay white, which shows that blackening the border is a
    // separate step. It clears the X byte as well.
    blur_texture(0);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x) {
            const bool border = x == 0 || y == 0 || x == 7 || y == 5;
            EXPECT_EQ(Destination[y * 8 + x], border ? 0u : 0xFFFFFFFFu) << x << "," << y;
        }
}

TEST_F(Texture, BlurRunsInPlace)
{
    set_texture_size(8, 8);
    Destination[3 * 8 + 3] = 0xFFFFFFFFu;
    blur_texture(1);
    // Each value is the mean of the four neighbours, taken row by row, left to right, from pixels
    // already rewritten. (3, 2) gets 255 / 4 = 63 from below, (4, 2) then gets 63 / 4 = 15, and
    // (3, 3) gets (63 + 63) / 4 = 31. Reading from a separate copy would give different numbers.
    struct { int x, y, value; } const cases[] = {
        {3, 2, 63}, {4, 2, 15}, {2, 3, 63}, {3, 3, 31}, {4, 3, 11}, {3, 4, 11}, {2, 2, 0}, {2, 4, 15},
    };
    for (const auto& c : cases)
        for (int channel = 0; channel < 4; ++channel)
            EXPECT_EQ(byte_of(Destination[c.y * 8 + c.x], channel), c.value) << c.x << "," << c.y;
}

// ---------------------------------------------------------------- script operations

TEST_F(Texture, PlasmaStaysWithinOneAndMax)
{
    struct { int width, height, seed, roughness, max; } const cases[] = {
        {256, 256, 300, 15, 255}, {256, 256, 7, 400, 60}, {320, 200, 300, 15, 255}, {208, 82, 9, 100, 1},
    };
    for (const auto& c : cases) {
        set_texture_size(c.width, c.height);
        // The plasma is added to what is there, so leftovers from the previous case would push
        // pixels above max.
        std::memset(Destination, 0, sizeof Destination);
        plasma(c.seed, c.roughness, c.max, blend_add);
        int zeros = 0;
        for (int i = 0; i < texture_pixels; ++i) {
            const Pixel p = Destination[i];
            ASSERT_EQ(p, (p & 0xFF) * 0x010101u);   // grey, X untouched
            ASSERT_LE(int(p & 0xFF), c.max) << c.width << "x" << c.height << " at " << i;
            zeros += (p & 0xFF) == 0;
        }
        // Only centre points pulled down by the unset far edges stay 0: a few near x = W, y = H.
        EXPECT_LT(zeros, texture_pixels / 100) << c.width << "x" << c.height;
    }
}

TEST_F(Texture, PlasmaDrawsInTheWrittenOrder)
{
    // Worked out apart from this code, step by step from the subdivision rules (odd width,
    // points on x = W and y = H drawing values they cannot store); any change in the order
    // of draws moves these.
    const int expected[4][5] = {
        {158, 120, 79, 44, 25},
        {124, 120, 117, 59, 25},
        {85, 121, 160, 83, 43},
        {44, 61, 83, 107, 51},
    };
    set_texture_size(5, 4);
    // blend_copy stores the plasma values unaltered, so the table can be compared with them
    // directly.
    plasma(1234, 40, 200, blend_copy);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(int(Destination[y * 5 + x] & 0xFF), expected[y][x]) << x << "," << y;
}

TEST_F(Texture, PlasmaDependsOnlyOnItsSeed)
{
    std::vector<Pixel> first(65536);
    // The generator is put in different states before the two equal calls. The same picture then
    // shows that plasma seeds the generator from its own argument.
    random_seed(1);
    plasma(42, 20, 255, blend_copy);
    std::memcpy(first.data(), Destination, sizeof Destination);
    random_seed(999);
    plasma(42, 20, 255, blend_copy);
    EXPECT_EQ(std::memcmp(first.data(), Destination, sizeof Destination), 0);
    plasma(43, 20, 255, blend_copy);
    EXPECT_NE(std::memcmp(first.data(), Destination, sizeof Destination), 0);
}

TEST_F(Texture, Mirror4FoldsRowsOneTo128)
{
    fill_pattern(Destination);
    std::vector<Pixel> original(Destination, Destination + 65536);
    mirror4(0, 0);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            // Both halves fold onto the upper left quarter, read one row lower. Pixel (200, 250)
            // has c = 55 and r = 5, so it comes from row 6, column 55.
            const int c = x < 128 ? x : 255 - x, r = y < 128 ? y : 255 - y;
            ASSERT_EQ(Destination[y * 256 + x], original[(r + 1) * 256 + c]) << x << "," << y;
        }
    EXPECT_EQ(std::memcmp(Destination, &original[256], 128 * sizeof(Pixel)), 0);   // row 0 is the old row 1
}

TEST_F(Texture, DisplaceOnBlackSaveShiftsByHalfTheAmplitudes)
{
    set_texture_size(320, 200);
    fill_pattern(Destination);
    std::vector<Pixel> original(Destination, Destination + 64000);
    // With SaveTexture black the sines are 0, leaving 7 / 2 = 3 columns and 10 / 2 = 5 rows. Pixel
    // (318, 198) wraps round to (1, 3). The bottom rows read the top ones, so the result must come
    // from the picture as it was before the call.
    displace(7, 30, 10, 11);   // shifts (3, 5)
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x)
            ASSERT_EQ(Destination[y * 320 + x], original[((y + 5) % 200) * 320 + (x + 3) % 320]) << x << "," << y;
}

TEST_F(Texture, DisplaceFollowsTheSavedBlueAndGreen)
{
    fill_pattern(Destination);
    std::vector<Pixel> original(Destination, Destination + 65536);
    SaveTexture[0] = 0x00003F00u;   // G 63 -> ty = 20 + 20 sin(63 pi / 126) = 40; B 0 -> tx = 10
    displace(20, 64, 40, 126);
    EXPECT_EQ(Destination[0], original[40 * 256 + 10]);
    // Pixel 1 has a black saved pixel, so it gets only the half amplitudes: column 1 + 10, row 20.
    // Together with pixel 0 this shows that the shift is worked out per pixel.
    EXPECT_EQ(Destination[1], original[20 * 256 + 11]);
}

TEST_F(Texture, HsvAdjustWithNothingKeepsEveryColour)
{
    set_texture_size(256, 256);
    // The X byte is set to 0xA5 to show that the trip to HSV and back leaves it unchanged.
    for (int i = 0; i < 65536; ++i)
        Destination[i] = (std::uint32_t(i) * 2654435761u & 0x00FFFFFFu) | 0xA5000000u;
    // B 3, G 1, R 0: t = 3 (1 - 2/3) is 0.99999... in double and would truncate to 0;
    // only its rounding to single precision gives the 1 back.
    Destination[0] = 0xA5000103u;
    std::vector<Pixel> original(Destination, Destination + 65536);
    hsv_adjust(0, 0, 0);
    EXPECT_EQ(Destination[0], 0xA5000103u);
    for (int i = 0; i < 65536; ++i)
        ASSERT_EQ(Destination[i], original[i]) << std::hex << original[i] << " -> " << Destination[i];
}

TEST_F(Texture, HsvAdjustTurnsFromBlueTowardsGreenAndRed)
{
    // A hue step is 360 / 128 degrees. In the third case blue 200 doubles to 400 and is capped at
    // 255; green was half of blue and becomes 127.5, truncated to 127. A saturation of -128
    // removes all colour.
    struct { Pixel colour; int hue, saturation, value; Pixel result; } const cases[] = {
        {0x000000FFu, 32, 0, 0, 0x0000FF7Fu},     // 90 degrees: blue -> half way to green
        {0x000000FFu, 64, 0, 0, 0x00FFFF00u},     // 180 degrees: the complement
        {0x000064C8u, 0, 0, 128, 0x00007FFFu},    // value doubled, capped at 255
        {0x000064C8u, 0, -128, 0, 0x00C8C8C8u},   // no saturation left: grey at V
        {0x00808080u, 50, 100, 0, 0x00808080u},   // grey has no hue to turn
    };
    set_texture_size(1, 1);
    for (const auto& c : cases) {
        Destination[0] = c.colour;
        hsv_adjust(c.hue, c.saturation, c.value);
        EXPECT_EQ(Destination[0], c.result) << std::hex << c.colour << std::dec << " hue " << c.hue;
    }
}

TEST_F(Texture, Spotlight)
{
    fill_pattern(Destination);
    spotlight(100, 100, 0);
    for (int i = 0; i < 65536; ++i)
        ASSERT_EQ(Destination[i] & 0x00FFFFFFu, 0u) << i;   // radius 0: black, X untouched
    for (int i = 0; i < 65536; ++i)
        Destination[i] = 0x00C8C8C8u;
    // The light falls in a straight line with the distance from the centre, and the products are
    // truncated: 68 * 200 / 128 = 106.25 gives 0x6A.
    spotlight(100, 100, 128);
    EXPECT_EQ(Destination[100 * 256 + 100], 0x00C6C6C6u);   // factor 127/128 at the centre
    EXPECT_EQ(Destination[100 * 256 + 40], 0x006A6A6Au);    // 60 away: t = 68, 68 * 200 / 128
    EXPECT_EQ(Destination[100 * 256 + 228], 0u);            // 128 away: t = 0
}

TEST_F(Texture, EmbossLightsSlopesAndKeepsFlatAreas)
{
    set_texture_size(6, 5);
    for (int i = 0; i < 30; ++i)
        Destination[i] = i % 6 < 3 ? 0x40404040u : 0x80808080u;   // a step between columns 2 and 3
    // The slopes must be taken from the unchanged picture. Column 3 compares columns 4 and 2, 128
    // - 64 = 64; had column 2 already become 160, the difference would be -32 and the pixel
    // darker.
    emboss(128);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x) {
            const bool slope = y > 0 && y < 4 && (x == 2 || x == 3);
            const Pixel before = x < 3 ? 0x40404040u : 0x80808080u;
            // right - left = 64 on the slope: light 192 brightens 0x40 to 160 and 0x80 to 192.
            const Pixel expected = !slope ? before : x == 2 ? 0xA0A0A0A0u : 0xC0C0C0C0u;
            EXPECT_EQ(Destination[y * 6 + x], expected) << x << "," << y;
        }
}

TEST_F(Texture, SineWarpWithoutAmplitudeTransposes)
{
    fill_pattern(Destination);
    std::vector<Pixel> original(Destination, Destination + 65536);
    // With no amplitude U is just y and V is x, so rows and columns change places.
    sine_warp(0, 3, 0, 5, 0, 0);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x)
            ASSERT_EQ(Destination[y * 256 + x], original[x * 256 + y]);
    // The first warp has rewritten the texture, so the pattern is restored before the second.
    std::memcpy(Destination, original.data(), sizeof Destination);
    sine_warp(40, 16, 0, 0, 0, 0);   // U = y + 40 sin(pi x / 256): 40 at x = 128, V = x
    EXPECT_EQ(Destination[0 * 256 + 128], original[128 * 256 + 40]);
    EXPECT_EQ(Destination[0 * 256 + 0], original[0]);
}

TEST_F(Texture, ScaleAndInvert)
{
    set_texture_size(2, 1);
    Destination[0] = 0x11804020u;
    Destination[1] = 0x12FF0A01u;
    // The percentages are in the order red, green, blue: 0x80 * 1.5 = 0xC0, 0x40 / 2 = 0x20, 0x20
    // * 3 = 0x60. Red 0xFF in the second pixel stays at 255. Scaling keeps the X byte, while the
    // inversion below flips it too.
    scale_rgb(150, 50, 300);
    EXPECT_EQ(Destination[0], 0x11C02060u);
    EXPECT_EQ(Destination[1], 0x12FF0503u);
    invert_texture();
    EXPECT_EQ(Destination[0], 0xEE3FDF9Fu);
}

TEST_F(Texture, BlocksAreUniformAndKeepTheirBordersBlack)
{
    blocks(16, 8, 256, 256, 256, blend_copy);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            const Pixel p = Destination[y * 256 + x];
            if (y == 0 || x == 0 || x == 255) {
                ASSERT_EQ(p, 0u) << x << "," << y;
            } else if (x % 16 && y % 8) {
                // A pixel inside a block is compared with the block's first inner pixel: (37, 21)
                // with (33, 17). Columns at multiples of 16 and rows at multiples of 8 are block
                // borders and are not checked here.
                ASSERT_EQ(p, Destination[(y - y % 8 + 1) * 256 + x - x % 16 + 1]) << x << "," << y;
            }
        }
    // A single colour over the whole texture would pass the loop, so two neighbouring blocks must
    // differ.
    EXPECT_NE(Destination[1 * 256 + 1], Destination[1 * 256 + 17]);
}

TEST_F(Texture, RandomWalksDrawTheirIndexColours)
{
    random_walks(8, 50, 3, 5, 3, 8, blend_copy);   // walk i: B = i << 5, G = i << 3, R = 0
    int drawn = 0;
    for (int i = 0; i < 65536; ++i) {
        const Pixel p = Destination[i];
        ASSERT_EQ(byte_of(p, 2), 0);
        ASSERT_EQ(p >> 24, 0u);
        drawn += p != 0;
    }
    // Walk 0 has the colour black and cannot be counted, and walks may cross their own tracks, so
    // the bound is kept low.
    EXPECT_GT(drawn, 20);
}

// ---------------------------------------------------------------- interpreter

TEST_F(Texture, DissolveMapScriptIsTheStoredWords)
{
    const std::int16_t words[18] = {100, 1, 300, 15, 255, 1, 4, 0, 0, 12, 1, 200, 20, 255, 1, 13, 0, 0};
    // The lengths must match before the bytes are compared; the assertion ends the test here so
    // that memcmp cannot read past a shorter script.
    ASSERT_EQ(DissolveMapScript.size(), std::size(words));
    EXPECT_EQ(std::memcmp(DissolveMapScript.data(), words, sizeof words), 0);
}

// The check every script passes at compile time: the first word that breaks the form.
TEST(TextureScriptForm, NamesTheFirstMalformedWord)
{
    namespace op = texture_op;
    // malformed is the index of the first bad word, or -1 for a sound script. In "operands run
    // into the last word", mirror4 takes two operands and would swallow the end word as its
    // second, so the fault is reported at its opcode, index 1.
    struct Case {
        const char* what;
        std::vector<std::int16_t> words;
        long malformed;
    } const cases[] = {
        {"seed and end", {7, op::end}, -1},
        {"every opcode with its operands", {7, op::plasma, 1, 2, 3, 4, op::invert, op::hsv_adjust, 0, 0, 0, op::end}, -1},
        {"only a seed", {7}, 1},
        {"no end after the last operation", {7, op::invert, op::save}, 2},
        {"a word after the end (a declared length one too long)", {7, op::blur, 1, op::end, 0}, 4},
        {"operands run into the last word", {7, op::mirror4, 1, op::end}, 1},
        {"operands past the end", {7, op::light_spots, 1, 2}, 1},
        {"an unknown opcode", {7, op::invert, op::count, op::end}, 2},
        {"a negative opcode", {7, -1, op::end}, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(malformed_word(c.words.data(), c.words.size()), c.malformed) << c.what;
}

TEST_F(Texture, ScriptStartsFromClearedBuffers)
{
    // A seed followed by the end word is the shortest sound script, so whatever changes in the
    // buffers comes from the interpreter's own clearing.
    const std::int16_t empty[] = {5, texture_op::end};
    fill_pattern(Destination);
    fill_pattern(WorkTexture);
    fill_pattern(SaveTexture);
    run_texture_script(empty, Destination);
    for (int i = 0; i < 65536; ++i)
        ASSERT_EQ(Destination[i] | WorkTexture[i] | SaveTexture[i], 0u) << i;
    EXPECT_EQ(random_state, 5u);
    const std::int16_t negative_seed[] = {-2, texture_op::end};
    run_texture_script(negative_seed, Destination);
    // The seed word is sign-extended to 32 bits; widening it as unsigned would give 0x0000FFFE
    // instead.
    EXPECT_EQ(random_state, 0xFFFFFFFEu);
}

TEST_F(Texture, ScriptRunsItsOperationsInOrderAndStopsAtAnUnknownOpcode)
{
    namespace op = texture_op;
    // 17 stands where an opcode is expected but is not one, so the run ends there and the
    // inversion must not happen. The comparison below therefore leaves the inversion out.
    const std::int16_t script[] = {
        9,
        op::plasma, 4, 30, 200, blend_add,
        op::save,
        op::plasma, 5, 30, 200, blend_add,
        op::blend_saved, blend_subtract,
        17,
        op::invert,
        op::end,
    };
    run_texture_script(script, Destination);
    std::vector<Pixel> by_script(Destination, Destination + 65536);

    // The direct calls have no interpreter to clear the texture for them, and the plasma is added
    // to its contents. SaveTexture needs no clearing, as the copy below overwrites it completely.
    std::memset(Destination, 0, sizeof Destination);
    plasma(4, 30, 200, blend_add);
    std::memcpy(SaveTexture, Destination, sizeof SaveTexture);
    plasma(5, 30, 200, blend_add);
    blend_texture(blend_subtract, SaveTexture);
    EXPECT_EQ(std::memcmp(by_script.data(), Destination, sizeof Destination), 0);
}

TEST_F(Texture, GenerateTexturePumpsAndCountsOncePerScript)
{
    TestBackend& backend = test_backend_install();
    loading_count = 100.0f;
    // A waiting key message shows whether messages are handled: the queue must be empty after one
    // script.
    backend.queue.push_back({message_key_down, key_m, key_m});
    const std::int16_t empty[] = {5, texture_op::end};
    fill_pattern(Destination);
    generate_texture(empty, Destination);
    for (int i = 0; i < 65536; ++i)
        ASSERT_EQ(Destination[i], 0u) << i;
    EXPECT_EQ(backend.texts, 1);
    // The text shows the count before loading_step is added, so the first script displays 100.
    EXPECT_EQ(backend.last_text, "<100>");
    EXPECT_FLOAT_EQ(loading_count, 100.0f + loading_step);
    EXPECT_TRUE(backend.queue.empty());

    // After a quit nothing at all happens.
    quit_requested = 1;
    fill_pattern(Destination);
    generate_texture(empty, Destination);
    // The flag is global, so it is reset before the checks and does not stop later work.
    quit_requested = 0;
    // Pixel 1 is used because the pattern puts 0 in pixel 0, which could not show whether the
    // texture had been cleared.
    EXPECT_NE(Destination[1], 0u);
    EXPECT_EQ(backend.texts, 1);
}

TEST_F(Texture, DissolveMapIsASymmetricCloud)
{
    set_texture_size(320, 200);
    // The map holds exactly 320 * 200 pixels, so the size must be set before the script runs. It
    // is static because 256000 bytes are a lot for the stack.
    static Pixel map[64000];
    run_texture_script(DissolveMapScript, map);
    int lowest = 255, highest = 0;
    for (int i = 0; i < 64000; ++i) {
        const int key = map[i] & 0xFF;
        lowest = std::min(lowest, key);
        highest = std::max(highest, key);
    }
    // The blue byte serves as the key. Keys must reach both ends of the range, since a nearly flat
    // map would pass a check of one end alone.
    EXPECT_LT(lowest, 60);
    EXPECT_GT(highest, 200);
}

} // namespace
} // namespace mirelo
