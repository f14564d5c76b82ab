// The presenter, the frame buffers and the frame effects, driven through the test backend.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "display/display.h"
#include "common/pixels.h"
#include "common/simd.h"
#include "platform/test_backend.h"
#include "shell/shell.h"

using namespace mirelo;

namespace {

// Every test of this fixture starts from a newly installed backend, reset run state and 32-bit
// output, so the present, lock and restore counts it reads are its own. Tests that need another
// depth call use_depth again.
struct Presenter : ::testing::Test {
    TestBackend* backend = nullptr;

    void SetUp() override { use_depth(32); }

    void use_depth(int bits)
    {
        // The pointer is fetched again on each call, because a change of depth in mid-test also
        // starts the counts over: the 24-bit and the 32-bit round of the placement test both
        // expect one present.
        backend = &test_backend_install();
        backend->display_set_mode(bits);
        reset_run_state();
        screen_bpp = std::uint8_t(bits);
        fade_colour = 0;
        build_presenter_tables();
    }
};

std::uint8_t byte_of(std::uint64_t v, int i) { return std::uint8_t(v >> (8 * i)); }

} // namespace

// Checks the 64-bit packed helpers against plain arithmetic on each of the eight bytes. A carry or
// borrow leaking into a neighbouring byte would show up as a wrong value there.
TEST(PackedBytes, MatchPerByteArithmetic)
{
    // The seed is fixed, so a failure comes back with the same values on the next run.
    std::mt19937_64 random(7);
    const std::uint64_t edges[] = {0, ~0ull, high_bits, low7_bits, 0x0102030405060708ull, 0xFF00FF00FF00FF00ull};
    std::vector<std::uint64_t> values(std::begin(edges), std::end(edges));
    for (int i = 0; i < 2000; ++i)
        values.push_back(random());
    // Each value meets another from the list, itself, its complement and a random one. With the
    // complement each byte pair adds up to exactly 255, the last sum before saturation; with
    // itself each difference is 0.
    for (std::uint64_t a : values)
        for (std::uint64_t b : {values[(a >> 3) % values.size()], a, ~a, std::uint64_t(random())}) {
            std::uint64_t add = packed_add_saturate(a, b), sub = packed_sub_saturate(a, b), avg = packed_average_floor(a, b);
            for (int i = 0; i < 8; ++i) {
                int x = byte_of(a, i), y = byte_of(b, i);
                ASSERT_EQ(byte_of(add, i), std::min(x + y, 255));
                ASSERT_EQ(byte_of(sub, i), std::max(x - y, 0));
                // The average halves before it adds, so two odd bytes lose one: 255 and 255 give
                // 127 + 127 = 254, and 1 and 1 give 0.
                ASSERT_EQ(byte_of(avg, i), (x >> 1) + (y >> 1));
            }
        }
}

TEST(FrameBuffers, ClearsAndRenderTargets)
{
    clear_frame(0x12345678);
    // A step of 997 is three rows and 37 columns, so the samples move across the picture instead
    // of staying in one column. The last one is 64 * 997 = 63808, which is why the final pixel is
    // checked separately below.
    for (int i = 0; i < frame_pixels; i += 997) {
        EXPECT_EQ(WorkFrame[i], 0x12345678u);
        EXPECT_EQ(ZBuffer[i], depth_empty);
    }
    EXPECT_EQ(ZBuffer[frame_pixels - 1], depth_empty);
    // Choosing a target swaps both row tables, colour and depth, together. The work target is
    // chosen last and stays selected when the test ends.
    set_render_target(SceneTarget);
    EXPECT_EQ(render_rows[199], &SceneFrame[199 * 320]);
    EXPECT_EQ(render_depth_rows[0][0], 0);          // the scene target's plane stays all zero
    set_render_target(WorkTarget);
    EXPECT_EQ(render_rows[10] + 5, &WorkFrame[10 * 320 + 5]);
    EXPECT_EQ(render_depth_rows[10] + 5, &ZBuffer[10 * 320 + 5]);
}

