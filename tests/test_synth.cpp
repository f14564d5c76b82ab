// The voice renderer and the filling of sample slots, on small patches built from
// descriptions and on the stored patches whose envelope points are known.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

#include "common/common.h"
#include "data/patches.h"
#include "platform/test_backend.h"
#include "shell/shell.h"
#include "synth/synth.h"

using namespace mirelo;

namespace {

// Goes through the stored byte form, as the real patches do, and copies the result out of the
// global MixBuffer. The copy lets a test hold several renders at once, since the next render
// overwrites the buffer. ModulationBuffer and EnvelopePoints keep what this render left, and some
// tests read them afterwards.
std::vector<int> render(const PatchDesc& d)
{
    const PatchRecord r = serialize_patch(d);
    render_patch(r.data());
    return std::vector<int>(MixBuffer, MixBuffer + d.output.length);
}

// A patch whose output stage leaves the mix as it is (volume 128 is exact).
PatchDesc raw(int length, std::initializer_list<OscillatorDesc> oscillators)
{
    PatchDesc d;
    int k = 0;
    // Oscillators fill the slots from the first up in list order; slots not given stay disabled,
    // as do the envelopes.
    for (const OscillatorDesc& o : oscillators)
        d.oscillators[k++] = o;
    d.output.length = length;
    d.output.volume = 128;
    return d;
}

// Checks the points the last render_patch left in the global EnvelopePoints, so it must follow
// that call directly. The index e counts from 0 while the messages count from 1, and expected must
// hold eight pairs.
void expect_points(int e, const std::vector<std::pair<int, int>>& expected)
{
    for (int p = 0; p < 8; ++p) {
        EXPECT_EQ(EnvelopePoints[e][p].time, expected[p].first) << "envelope " << e + 1 << " point " << p;
        EXPECT_EQ(EnvelopePoints[e][p].height, expected[p].second) << "envelope " << e + 1 << " point " << p;
    }
}

} // namespace

TEST(SynthPatchData, DecodedPatchesHaveTheirEnvelopePoints)
{
    render_patch(Module1Patches[1]);   // "bdsine1_6.wav"
    expect_points(0, {{0, 127}, {5, 127}, {5, 63}, {5, 63}, {5, 63}, {5, 63}, {517, 127}, {512, 127}});
    expect_points(2, {{0, 127}, {5, 127}, {5, 0}, {5, 0}, {5, 0}, {5, 0}, {15, 127}, {512, 127}});
    expect_points(3, {{0, 127}, {5, 127}, {5, 0}, {261, 0}, {261, 0}, {261, 0}, {261, 0}, {512, 127}});
    // The four pitch envelopes are silent before sample 80 and sum to 164604 there.
    const int len = 8192;
    // A source's slot starts at its index times the patch length, so these are envelopes 1, 2, 3
    // and 5 of an 8192-sample patch.
    auto pitch_sum = [&](int i) {
        return ModulationBuffer[0 * len + i] + ModulationBuffer[1 * len + i] + ModulationBuffer[2 * len + i] +
               ModulationBuffer[4 * len + i];
    };
    EXPECT_EQ(pitch_sum(79), 0);
    EXPECT_EQ(pitch_sum(80), 164604);

    render_patch(Module1Patches[3]);   // "chat1_1.wav"
    expect_points(0, {{0, 127}, {0, 127}, {0, 0}, {0, 0}, {128, 63}, {128, 63}, {128, 63}, {512, 127}});
    // This patch is 2048 samples long, so envelope 2 starts at 2048 and the three indices are its
    // first, a middle and its last value. Full level is 65532, not 65535.
    for (int i : {0, 1000, 2047})
        EXPECT_EQ(ModulationBuffer[2048 + i], 65532) << "envelope 2 is full for the whole sample";

    render_patch(Module2Patches[15]);  // "strsawres1.wav": the cutoff ramp starts at 3612
    EXPECT_EQ(ModulationBuffer[0], 3612);
    // The patch has 65536 samples, so this is the last value of envelope 1; the tolerance leaves
    // room for rounding along the ramp.
    EXPECT_NEAR(ModulationBuffer[65535], 65532, 2);
}

