// The voice renderer: envelopes, modulators, heard oscillators, the output section.
// Every value the sound is defined by is kept as a float exactly where it is stored
// between steps; everything computed in between is double. float * float would be
// rounded to float in C++, so each such expression promotes one side first.
#include "synth/synth.h"

#include <bit>
#include <cmath>
#include <numbers>

#include "common/common.h"

namespace mirelo {

namespace {

// The phase accumulators are floats, so they are compared with and reduced by this
// single-precision value; the filter alone uses the double below.
constexpr float two_pi_single = 6.2831855f;
constexpr double two_pi = 2 * std::numbers::pi;
using std::numbers::pi;

int read_u8(const std::uint8_t* p, int at) { return p[at]; }
// The cast folds the 16-bit pattern into the signed range: bytes FF FF give 65535, then -1.
int read_s16(const std::uint8_t* p, int at) { return static_cast<std::int16_t>(p[at] | p[at + 1] << 8); }
std::int32_t read_s32(const std::uint8_t* p, int at)
{
    return static_cast<std::int32_t>(std::uint32_t(p[at]) | std::uint32_t(p[at + 1]) << 8 |
                                     std::uint32_t(p[at + 2]) << 16 | std::uint32_t(p[at + 3]) << 24);
}
float read_f32(const std::uint8_t* p, int at) { return std::bit_cast<float>(static_cast<std::uint32_t>(read_s32(p, at))); }

// Clips instead of wrapping: 40000 becomes 32767, where a bare cast would give -25536.
std::int16_t saturate16(std::int32_t v) { return static_cast<std::int16_t>(v > 32767 ? 32767 : v < -32768 ? -32768 : v); }

// The patch being rendered; set by render_patch, read by every step below.
const std::uint8_t* patch = nullptr;
// Also the stride of ModulationBuffer: slot s starts at s * length, for envelopes and modulators
// alike.
int length = 0;
int sample_rate = 44100;

// Adds the value that each routed source has at sample i; starts already holds slot offsets in
// samples. An empty list gives 0.
float source_sum(const RoutingList& list, int i)
{
    std::int32_t sum = 0;
    for (int s = 0; s < list.count; ++s)
        sum += ModulationBuffer[list.starts[s] + i];
    // The largest sum, 1048560, is below 2^24, up to which a float holds every integer.
    return static_cast<float>(sum);   // exact: at most 16 * 65535
}

// The list must not be empty, as 0 / 0 has no integer value to convert to; the callers test count
// first.
double source_average(const RoutingList& list, int i) { return double(source_sum(list, i)) / list.count; }

float pow2(float x) { return static_cast<float>(std::exp2(double(x))); }

// The instantaneous frequency of an oscillator whose pitch routing is list: the raw
// sum, so every source after the first adds up to four more octaves.
float bent_frequency(int frequency, const RoutingList& pitch, int i)
{
    // A source value of 32768 gives 0 octaves and leaves the pitch alone, 0 gives -2 and 65535
    // almost +2. At 440 Hz that spans 110 to nearly 1760 Hz.
    const float octaves = static_cast<float>(double(source_sum(pitch, i)) / 16384 - 2);
    return static_cast<float>(frequency * double(pow2(octaves)));
}

// ---------------------------------------------------------------- envelopes

void compute_envelope_points(const std::uint8_t* env, EnvelopePoint* points)
{
    // Turns percentages into eight points on a time grid of 0 to 512. Heights run downwards: 0 is
    // the full value and 127 is silence.
    const int delay = env[env_delay], attack = env[env_attack], hold = env[env_hold];
    const int decay = env[env_decay], sustain_time = env[env_sustain_time];
    const int sustain_level = env[env_sustain_level], release = env[env_release];
    const int attack_height = env[env_attack_height], rest_level = env[env_rest_level];

    const int h0 = truncate_to_int(rest_level * 1.27);
    int t = 0, h = h0;
    points[0] = {0, std::int16_t(h0)};
    t = truncate_to_int(delay * 5.12);
    points[1] = {std::int16_t(t), std::int16_t(h0)};
    // The time is truncated after each stage, so lost fractions add up: five stages of 10 percent
    // end at 255, not 256.
    t = truncate_to_int(t + attack * 5.12);
    h = truncate_to_int(h0 - attack_height * 1.27);
    // A rest level above the bottom can push the peak past the top: rest 50 and attack height 100
    // give 63 - 127 = -64, held at 0.
    if (h < 0)
        h = 0;
    points[2] = {std::int16_t(t), std::int16_t(h)};
    t = truncate_to_int(t + hold * 5.12);
    points[3] = {std::int16_t(t), std::int16_t(h)};
    t = truncate_to_int(t + decay * 5.12);
    // Without a decay the height stays at the peak and sustain_level has no effect.
    if (decay != 0) {
        const int peak = truncate_to_int(h0 - attack_height * 0.635);
        // With rest level and attack height both 100, peak is 63 and the height becomes 127 - 1.27
        // * sustain_level: 50 gives 63 and 100 gives 0, the full value. A larger sustain_level is
        // therefore louder, while a larger rest_level is quieter.
        h = truncate_to_int(peak + 127 - sustain_level * 1.27 - attack_height * 0.63);
        h = h < 0 ? 0 : h > 127 ? 127 : h;
    }
    points[4] = {std::int16_t(t), std::int16_t(h)};
    t = truncate_to_int(t + sustain_time * 5.12);
    points[5] = {std::int16_t(t), std::int16_t(h)};
    t = truncate_to_int(t + release * 5.12);
    // With no release the height is held up to this point, and any time left before 512 becomes a
    // ramp back to the rest height.
    points[6] = {std::int16_t(t), std::int16_t(release != 0 ? h0 : h)};
    // The end is fixed at 512 whatever the stages add up to; if they overrun it, this last segment
    // has a negative length and is skipped.
    points[7] = {512, std::int16_t(h0)};
}

// Linear segments in 17.15 fixed point of A(h) = 258 h + 2, read back as 65536 - A:
// 65532 at height 0 (full), 0 at height 127.
void render_envelope(int e)
{
    EnvelopePoint* points = EnvelopePoints[e];
    compute_envelope_points(patch + patch_envelopes + e * envelope_size, points);
    // Whole samples per grid step: a length of 51200 gives 100. The grid reaches the end of the
    // slot only when length is a multiple of 512.
    const int scale = length / 512;
    std::uint16_t* slot = ModulationBuffer + e * length;
    for (int k = 1; k < 8; ++k) {
        const int x0 = points[k - 1].time * scale, x1 = points[k].time * scale;
        const int n = x1 - x0;
        // A stage of zero time draws nothing, so the value jumps at the next segment; the test
        // also keeps the division by n below valid.
        if (n <= 0)
            continue;
        const std::int32_t a0 = 258 * points[k - 1].height + 2, a1 = 258 * points[k].height + 2;
        // The start values lie between 2 and 32768, so the product is at most 32766 * 65536 =
        // 2147352576, which still fits in 32 signed bits.
        const std::int32_t step = (a1 - a0) * 65536 / n;
        std::uint32_t u = static_cast<std::uint32_t>(a0) * 65536u;
        // Stages adding up to more than 100 percent run past 512; the bound on length keeps them
        // out of the next source's slot.
        for (int i = x0; i < x1 && i < length; ++i) {
            // The shift by 15 after scaling by 2^16 doubles A: height 63 gives 16256, then 32512,
            // and stores 33024, about half of full.
            slot[i] = static_cast<std::uint16_t>(65536 - (u >> 15));
            u += static_cast<std::uint32_t>(step);   // wraps modulo 2^32 like the original's register
        }
    }
}

// ---------------------------------------------------------------- oscillators

struct OscillatorSetup {
    int frequency;
    // The peak as a sample value. Amplitudes up to 127 (32512) stay within the 16 bits of the
    // output.
    int amp;
    // The frequency, its reciprocal, and the half and full period in samples: 441 Hz at 44100
    // gives H = 50 and P = 100.
    float F, inv, H, P;
    // Half and quarter of the sample rate in whole numbers; divided by a bent frequency they give
    // half and quarter periods.
    int half, quarter;
    RoutingList pitch;
};

void render_sine(const OscillatorSetup& o, std::int16_t* out)
{
    // At a fixed pitch the angle comes straight from i, so no rounding builds up; only a bent
    // pitch needs a running phase.
    if (o.pitch.count == 0) {
        for (int i = 0; i < length; ++i)
            out[i] = static_cast<std::int16_t>(truncate_to_int(o.amp * std::sin(i * pi / o.H)));
        return;
    }
    const float omega = static_cast<float>(two_pi_single / double(sample_rate));
    float phase = 0.0f;
    for (int i = 0; i < length; ++i) {
        const float f = bent_frequency(o.frequency, o.pitch, i);
        // One subtraction is enough as long as the frequency stays below the sample rate, since
        // the phase then grows by less than a full turn per sample.
        if (phase >= two_pi_single)
            phase = static_cast<float>(double(phase) - two_pi_single);
        out[i] = static_cast<std::int16_t>(truncate_to_int(o.amp * std::sin(double(phase))));
        phase = static_cast<float>(double(omega) * f + phase);
    }
}

void render_saw(const OscillatorSetup& o, std::int16_t* out)
{
    const double amp = o.amp;
    float t = 0.0f;
    if (o.pitch.count == 0) {
        for (int i = 0; i < length; ++i) {
            // The ramp restarts at 0 and drops the fraction, so a period is rounded up to whole
            // samples: P = 100.2 repeats every 101. With H = 50, t = 0 gives -amp and t = 50 gives
            // 0.
            if (t >= o.P)
                t = 0.0f;
            out[i] = static_cast<std::int16_t>(truncate_to_int(double(t) / o.H * amp - amp));
            t = static_cast<float>(double(t) + 1);
        }
        return;
    }
    float hc = o.H;
    for (int i = 0; i < length; ++i) {
        if (2.0 * hc <= t)   // the previous sample's half period
            t = 0.0f;
        const float f = bent_frequency(o.frequency, o.pitch, i);
        hc = static_cast<float>(float(o.half) / double(f));
        out[i] = static_cast<std::int16_t>(truncate_to_int(double(t) / hc * amp - amp));
        t = static_cast<float>(double(t) + 1);
    }
}

void render_triangle(const OscillatorSetup& o, std::int16_t* out)
{
    const double amp = o.amp;
    // Starts beyond the top, so at a fixed pitch the first sample is clamped to H and the wave
    // begins at +amp, falling.
    float t = static_cast<float>(double(o.H) * 2);
    int s = -1;
    if (o.pitch.count == 0) {
        const float q = static_cast<float>(sample_rate * double(o.inv) * 0.25);
        for (int i = 0; i < length; ++i) {
            if (t > o.H) {
                t = o.H;
                s = -1;
            }
            // Each turning point is output twice, because t steps past the limit and is set back
            // to it. With H = 50 a cycle is 51 samples down and 51 up, 102 in all.
            if (t < 0.0f) {
                t = 0.0f;
                s = 1;
            }
            out[i] = static_cast<std::int16_t>(truncate_to_int(double(t) / q * amp - amp));
            t = static_cast<float>(double(t) + s);
        }
        return;
    }
    for (int i = 0; i < length; ++i) {
        const float f = bent_frequency(o.frequency, o.pitch, i);
        const float q = static_cast<float>(o.quarter / double(f));
        const float h2 = static_cast<float>(double(q) * 2);
        // The top moves with the pitch; when a rising frequency brings it below t, the wave is
        // pulled down to the new top and turns there.
        if (t > h2) {
            t = h2;
            s = -1;
        }
        if (t < 0.0f) {
            t = 0.0f;
            s = 1;
        }
        out[i] = static_cast<std::int16_t>(truncate_to_int(double(t) / q * amp - amp));
        t = static_cast<float>(double(t) + s);
    }
}

void render_pulse(const OscillatorSetup& o, const std::uint8_t* osc, std::int16_t* out)
{
    constexpr double percent = 0.01f;        // the stored single constants
    constexpr double two_percent = 0.02f;
    const int width = osc[osc_pulse_width];
    const float pp = static_cast<float>(sample_rate / double(o.F));
    // A period of 100 samples at width 25 gives 25 for the negative level and 75 for the positive
    // one.
    float t_low = static_cast<float>(width * double(pp) * percent);
    float t_high = static_cast<float>((100 - width) * double(pp) * percent);
    float target = t_low;
    float c = 0.0f;
    // Starting at 2 makes the first sample read the routed pitch or width.
    std::uint8_t m = 2;                      // toggles since the width was last read
    int level = -o.amp;
    RoutingList widths;
    collect_routing(patch, osc + osc_pulse_width_routing, &widths);
    const bool bent = o.pitch.count != 0;
    for (int i = 0; i < length; ++i) {
        // Two toggles make a full cycle, so pitch and width are sampled once per cycle and hold in
        // between. With neither routed, m merely counts on and changes nothing.
        if (m == 2) {
            // A routed pitch takes precedence: the width then stays at its fixed value and the
            // width routing is not read.
            if (bent) {
                const float pb = static_cast<float>(o.half / double(bent_frequency(o.frequency, o.pitch, i)));
                t_low = static_cast<float>(width * double(pb) * two_percent);
                t_high = static_cast<float>((100 - width) * double(pb) * two_percent);
                target = t_low;
                m = 0;
            } else if (widths.count != 0) {
                // The factor is 100 / 65535, turning the full source range into 0 to 100 percent.
                const float w = static_cast<float>(source_average(widths, i) * 0.0015259021896696422);
                t_low = static_cast<float>(double(pp) * w * percent);
                t_high = static_cast<float>(percent * pp * (100 - double(w)));
                target = t_low;
                m = 0;
            }
        }
        // The count runs from 0 up to and including the target, so a target of 25 holds its level
        // for 26 samples.
        if (c > target) {
            target = target == t_low ? t_high : t_low;
            level = level < 0 ? o.amp : -o.amp;
            c = 0.0f;
            ++m;
        }
        out[i] = static_cast<std::int16_t>(level);
        c = static_cast<float>(double(c) + 1);
    }
}

void render_noise(const OscillatorSetup& o, int amplitude, std::int16_t* out)
{
    // Restarts the shared generator from the amplitude, so the noise does not depend on what was
    // drawn before it.
    random_seed(static_cast<std::uint32_t>(o.amp));
    // An amplitude of 2 gives 5 steps, and remainders 0 to 4 become -512 to 512 in steps of 256.
    // The added 1 also keeps the divisor from being 0.
    const int steps = 2 * amplitude + 1;
    int v = 0;
    if (o.pitch.count == 0) {
        const float pn = static_cast<float>(double(float(sample_rate)) * o.inv);
        // One more than the interval, so the first sample draws a value.
        float c = static_cast<float>(1 + double(pn));
        for (int i = 0; i < length; ++i) {
            if (c > pn) {
                // Subtracting the interval keeps the fraction: at 2.5 samples per value, the draws
                // fall 2 and 3 samples apart in turn.
                c = static_cast<float>(double(c) - pn);
                v = (random_next() % steps - amplitude) * 256;
            }
            out[i] = static_cast<std::int16_t>(v);
            c = static_cast<float>(double(c) + 1);
        }
        return;
    }
    const float omega = static_cast<float>(two_pi_single / double(float(sample_rate)));
    float phase = two_pi_single;
    for (int i = 0; i < length; ++i) {
        const float f = bent_frequency(o.frequency, o.pitch, i);
        if (phase >= two_pi_single) {
            phase = static_cast<float>(double(phase) - two_pi_single);
            v = (random_next() % steps - amplitude) * 256;
        }
        out[i] = static_cast<std::int16_t>(v);
        phase = static_cast<float>(double(omega) * f + phase);
    }
}

// Leaves one finished oscillator in OscillatorBuffer, which the next call overwrites; render_patch
// must use it before then.
void render_oscillator(int k)
{
    const std::uint8_t* osc = patch + patch_oscillators + k * oscillator_size;
    OscillatorSetup o;
    o.frequency = read_s16(osc, osc_frequency);
    const int amplitude = read_u8(osc, osc_amplitude);
    o.amp = amplitude * 256;
    o.half = sample_rate / 2;
    o.quarter = sample_rate / 4;
    o.F = static_cast<float>(o.frequency);
    o.inv = static_cast<float>(1 / double(o.F));
    o.H = static_cast<float>(double(float(o.half)) * o.inv);
    o.P = static_cast<float>(sample_rate * double(o.inv));
    collect_routing(patch, osc + osc_pitch_routing, &o.pitch);

    std::int16_t* out = OscillatorBuffer;
    switch (read_u8(osc, osc_waveform)) {
    case wave_sine: render_sine(o, out); break;
    case wave_saw: render_saw(o, out); break;
    case wave_triangle: render_triangle(o, out); break;
    case wave_pulse: render_pulse(o, osc, out); break;
    case wave_noise: render_noise(o, amplitude, out); break;
    default: break;   // no new signal: the buffer keeps the previous oscillator's
    }

    // The complement is -1 - x, which maps -32768 to 32767 where a negation would not fit.
    if (read_u8(osc, osc_inverted) == 1)
        for (int i = 0; i < length; ++i)
            out[i] = static_cast<std::int16_t>(~out[i]);
    RoutingList gain;
    collect_routing(patch, osc + osc_amplitude_routing, &gain);
    // A source average of 32768 halves the signal; without an enabled source it passes unchanged.
    if (gain.count != 0)
        for (int i = 0; i < length; ++i)
            out[i] = static_cast<std::int16_t>(truncate_to_int(out[i] * source_average(gain, i) * (1.0 / 65536)));
}

// ---------------------------------------------------------------- output section

void apply_filter(const std::uint8_t* output)
{
    RoutingList lr, lc;
    collect_routing(patch, output + out_resonance_routing, &lr);
    collect_routing(patch, output + out_cutoff_routing, &lc);
    const float fixed_q = read_f32(output, out_resonance);
    const int fixed_cutoff = read_s16(output, out_cutoff);
    const double s2 = std::sqrt(2.0);

    // The coefficients for one resonance and cutoff; recomputed per sample only
    // when one of them is routed.
    float k1 = 0, damping = 1;
    auto coefficients = [&](float q, double w) {
        // k1 sets how hard the output is pulled towards the input, damping how much of its motion
        // survives. For a 7350 Hz cutoff at 44100, c is 0.5 and k1 is 1; damping is 0 for q = 1
        // and 0.5 for q = 2, so a larger q rings longer.
        const float c = static_cast<float>(std::cos(w / sample_rate));
        k1 = static_cast<float>(2 - 2.0 * c);
        const float k2 = static_cast<float>(double(c) - 1);
        const float g = static_cast<float>(double(q) * k2);
        // A cutoff of 0 makes g zero and would divide by it; k1 is then 0 as well, so the output
        // stays silent.
        damping = g == 0.0f ? 1.0f
                            : static_cast<float>((std::sqrt(-(double(k2) * k2 * k2)) * s2 + g) / g);
    };
    const bool varying = lr.count != 0 || lc.count != 0;
    if (!varying)
        coefficients(fixed_q, fixed_cutoff * two_pi);

    // The coefficients depend on q and w alone, and routed envelopes hold still for
    // long stretches: a sample whose q and w are the last ones keeps their coefficients.
    float last_q = 0.0f;
    double last_w = 0.0;
    bool computed = false;
    float y = 0.0f, v = 0.0f;
    for (int i = 0; i < length; ++i) {
        if (varying) {
            // Routed resonance runs from 1 to just under 129, and routed cutoff below from 0.125
            // to 8192 Hz; each replaces its fixed value.
            const float q = lr.count != 0 ? static_cast<float>(source_average(lr, i) * (1.0 / 512) + 1) : fixed_q;
            const double w = lc.count != 0 ? (source_average(lc, i) + 1) * two_pi * 0.125 : fixed_cutoff * two_pi;
            // Comparing bits reuses the coefficients only for identical inputs, so the result
            // matches a fresh computation. The flag forces the first one, as last_q and last_w
            // start out as mere placeholders.
            if (!computed || std::bit_cast<std::uint32_t>(q) != std::bit_cast<std::uint32_t>(last_q) ||
                std::bit_cast<std::uint64_t>(w) != std::bit_cast<std::uint64_t>(last_w)) {
                coefficients(q, w);
                last_q = q;
                last_w = w;
                computed = true;
            }
        }
        const int x = MixBuffer[i];
        // y follows the input with momentum v. It moves by the undamped v, and damping applies
        // only to what carries into the next sample, so these three steps must keep their order.
        v = static_cast<float>((x - double(y)) * k1 + v);
        y = static_cast<float>(double(y) + v);
        v = static_cast<float>(double(v) * damping);
        // The clipped value stays in y, so the next sample continues from the limit, not from the
        // overshoot.
        if (y > 32767.0f)
            y = 32767.0f;
        else if (y < -32768.0f)
            y = -32768.0f;
        MixBuffer[i] = static_cast<std::int16_t>(truncate_to_int(y));
    }
}

// Drive (saturating) and fold (reflecting) share their gain rule: y = x + x * gain / 16
// with the fixed gain, x + x * average / 2048 when routed; a fixed gain of 0 skips the stage.
void apply_gain_stage(const std::uint8_t* output, int fixed_at, int routing_at, bool fold)
{
    RoutingList list;
    collect_routing(patch, output + routing_at, &list);
    const int fixed = read_s16(output, fixed_at);
    // Routing overrides the fixed gain, so a fixed 0 skips the stage only when no enabled source
    // is routed.
    if (list.count == 0 && fixed == 0)
        return;
    for (int i = 0; i < length; ++i) {
        const int x = MixBuffer[i];
        // A fixed gain of 16 doubles the signal; a routed average near 65535 multiplies it by
        // almost 33.
        std::int32_t y = list.count != 0 ? truncate_to_int(x + x * source_average(list, i) * (1.0 / 2048))
                                         : x + x * fixed / 16;
        if (fold) {
            // One reflection may not be enough: 40000 becomes 25534 at once, but 100000 goes to
            // -34466 and then to -31068.
            while (y > 32767 || y < -32767)
                y = y > 32767 ? 65534 - y : -65534 - y;   // reflect at +-32767
            MixBuffer[i] = static_cast<std::int16_t>(y);
        } else {
            MixBuffer[i] = saturate16(y);
        }
    }
}

void apply_volume(const std::uint8_t* output)
{
    RoutingList list;
    collect_routing(patch, output + out_volume_routing, &list);
    const int fixed = read_s16(output, out_volume);
    for (int i = 0; i < length; ++i) {
        const int x = MixBuffer[i];
        // Stored in 16 bits without saturation: volumes up to 128 cannot overflow.
        const std::int32_t y = list.count != 0 ? truncate_to_int(x * source_average(list, i) * (1.0 / 65536))
                                               : x * fixed / 128;
        MixBuffer[i] = static_cast<std::int16_t>(y);
    }
}

void apply_output_stage()
{
    const std::uint8_t* output = patch + patch_output;
    // Each stage rewrites MixBuffer in place, so the order shapes the sound: drive and fold act on
    // the filtered signal, and volume scales it after clipping.
    if (read_u8(patch, patch_filter_enabled) == 1)
        apply_filter(output);
    apply_gain_stage(output, out_drive, out_drive_routing, false);
    apply_gain_stage(output, out_fold, out_fold_routing, true);
    apply_volume(output);
}

} // namespace

// Reads the record it is given, not the current patch, so it works before render_patch has run.
std::int32_t patch_length(const std::uint8_t* record) { return read_s32(record + patch_output, out_length); }

// Sources 1 to 8 are envelopes and 9 to 16 oscillators, so source 10 is oscillator 2 and starts at
// 9 * len. Disabled sources are left out, so they neither dilute an average nor count as routing.
void collect_routing(const std::uint8_t* record, const std::uint8_t* routing, RoutingList* list)
{
    const int len = patch_length(record);
    list->count = 0;
    for (int source = 1; source <= modulation_slots; ++source) {
        if (routing[source] == 0)
            continue;
        const int slot = source - 1;
        const bool enabled = slot < 8 ? record[patch_envelopes + slot * envelope_size + env_enabled] == 1
                                      : record[patch_oscillators + (slot - 8) * oscillator_size + osc_enabled] == 1;
        if (enabled)
            list->starts[list->count++] = slot * len;
    }
}

void render_patch(const std::uint8_t* record)
{
    // These three must be set first, as every step below reads them.
    patch = record;
    length = patch_length(record);
    sample_rate = read_s32(record + patch_output, out_sample_rate);

    // Envelopes come first, because the modulators may already be routed from them.
    for (int e = 0; e < 8; ++e)
        if (record[patch_envelopes + e * envelope_size + env_enabled] == 1)
            render_envelope(e);

    // Pass one: modulators, in order, so each sees only the envelopes and the
    // modulators before it; a later one's slot still holds an earlier patch's values.
    for (int k = 0; k < 8; ++k) {
        const std::uint8_t* osc = record + patch_oscillators + k * oscillator_size;
        if (osc[osc_enabled] != 1 || osc[osc_is_modulator] != 1)
            continue;
        render_oscillator(k);
        std::uint16_t* slot = ModulationBuffer + (8 + k) * length;
        // Shifts signed samples to the unsigned range that envelopes use, so a modulator at 0
        // reads as 32768.
        for (int i = 0; i < length; ++i)
            slot[i] = static_cast<std::uint16_t>(OscillatorBuffer[i] + 32768);
    }

    // The oscillators are added on top, and the buffer still holds the previous patch's samples.
    for (int i = 0; i < length; ++i)
        MixBuffer[i] = 0;
    for (int k = 0; k < 8; ++k) {
        const std::uint8_t* osc = record + patch_oscillators + k * oscillator_size;
        if (osc[osc_enabled] != 1 || osc[osc_is_modulator] != 0)
            continue;
        render_oscillator(k);
        // Clipping after each addition makes the order count: 30000 + 10000 - 20000 ends at 12767,
        // not 20000.
        for (int i = 0; i < length; ++i)
            MixBuffer[i] = saturate16(MixBuffer[i] + OscillatorBuffer[i]);
    }

    apply_output_stage();
}

} // namespace mirelo