// The first argument of present_frame asks for the blend, the second picks the fade. The blend
// also needs blend_enabled at 1, which this test does not set itself but takes from the fixture's
// reset. White over black gives 255 / 2 = 127, or 7F, in both the picture and the history.
TEST_F(Presenter, BlendHalvesEachByteAndKeepsTheHistory)
{
    clear_frame(0x00FFFFFF);
    fill_history_frame(0);
    present_frame(1, 0);
    EXPECT_EQ(WorkFrame[123], 0x007F7F7Fu);
    EXPECT_EQ(HistoryFrame[123], 0x007F7F7Fu);

    clear_frame(0x00FFFFFF);
    fill_history_frame(0x00FFFFFF);
    present_frame(1, 0);
    EXPECT_EQ(WorkFrame[0], 0x00FEFEFEu);          // each halving drops the low bit
    EXPECT_EQ(HistoryFrame[63999], 0x00FEFEFEu);
}

TEST_F(Presenter, BlendNeedsBothTheRequestAndTheExactFlag)
{
    // The flag must equal 1: 2 and 3 are non-zero, and 3 even has its lowest bit set, yet neither
    // may blend.
    for (std::int32_t flag : {0, 2, 3}) {
        blend_enabled = flag;
        clear_frame(0x00FFFFFF);
        fill_history_frame(0);
        present_frame(1, 0);
        EXPECT_EQ(WorkFrame[5], 0x00FFFFFFu) << flag;
        EXPECT_EQ(HistoryFrame[5], 0u) << flag;
    }
    blend_enabled = 1;
    clear_frame(0x00FFFFFF);
    // Now the flag is right but the request is missing. The history is still black from the loop,
    // so a blend would have left 7F7F7F here.
    present_frame(0, 0);
    EXPECT_EQ(WorkFrame[5], 0x00FFFFFFu);
}

// Blend and fade in one present: the history keeps the blended frame before its fade,
// the picture shows it faded; on every pixel, for both fades, on the wide path and the
// one below it.
TEST_F(Presenter, TheHistoryKeepsTheBlendBeforeTheFade)
{
    std::mt19937 random(3);
    std::vector<Pixel> work(frame_pixels), history(frame_pixels);
    const SimdLevel supported = simd_level_supported();
    for (const SimdLevel level : {SimdLevel::portable, SimdLevel::avx2}) {
        // A processor without the wide instructions skips that level, and the portable path is
        // still tested.
        if (level > supported)
            continue;
        for (const std::uint8_t fade : {1, 2}) {
            fade_colour = 0x00306090;
            for (int i = 0; i < frame_pixels; ++i) {
                // Copies are kept because present_frame overwrites both frames, and the expected
                // values need the pixels from before the call.
                WorkFrame[i] = work[i] = Pixel(random());
                HistoryFrame[i] = history[i] = Pixel(random());
            }
            simd_level = level;
            present_frame(1, fade);
            // The level is a global, so it is put back before the checks: a failing ASSERT leaves
            // the function at once and would otherwise carry the forced level into later tests.
            simd_level = supported;
            // The packed helpers work on 64 bits, so the colour is repeated in both halves. Only
            // the low half is compared, through the casts to Pixel.
            const std::uint64_t amount = std::uint64_t(fade_colour) * 0x0000000100000001ull;
            for (int i = 0; i < frame_pixels; ++i) {
                const std::uint64_t blended = packed_average_floor(history[i], work[i]);
                const std::uint64_t shown =
                    fade == 1 ? packed_add_saturate(blended, amount) : packed_sub_saturate(blended, amount);
                ASSERT_EQ(HistoryFrame[i], Pixel(blended)) << "level " << int(level) << ", fade " << int(fade) << ", pixel " << i;
                ASSERT_EQ(WorkFrame[i], Pixel(shown)) << "level " << int(level) << ", fade " << int(fade) << ", pixel " << i;
            }
        }
    }
}