TEST(SynthPatchData, StoredFieldsAreLittleEndianAndExact)
{
    auto f32 = [](const std::uint8_t* p, int at) {
        // Putting the bytes together by hand keeps the check independent of the host's byte order.
        // The top byte is widened to unsigned first, because shifting it by 24 as an int could
        // reach the sign bit.
        std::uint32_t u = p[at] | p[at + 1] << 8 | p[at + 2] << 16 | std::uint32_t(p[at + 3]) << 24;
        return std::bit_cast<float>(u);
    };
    const int res = patch_output + out_resonance;
    // Exact comparison works because the literals are floats too: 1.01 as a double would differ
    // from the stored single-precision value.
    EXPECT_EQ(f32(Module1Patches[1], res), 1.01f);
    EXPECT_EQ(f32(Module1Patches[3], res), 2.59f);
    EXPECT_EQ(f32(Module2Patches[15], res), 110.26f);
    // 10143 is 0x279F, so the low byte 0x9F comes first and 0x27 second.
    EXPECT_EQ(Module1Patches[3][patch_output + out_cutoff], 10143 & 0xFF);
    EXPECT_EQ(Module1Patches[3][patch_output + out_cutoff + 1], 10143 >> 8);
    // Patches 7 and 8 of the second module are byte for byte patches 4 and 5 of the first, which
    // the lengths below repeat: 2048 and 6144.
    EXPECT_EQ(0, std::memcmp(Module2Patches[6], Module1Patches[3], patch_size));
    EXPECT_EQ(0, std::memcmp(Module2Patches[7], Module1Patches[4], patch_size));

    // Each table needs an entry for every patch of its module, since the loops run to the module's
    // sample count. Lengths need not be powers of two: 6144 is not.
    const int lengths1[] = {6144, 8192, 6144, 2048, 6144, 8192, 6144, 65536, 32768, 65536,
                            32768, 16384, 16384, 65536, 65536, 16384, 16384, 32768, 32768};
    const int lengths2[] = {32768, 65536, 16384, 8192, 16384, 16384, 2048, 6144,
                            16384, 32768, 65536, 16384, 8192, 65536, 16384, 65536};
    for (int p = 0; p < module1_sample_count; ++p)
        EXPECT_EQ(patch_length(Module1Patches[p]), lengths1[p]) << "module 1 patch " << p + 1;
    for (int p = 0; p < module2_sample_count; ++p)
        EXPECT_EQ(patch_length(Module2Patches[p]), lengths2[p]) << "module 2 patch " << p + 1;
}

TEST(SynthRouting, SelectorsAndDisabledSources)
{
    // Only envelope 1 and oscillator 2 can be sources here. Selector n names the slot starting at
    // (n - 1) * length, so selector 10, oscillator 2, gives 9 * 1024 = 9216. Any non-zero selector
    // value switches the source on; the value itself carries no weight.
    PatchDesc d;
    d.output.length = 1024;
    d.envelopes[0] = {.enabled = 1};
    d.envelopes[2] = {.enabled = 2};              // not 1: not a source
    d.oscillators[1] = {.enabled = 1, .frequency = 100};
    const PatchRecord r = serialize_patch(d);

    struct Case {
        std::vector<std::pair<int, std::uint8_t>> selectors;
        std::vector<int> starts;
    } cases[] = {
        {{{1, 1}}, {0}},
        {{{1, 2}}, {0}},
        {{{1, 255}}, {0}},
        {{{0, 1}}, {}},                       // byte 0 is never read
        {{{3, 1}}, {}},                       // envelope 3 has enabled = 2
        {{{2, 1}}, {}},                       // envelope 2 is disabled
        {{{10, 1}, {1, 7}}, {0, 9 * 1024}},   // in source order, slot starts by the length
        {{{11, 1}}, {}},                      // oscillator 3 is disabled
    };
    for (const Case& c : cases) {
        // Zeroed afresh for each case, so that no selector of the case before stays set.
        std::uint8_t routing[routing_size] = {};
        for (auto [at, v] : c.selectors)
            routing[at] = v;
        RoutingList list;
        collect_routing(r.data(), routing, &list);
        // Must stop the test on a mismatch, because the loop below indexes the expected starts by
        // list.count.
        ASSERT_EQ(list.count, int(c.starts.size())) << "first selector " << c.selectors[0].first;
        for (int s = 0; s < list.count; ++s)
            EXPECT_EQ(list.starts[s], c.starts[s]);
    }
}

TEST(SynthRouting, RoutingOnlyDisabledSourcesKeepsTheFixedValue)
{
    OscillatorDesc sine{.enabled = 1, .waveform = wave_sine, .frequency = 65, .amplitude = 127};
    PatchDesc fixed = raw(2048, {sine});
    fixed.output.volume = 64;
    PatchDesc routed = fixed;
    // With both sources disabled the routing list comes out empty, and the fixed volume of 64 must
    // apply instead of an average over no sources.
    routed.output.volume_routing = route({env3, osc4});   // neither exists
    EXPECT_EQ(render(fixed), render(routed));
}