// Mode 1 adds the fade colour and mode 2 subtracts it, each byte stopping at 255 or 0. The fourth
// byte of the colour is 0 here, so the picture's 5A passes through unchanged.
TEST_F(Presenter, FadesSaturatePerByteAndCarryTheFourthByte)
{
    fade_colour = 0x00FFFFFF;
    clear_frame(0x5A102030);
    present_frame(0, 1);
    EXPECT_EQ(WorkFrame[77], 0x5AFFFFFFu);
    clear_frame(0x5A102030);
    present_frame(0, 2);
    EXPECT_EQ(WorkFrame[77], 0x5A000000u);
    // Added, F0 + 10 passes 255 and stops at FF, while 10 + 20 = 30 and 20 + 40 = 60. Subtracted,
    // F0 - 10 = E0 and the other two stop at 0.
    fade_colour = 0x00102040;
    clear_frame(0x00F01020);
    present_frame(0, 1);
    EXPECT_EQ(WorkFrame[0], 0x00FF3060u);
    clear_frame(0x00F01020);
    present_frame(0, 2);
    EXPECT_EQ(WorkFrame[0], 0x00E00000u);
    clear_frame(0x00F01020);
    present_frame(0, 3);                             // other modes do nothing
    EXPECT_EQ(WorkFrame[0], 0x00F01020u);
}

TEST_F(Presenter, PlacesTheLineDoubledPictureIn24And32Bits)
{
    for (int bits : {24, 32}) {
        use_depth(bits);
        clear_frame(0);
        WorkFrame[0] = 0x00112233;
        WorkFrame[7 * 320 + 319] = 0x00ABCDEF;
        WorkFrame[199 * 320 + 5] = 0x77FFFFFF;
        present_frame(0, 0);
        EXPECT_EQ(backend->presents, 1);
        EXPECT_EQ(backend->screen_pixel(80, 100), 0x00112233u) << bits;
        EXPECT_EQ(backend->screen_pixel(81, 100), 0x00112233u) << bits;
        EXPECT_EQ(backend->screen_pixel(82, 100), 0u) << bits;
        EXPECT_EQ(backend->screen_pixel(80, 101), 0u) << bits;        // skipped line
        EXPECT_EQ(backend->screen_pixel(79, 100), 0u) << bits;        // border
        EXPECT_EQ(backend->screen_pixel(80 + 638, 114), 0x00ABCDEFu) << bits;
        EXPECT_EQ(backend->screen_pixel(80 + 639, 114), 0x00ABCDEFu) << bits;
        EXPECT_EQ(backend->screen_pixel(720, 114), 0u) << bits;
        EXPECT_EQ(backend->screen_pixel(90, 498), 0x00FFFFFFu) << bits;
        EXPECT_EQ(backend->screen_pixel(90, 499), 0u) << bits;
        if (bits == 32) {
            EXPECT_EQ(backend->screen[498 * backend->pitch + 90 * 4 + 3], 0x77);   // all four bytes go out
        }
        // Nothing outside the even lines of the picture was written.
        int written = 0;
        for (int y = 0; y < screen_height; ++y)
            for (int x = 0; x < screen_width; ++x)
                if (backend->screen_pixel(x, y) != 0) {
                    ++written;
                    EXPECT_TRUE(y >= 100 && y < 500 && y % 2 == 0 && x >= 80 && x < 720);
                }
        // Three pixels were set, each two screen pixels wide on a single line.
        EXPECT_EQ(written, 6);
    }
}