TEST(SynthEnvelope, AllTimesZeroRampsDownFromFull)
{
    // No oscillator is needed: the test looks at the modulation slot and drops the rendered sound.
    // Envelope 2 has index 1, so its slot starts at 1 * 4096.
    PatchDesc d = raw(4096, {});
    d.envelopes[1] = {.enabled = 1};
    render(d);
    const std::uint16_t* slot = ModulationBuffer + 4096;
    EXPECT_EQ(slot[0], 65532);
    for (int i = 1; i < 4096; ++i)
        ASSERT_LT(slot[i], slot[i - 1]) << i;
    // Linear towards 0 one index past the end.
    EXPECT_NEAR(slot[2048], 65532 / 2, 20);
    // The ramp falls by 65532 / 4096, about 16 a sample, so the last value lies about one step
    // above 0; the limit allows two.
    EXPECT_LE(slot[4095], 32);
}

TEST(SynthOscillators, NoHeardOscillatorIsSilentThroughEveryStage)
{
    // Any non-zero is_modulator, 7 as well as 1, keeps an oscillator out of the heard mix.
    PatchDesc d = raw(1024, {{.enabled = 1, .is_modulator = 1, .waveform = wave_saw, .frequency = 300, .amplitude = 127},
                             {.enabled = 1, .is_modulator = 7, .waveform = wave_saw, .frequency = 300, .amplitude = 127}});
    d.envelopes[0] = {.enabled = 1, .hold = 100};
    d.filter_enabled = 1;
    // Assigning the whole output replaces what raw() set, so the length has to be given again. The
    // strong drive, fold and resonance would show up any stray value that a stage added to
    // silence.
    d.output = {.length = 1024, .drive = 30, .fold = 40, .volume = 127, .cutoff = 500, .resonance = 20.0f};
    for (int v : render(d))
        ASSERT_EQ(v, 0);
}

TEST(SynthOscillators, UnbentSineStartsAtZeroAndStaysInRange)
{
    OscillatorDesc sine{.enabled = 1, .waveform = wave_sine, .frequency = 65, .amplitude = 127};
    const std::vector<int> plain = render(raw(8192, {sine}));
    EXPECT_EQ(plain[0], 0);
    EXPECT_GE(*std::max_element(plain.begin(), plain.end()), 32500);
    // Amplitude 127 peaks at 127 * 256 = 32512. The lower limit of 32500 is there because no
    // sample need fall exactly on the crest.
    EXPECT_LE(*std::max_element(plain.begin(), plain.end()), 32512);
    EXPECT_GE(*std::min_element(plain.begin(), plain.end()), -32512);
    sine.inverted = 1;
    const std::vector<int> inverted = render(raw(8192, {sine}));
    EXPECT_EQ(inverted[0], -1);
    // Inversion is the one's complement, -x - 1, not a plain negation: 0 becomes -1, and a crest
    // of 32512 would become -32513, one step below the plain range.
    for (int i = 0; i < 8192; ++i)
        ASSERT_EQ(inverted[i], -plain[i] - 1);
}

TEST(SynthOscillators, PulseAt441HzHas51SamplesPerLevel)
{
    const std::vector<int> v = render(raw(1024, {{.enabled = 1, .waveform = wave_pulse, .frequency = 441, .amplitude = 100}}));
    // The pulse starts low: samples 0 to 50 are -100 * 256 = -25600, 51 to 101 are +25600, and so
    // on, which makes a period of 102 samples.
    for (int i = 0; i < 1024; ++i)
        ASSERT_EQ(v[i], (i / 51) % 2 == 0 ? -25600 : 25600) << i;
}

TEST(SynthOscillators, PulseWidthRoutingRereadsOncePerPeriod)
{
    // A full envelope gives a width of 100: every period is all low but one sample.
    PatchDesc d = raw(1024, {{.enabled = 1, .waveform = wave_pulse, .frequency = 441, .amplitude = 100,
                              .pulse_width_routing = route({env1})}});
    d.envelopes[0] = {.enabled = 1, .hold = 100};
    const std::vector<int> v = render(d);
    const int highs = int(std::count(v.begin(), v.end(), 25600));
    EXPECT_GT(highs, 0);
    // 1024 / 90 is 11 in integers, so at most 10 high samples may occur, about one for each period
    // of some hundred samples.
    EXPECT_LT(highs, 1024 / 90);
}

TEST(SynthOscillators, NoiseReseedsAndDrawsEvenAtAmplitudeZero)
{
    // Frequency 1: only the first sample draws.
    random_seed(12345);
    const std::vector<int> silent = render(raw(64, {{.enabled = 1, .waveform = wave_noise, .frequency = 1, .amplitude = 0}}));
    for (int v : silent)
        ASSERT_EQ(v, 0);
    random_seed(0);
    random_next();
    // The reference state has to be saved before the render below, which moves the same global
    // generator on. One draw is expected even though amplitude 0 makes it inaudible.
    const std::uint32_t after_one_draw = random_state;
    random_seed(0);
    render(raw(64, {{.enabled = 1, .waveform = wave_noise, .frequency = 1, .amplitude = 0}}));
    EXPECT_EQ(random_state, after_one_draw);

    // Each noise oscillator starts its own sequence from its amplitude.
    OscillatorDesc a{.enabled = 1, .waveform = wave_noise, .frequency = 22050, .amplitude = 30};
    OscillatorDesc b{.enabled = 1, .waveform = wave_noise, .frequency = 5000, .amplitude = 20};
    const std::vector<int> solo_b = render(raw(2048, {b}));
    const std::vector<int> solo_a = render(raw(2048, {a}));
    const std::vector<int> both = render(raw(2048, {a, b}));
    for (int i = 0; i < 2048; ++i) {
        // Holds only if b restarts its own sequence in the mix; if it went on where a had stopped,
        // the sum would differ. The amplitudes 30 and 20 peak at 50 * 256 = 12800 together, so the
        // mix never saturates and the sum stays exact.
        ASSERT_EQ(both[i], solo_a[i] + solo_b[i]) << i;
        // Noise values are whole multiples of 256, up to 30 * 256 = 7680 either way for this
        // amplitude.
        ASSERT_EQ(solo_a[i] % 256, 0);
        ASSERT_LE(std::abs(solo_a[i]), 30 * 256);
    }
}

TEST(SynthOscillators, StaleSlotsAreReadNotCleared)
{
    // A heard oscillator never writes its slot; a routing to it reads what the
    // last patch of the same length left there.
    const OscillatorDesc pulse{.enabled = 1, .waveform = wave_pulse, .frequency = 441, .amplitude = 100};
    // Oscillator 2 is heard at amplitude 0, so it adds nothing to the mix but still counts as an
    // enabled source for the volume routing. Writer and reader must share the length 512, because
    // the slot's start depends on it.
    PatchDesc reader = raw(512, {pulse, pulse});
    reader.oscillators[1].amplitude = 0;
    reader.output.volume_routing = route({osc2});

    PatchDesc writes_half = raw(512, {pulse, {.enabled = 1, .is_modulator = 1, .waveform = wave_pulse, .frequency = 1,
                                              .amplitude = 0}});
    // A modulator's slot is centred on 32768, so amplitude 0 leaves that midpoint throughout. It
    // scales the volume by 32768 / 65536, which halves -25600 to -12800.
    render(writes_half);   // slot of oscillator 2 := 32768
    const std::vector<int> half = render(reader);
    EXPECT_EQ(half[0], -25600 / 2);

    PatchDesc writes_high = writes_half;
    writes_high.oscillators[1].amplitude = 127;
    writes_high.oscillators[1].inverted = 1;   // the pulse starts low; inverted it is high: 32768 + 32511
    render(writes_high);
    const std::vector<int> high = render(reader);
    // The scale is 65279 / 65536, giving -25499.6, and truncation towards zero makes it -25499.
    EXPECT_EQ(high[0], truncate_to_int(-25600 * 65279 / 65536.0));
}

TEST(SynthOutput, MixSaturatesBeforeTheOutputStage)
{
    OscillatorDesc sine{.enabled = 1, .waveform = wave_sine, .frequency = 100, .amplitude = 127};
    // Two sines in step would reach 2 * 32512 = 65024, so the crests are clipped to the 16-bit
    // limits.
    const std::vector<int> v = render(raw(4410, {sine, sine}));
    EXPECT_EQ(*std::max_element(v.begin(), v.end()), 32767);
    EXPECT_EQ(*std::min_element(v.begin(), v.end()), -32768);

    PatchDesc quieter = raw(4410, {sine, sine});
    quieter.output.volume = 127;
    const std::vector<int> q = render(quieter);
    // Clipping comes first: 32767 * 127 / 128 gives 32511, and -32768 gives -32512. Scaling 65024
    // first would give 64516, which would still clip to 32767.
    EXPECT_EQ(*std::max_element(q.begin(), q.end()), 32511);
    EXPECT_EQ(*std::min_element(q.begin(), q.end()), -32512);
    PatchDesc muted = quieter;
    muted.output.volume = 0;
    for (int s : render(muted))
        ASSERT_EQ(s, 0);
}