// Each block of 4 x 4 frame pixels becomes one pattern of 4 x 4 dots, chosen by the luminance of
// the block's top-left pixel. The three tables are indexed by the colour bytes and their entries
// added up.
TEST_F(Presenter, HalftoneDotsFollowTheTopLeftPixelOfEachBlock)
{
    EXPECT_EQ(LumR[255] + LumG[255] + LumB[255], 254);
    EXPECT_EQ(LumR[255], 62);     // pure red: L = 62, pattern 3
    halftone_enabled = 1;
    clear_frame(0);
    for (int y = 0; y < 4; ++y)
        for (int x = 4; x < 8; ++x)
            WorkFrame[y * 320 + x] = 0x00FF0000;     // cell (1, 0) red
    WorkFrame[8 * 320 + 0] = 0x00FFFFFF;            // cell (0, 2) white, top-left pixel only
    // This pixel lies in block (0, 0), whose top-left pixel is black, so the whole block must stay
    // dark.
    WorkFrame[1 * 320 + 0] = 0x00FFFFFF;            // not a top-left pixel: ignored
    present_frame(0, 0);
    // Pattern 3: rows 0101 / 0000 / 0100 / 0000.
    const char* red_rows[4] = {"0101", "0000", "0100", "0000"};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            // The leftmost character of a row is the leftmost dot. Block (1, 0) starts four frame
            // pixels in, which is the 8 added to the screen column.
            std::uint32_t expected = red_rows[r][c] == '1' ? 0x00FFFFFFu : 0u;
            EXPECT_EQ(backend->screen_pixel(80 + 8 + 2 * c, 100 + 2 * r), expected) << r << c;
            EXPECT_EQ(backend->screen_pixel(81 + 8 + 2 * c, 100 + 2 * r), expected) << r << c;
            EXPECT_EQ(backend->screen_pixel(80 + 8 + 2 * c, 101 + 2 * r), 0u);
            EXPECT_EQ(backend->screen_pixel(80 + 2 * c, 116 + 2 * r), 0x00FFFFFFu);   // white: every dot
            EXPECT_EQ(backend->screen_pixel(80 + 2 * c, 100 + 2 * r), 0u);            // black: none
        }
}

// A blend is requested so that work done in spite of the flag would show: it would turn both
// frames to 7F7F7F. The queued key must also remain for a later present.
TEST_F(Presenter, SuppressedPresentationTouchesNothing)
{
    presentation_suppressed = 1;
    clear_frame(0x00FFFFFF);
    fill_history_frame(0x00010101);
    backend->queue.push_back({message_key_down, key_z, key_z});
    present_frame(1, 1);
    EXPECT_EQ(WorkFrame[9], 0x00FFFFFFu);
    EXPECT_EQ(HistoryFrame[9], 0x00010101u);
    EXPECT_EQ(backend->locks, 0);
    EXPECT_EQ(backend->queue.size(), 1u);           // no messages handled either
}

TEST_F(Presenter, LostSurfaceIsRestoredAndTheFrameSkipped)
{
    // The script answers the first two locks; the third finds it used up and succeeds. Only a lost
    // surface calls for a restore, a plain failure just drops the frame. The work frame survives
    // both, so the third present shows the same white picture without being drawn again.
    backend->lock_script = {LockResult::surface_lost, LockResult::failed};
    clear_frame(0x00FFFFFF);
    present_frame(0, 0);
    EXPECT_EQ(backend->restores, 1);
    present_frame(0, 0);
    EXPECT_EQ(backend->restores, 1);
    EXPECT_EQ(backend->presents, 0);
    EXPECT_EQ(backend->screen_pixel(80, 100), 0u);
    present_frame(0, 0);
    EXPECT_EQ(backend->presents, 1);
    EXPECT_EQ(backend->screen_pixel(80, 100), 0x00FFFFFFu);
}

TEST_F(Presenter, KeysActBetweenTheFadeAndTheOutput)
{
    clear_frame(0x00FFFFFF);
    // The key waits in the queue before the call, so the halftone flag can only change if
    // present_frame handles messages itself.
    backend->queue.push_back({message_key_down, key_z, key_z});
    present_frame(0, 0);
    EXPECT_EQ(halftone_enabled, 1);
    EXPECT_EQ(backend->screen_pixel(82, 100), 0x00FFFFFFu);
    EXPECT_EQ(backend->screen_pixel(82, 102), 0x00FFFFFFu);   // dot output already: pattern 15
    halftone_enabled = 0;
}