TEST(SynthOutput, DriveAndFoldAt16)
{
    OscillatorDesc sine{.enabled = 1, .waveform = wave_sine, .frequency = 100, .amplitude = 127};
    // The undistorted sine is the reference from which both expected outputs are computed.
    const std::vector<int> x = render(raw(4410, {sine}));
    PatchDesc driven = raw(4410, {sine});
    driven.output.drive = 16;
    PatchDesc folded = raw(4410, {sine});
    folded.output.fold = 16;
    const std::vector<int> d = render(driven), f = render(folded);
    bool reflected = false;
    for (int i = 0; i < 4410; ++i) {
        // A setting of 16 doubles the signal for drive and fold alike. Drive then clips, while
        // fold mirrors at 32767 either way: a doubled crest of 65024 comes back as 65534 - 65024 =
        // 510, and -32768 as -32766.
        const int y = 2 * x[i];
        ASSERT_EQ(d[i], std::clamp(y, -32768, 32767)) << i;
        const int folded_y = y > 32767 ? 65534 - y : y < -32767 ? -65534 - y : y;
        ASSERT_EQ(f[i], folded_y) << i;
        reflected |= y > 32767;
    }
    // Guards the comparison itself: without a sample beyond 32767 the upper fold would go
    // untested.
    EXPECT_TRUE(reflected);
    EXPECT_LE(*std::max_element(f.begin(), f.end()), 32767);
}

TEST(SynthOutput, FilterPassesASteadyLevelAndDrivenGainFollowsItsEnvelope)
{
    // A 1 Hz pulse is a constant -Amp for the first half second: the low-pass
    // settles on it exactly.
    PatchDesc d = raw(4096, {{.enabled = 1, .waveform = wave_pulse, .frequency = 1, .amplitude = 40}});
    d.filter_enabled = 1;
    d.output.cutoff = 2000;
    d.output.resonance = 2.59f;
    const std::vector<int> v = render(d);
    // The level is -40 * 256 = -10240. The second sample must still be off it, or the filter would
    // not be acting at all.
    EXPECT_NE(v[1], -10240);
    EXPECT_NEAR(v[4095], -10240, 1);

    // Routed drive: gain 1 + average / 2048, saturated.
    PatchDesc driven = raw(512, {{.enabled = 1, .waveform = wave_pulse, .frequency = 1, .amplitude = 2}});
    driven.envelopes[0] = {.enabled = 1, .hold = 100};
    driven.output.drive_routing = route({env1});
    const std::vector<int> g = render(driven);
    // Amplitude 2 keeps the result below saturation: 512 * 65532 / 2048 = 16383, so the first
    // sample is -16895. Amplitude 40 with the same gain of about 33 goes far past -32768 and is
    // clipped there.
    EXPECT_EQ(g[0], -512 - 512 * 65532 / 2048);
    driven.oscillators[0].amplitude = 40;
    EXPECT_EQ(render(driven)[0], -32768);
}

TEST(SynthSlots, DeltaCodingAndClosingValue)
{
    // The first word is the first value itself and each later one the difference from its
    // predecessor, modulo 2^16: -32768 - 32767 = -65535 is stored as 1. The closing word holds the
    // high byte of the last difference in both of its bytes.
    struct Case {
        std::vector<int> values;
        std::vector<int> coded;   // including the closing word
    } cases[] = {
        {{5, 100, 90}, {5, 95, -10, -1}},      // last step -10 = 0xFFF6: closing 0xFFFF, decoded 89
        {{-3, 0, 0}, {-3, 3, 0, 0}},
        {{32767, -32768}, {32767, 1, 0}},      // wraps modulo 2^16
        {{0, 300}, {0, 300, 0x0101}},          // high byte 0x01 twice
    };
    for (const Case& c : cases) {
        const int n = int(c.values.size());
        for (int j = 0; j < n; ++j)
            MixBuffer[j] = std::int16_t(c.values[j]);
        // Codes MixBuffer in place and adds one word, so n values become n + 1 words.
        encode_sample_slot(n);
        for (int j = 0; j <= n; ++j)
            EXPECT_EQ(MixBuffer[j], std::int16_t(c.coded[j])) << "value " << j;
    }
}