// The amount is the work frame's share of 256, limited to 0..255 and stored back limited. An
// amount of 0 gives the picture alone. For 300, stored as 255, white over 40 gives (64 * 1 + 255 *
// 255) >> 8 = 254, or FE.
TEST(Crossfade, ClampsTheAmountInPlace)
{
    for (int i = 0; i < frame_pixels; ++i)
        CrossfadePicture[i] = 0x00404040;
    struct { std::int32_t amount, stored; Pixel work, expected; } const cases[] = {
        {-40, 0, 0x00FFFFFF, 0x00404040},
        {0, 0, 0x00FFFFFF, 0x00404040},
        {300, 255, 0x00FFFFFF, 0x00FEFEFE},
        {128, 128, 0x00C0C0C0, 0x00808080},
        {255, 255, 0xFF000000, 0xFE000000},        // the fourth byte blends like the others
    };
    for (const auto& c : cases) {
        clear_frame(c.work);
        crossfade_amount = c.amount;
        crossfade_picture();
        EXPECT_EQ(crossfade_amount, c.stored) << c.amount;
        EXPECT_EQ(WorkFrame[321], c.expected) << c.amount;
    }
    for (int i = 0; i < frame_pixels; ++i)
        CrossfadePicture[i] = 0;
    clear_frame(0x00FFFFFF);
    crossfade_amount = 255;
    crossfade_picture();
    EXPECT_EQ(WorkFrame[0], 0x00FEFEFEu);          // white over black never quite arrives
}

TEST(Crossfade, MatchesThePlainBytewiseMixOnEveryPixel)
{
    // The vector path against the byte-by-byte formula, on random pictures.
    static Pixel work[frame_pixels];
    std::mt19937 random(11);
    // The amounts are both ends of the range with their neighbours, and the two values around the
    // middle.
    for (std::int32_t amount : {0, 1, 127, 128, 254, 255}) {
        for (int i = 0; i < frame_pixels; ++i) {
            work[i] = WorkFrame[i] = Pixel(random());
            CrossfadePicture[i] = Pixel(random());
        }
        crossfade_amount = amount;
        crossfade_picture();
        const std::uint32_t a = std::uint32_t(amount);
        for (int i = 0; i < frame_pixels; ++i) {
            Pixel expected = 0;
            for (int shift = 0; shift < 32; shift += 8) {
                const std::uint32_t wb = (work[i] >> shift) & 0xFF, pb = (CrossfadePicture[i] >> shift) & 0xFF;
                // The weights add up to 256, so the sum is at most 255 * 256 and the shifted
                // result fits its byte without spilling into the next.
                expected |= ((pb * (256 - a) + wb * a) >> 8) << shift;
            }
            ASSERT_EQ(WorkFrame[i], expected) << "amount " << amount << ", pixel " << i;
        }
    }
}

TEST(FadeRamp, FlashDiesAwayInStepsOfThreeUnits)
{
    timer_enabled = 1;
    // A state of -1 makes the next update start a new ramp at the current SceneTime; the later
    // calls must leave that start alone.
    fade_ramp_state = -1;
    fade_base_r = fade_base_g = fade_base_b = 255;
    // The colour changes once per three whole units since the start. At 13.0 one step gives 255 -
    // 20 = 235, or EB; at 48.9 twelve steps give 255 - 240 = 15; at 49.0 the thirteenth would give
    // -5 and stops at 0.
    struct { float time; Pixel colour; } const steps[] = {
        {10.0f, 0x00FFFFFF}, {12.9f, 0x00FFFFFF}, {13.0f, 0x00EBEBEB}, {15.99f, 0x00EBEBEB},
        {16.0f, 0x00D7D7D7}, {48.9f, 0x000F0F0F}, {49.0f, 0}, {4000.0f, 0},
    };
    for (const auto& s : steps) {
        SceneTime = s.time;
        update_fade_ramp(-20, -20, -20);
        EXPECT_EQ(fade_colour, s.colour) << s.time;
        EXPECT_EQ(fade_ramp_start, 10.0f);
    }
    fade_ramp_state = -1;
    fade_base_r = 0, fade_base_g = 10, fade_base_b = 250;
    SceneTime = 0.0f;
    // The first call only fixes the start at time 0. By 9.0 three steps of 8 have been added to
    // each base.
    update_fade_ramp(8, 8, 8);
    SceneTime = 9.0f;
    update_fade_ramp(8, 8, 8);
    EXPECT_EQ(fade_colour, 0x001822FFu);           // 24, 34, 274 clamped to 255
    EXPECT_EQ(fade_ramp_step, 3.0f);
    timer_enabled = 0;
    SceneTime = 0.0f;
}

// The blur works in its own buffer, so a pixel sees its left and upper neighbours already blurred
// and the other two still old. Pixel (100, 100) gets 63 / 4 = 15 from the left and 15 from above,
// making 30; (102, 100) then gets 30 / 4 = 7 and 15 / 4 = 3, making 10.
TEST(BlurFrame, InPlaceOrderSpreadsRightAndDown)
{
    static Pixel buffer[frame_pixels];
    std::fill(std::begin(buffer), std::end(buffer), 0u);
    buffer[100 * 320 + 100] = 0xFFFFFFFF;
    blur_frame(1, buffer);
    auto at = [](int x, int y) { return buffer[y * 320 + x]; };
    EXPECT_EQ(at(100, 99), 0x3F3F3F3Fu);     // 63
    EXPECT_EQ(at(98, 100), 0x3F3F3F3Fu);
    EXPECT_EQ(at(100, 100), 0x1E1E1E1Eu);    // 30
    EXPECT_EQ(at(102, 100), 0x0A0A0A0Au);    // 10
    EXPECT_EQ(at(100, 101), 0x0A0A0A0Au);
    EXPECT_EQ(at(102, 99), 0x0F0F0F0Fu);     // 15
    EXPECT_EQ(at(98, 101), 0x0F0F0F0Fu);
    // Horizontal neighbours are two columns apart, so light from an even column reaches only even
    // columns.
    EXPECT_EQ(at(101, 100), 0u);             // the odd columns are a separate lattice

    // An even grey must stay as it is, since four quarters of 80 are 4 * 20 = 80 with nothing lost
    // to rounding.
    std::fill(std::begin(buffer), std::end(buffer), 0x80808080u);
    blur_frame(3, buffer);
    for (int x : {0, 1, 318, 319})
        EXPECT_EQ(at(x, 50), 0x80808080u);   // edges never change
    EXPECT_EQ(at(5, 0), 0x80808080u);
    EXPECT_EQ(at(5, 199), 0x80808080u);
    EXPECT_EQ(at(160, 100), 0x80808080u);
    blur_frame(0, buffer);
}

// The blur as one plain loop per pass, pixel by pixel in row order: what the
// faster blur_frame, which runs passes and rows side by side, must reproduce.
namespace {
void blur_frame_plain(int passes, Pixel* buffer)
{
    for (int pass = 0; pass < passes; ++pass)
        for (int y = 1; y < frame_height - 1; ++y) {
            Pixel* row = buffer + y * frame_width;
            // Two columns at each side and one row at top and bottom are left out, so all four
            // neighbours lie inside the buffer. Each quarter is at most 63 and four make 252, so
            // the plain additions never carry from one byte into the next.
            for (int x = 2; x < frame_width - 2; ++x)
                row[x] = packed_quarter(row[x - 2]) + packed_quarter(row[x + 2]) +
                         packed_quarter(row[x + frame_width]) + packed_quarter(row[x - frame_width]);
        }
}
} // namespace