TEST(SynthSlots, ModuleSlotsDecodeToTheRenderedSamples)
{
    TestBackend& backend = test_backend_install();
    const PatchDesc descs[2] = {
        raw(1024, {{.enabled = 1, .waveform = wave_saw, .frequency = 300, .amplitude = 90}}),
        raw(512, {{.enabled = 1, .waveform = wave_noise, .frequency = 9000, .amplitude = 60}}),
    };
    std::uint8_t patches[2][patch_size];
    std::vector<std::vector<int>> expected;
    for (int p = 0; p < 2; ++p) {
        const PatchRecord r = serialize_patch(descs[p]);
        std::memcpy(patches[p], r.data(), patch_size);
        // Rendering the noise patch here and again below gives the same samples, because each
        // noise oscillator reseeds itself from its amplitude.
        expected.push_back(render(descs[p]));
    }
    // The 0xAA filling shows up any write outside the slots. The first slot takes 2 * 1024 + 2
    // bytes from 100, and seven filler bytes separate it from the second at 2157.
    std::vector<std::uint8_t> image(8000, 0xAA);
    const std::uint32_t offsets[2] = {100, 100 + 2 * 1024 + 2 + 7};
    const int texts_before = backend.texts;
    // A pending quit would keep the patches from being rendered, so the global flag is cleared
    // whatever ran before.
    quit_requested = 0;
    synthesize_module_samples(offsets, image.data(), &patches[0][0], 2);
    EXPECT_EQ(backend.texts - texts_before, 2);

    for (int p = 0; p < 2; ++p) {
        const int n = int(expected[p].size());
        const std::uint8_t* slot = image.data() + offsets[p];
        EXPECT_EQ(slot[-1], 0xAA);
        EXPECT_EQ(slot[2 * n + 2], 0xAA) << "exactly 2 * length + 2 bytes";
        std::int16_t value = 0;
        for (int j = 0; j < n; ++j) {
            // Words are stored low byte first. The running sum is cut to 16 bits at each step,
            // which undoes differences that wrapped.
            value = std::int16_t(value + std::int16_t(slot[2 * j] | slot[2 * j + 1] << 8));
            ASSERT_EQ(value, expected[p][j]) << "patch " << p << " value " << j;
        }
        // Both closing bytes repeat the high byte of the last stored difference, found at 2 * n -
        // 1.
        EXPECT_EQ(slot[2 * n], slot[2 * n + 1]);
        EXPECT_EQ(slot[2 * n], slot[2 * n - 1]);
    }
}

TEST(SynthSlots, QuitBeforeTheFirstPatchRendersNothingButStepsTheCountDown)
{
    TestBackend& backend = test_backend_install();
    const PatchRecord r = serialize_patch(raw(256, {{.enabled = 1, .waveform = wave_saw, .frequency = 300, .amplitude = 90}}));
    std::uint8_t patches[3][patch_size];
    for (auto& p : patches)
        std::memcpy(p, r.data(), patch_size);
    // Covers the 256 values and the closing word, so that what the first pass codes is known.
    for (int j = 0; j < 257; ++j)
        MixBuffer[j] = 7;
    std::vector<std::uint8_t> image(3 * 600, 0);
    const std::uint32_t offsets[3] = {0, 600, 1200};
    const int texts_before = backend.texts;
    quit_requested = 1;
    synthesize_module_samples(offsets, image.data(), &patches[0][0], 3);
    // The flag is global, so it is cleared again for the tests that follow.
    quit_requested = 0;
    EXPECT_EQ(backend.texts - texts_before, 3);
    // Nothing rendered: each pass codes the buffer left by the pass before.
    auto word = [&](int slot, int j) { return std::int16_t(image[600 * slot + 2 * j] | image[600 * slot + 2 * j + 1] << 8); };
    // The first pass turns 7, 7, 7, 7 into 7, 0, 0, 0; coding that gives 7, -7, 0, 0, and coding
    // it once more gives 7, -14, 7, 0.
    const std::int16_t expected[3][4] = {{7, 0, 0, 0}, {7, -7, 0, 0}, {7, -14, 7, 0}};
    for (int slot = 0; slot < 3; ++slot)
        for (int j = 0; j < 4; ++j)
            EXPECT_EQ(word(slot, j), expected[slot][j]) << "slot " << slot << " value " << j;
}