TEST(BlurFrame, MatchesThePlainInPlaceLoopForEveryPassCount)
{
    static Pixel fast[frame_pixels], plain[frame_pixels];
    std::mt19937 random(7);
    // Several pass counts are tried because a later pass reads what the earlier one wrote, and
    // passes run side by side must keep that order.
    for (int passes : {1, 2, 3, 5}) {
        for (Pixel& p : fast)
            p = Pixel(random());
        std::copy(std::begin(fast), std::end(fast), plain);
        blur_frame(passes, fast);
        blur_frame_plain(passes, plain);
        for (int i = 0; i < frame_pixels; ++i)
            ASSERT_EQ(fast[i], plain[i]) << passes << " passes, pixel " << i;
    }
}

TEST(Dissolve, ThresholdFallsWithTimeAndReachesZero)
{
    static Pixel map[frame_pixels], source[frame_pixels];
    for (int i = 0; i < frame_pixels; ++i) {
        // The upper bytes are all set, so comparing the whole map pixel instead of its low byte
        // would replace every pixel.
        map[i] = Pixel(i % 256) | 0xFFFFFF00;       // only the blue byte is the key
        source[i] = 0x00ABCDEF;
    }
    timer_enabled = 1;
    presentation_suppressed = 0;
    SceneTime = 100.0f;
    start_dissolve();
    // The threshold is 255 less four per unit of time since the start, cut to a whole number: at
    // 132 it is 255 - 4 * 32 = 127. At 163.75 it is exactly 0 and the dissolve is not done yet; at
    // 164 it would be -1, so it stays 0 and done is set.
    struct { float time; std::uint8_t threshold; bool done; } const cases[] = {
        {100.0f, 255, false}, {132.0f, 127, false}, {163.5f, 1, false}, {163.75f, 0, false}, {164.0f, 0, true},
    };
    for (const auto& c : cases) {
        clear_frame(0);
        SceneTime = c.time;
        dissolve_step(4.0f, source, map);
        EXPECT_EQ(dissolve_threshold, c.threshold) << c.time;
        EXPECT_EQ(dissolve_done, c.done ? 1 : 0) << c.time;
        int replaced = 0;
        for (int i = 0; i < frame_pixels; ++i)
            replaced += WorkFrame[i] == source[i];
        // Each key value occurs 64000 / 256 = 250 times, and keys from the threshold up to 255
        // take the source. At 127 that is 129 values, or 32250 pixels.
        EXPECT_EQ(replaced, 250 * (256 - c.threshold)) << c.time;
    }
    // Every key against the threshold, the top bytes of the map ignored: pixel by
    // pixel the rule "key at least threshold takes the source".
    std::mt19937 random(5);
    for (int i = 0; i < frame_pixels; ++i) {
        map[i] = Pixel(random());
        source[i] = Pixel(random());
    }
    SceneTime = 0.0f;
    start_dissolve();
    for (float time : {0.0f, 10.0f, 32.0f, 63.75f, 70.0f}) {   // thresholds 255, 215, 127, 0, and done
        std::vector<Pixel> before(frame_pixels);
        for (int i = 0; i < frame_pixels; ++i)
            before[i] = WorkFrame[i] = Pixel(random());
        SceneTime = time;
        dissolve_step(4.0f, source, map);
        for (int i = 0; i < frame_pixels; ++i)
            ASSERT_EQ(WorkFrame[i], (map[i] & 0xFF) >= dissolve_threshold ? source[i] : before[i])
                << "time " << time << ", pixel " << i;
    }
    // The dissolve has ended by now, so its threshold of 0 would copy the whole source;
    // suppression must leave the frame black.
    presentation_suppressed = 1;
    clear_frame(0);
    dissolve_step(4.0f, source, map);
    EXPECT_EQ(WorkFrame[0], 0u);
    // These globals outlive the test, so they are put back for whichever test runs next.
    presentation_suppressed = 0;
    timer_enabled = 0;
    SceneTime = 0.0f;
}
