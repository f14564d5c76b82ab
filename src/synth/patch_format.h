// The stored 694-byte patch record: its field offsets, which the renderer reads,
// and the readable descriptions that data/patches.cpp and the tests write patches
// in, serialized at compile time into the records. Kept apart from synth.h because
// the patch data is written against it and needs nothing else of the synthesizer.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <initializer_list>

namespace mirelo {

constexpr int patch_size = 694;

// ---------------------------------------------------------------- record layout (little-endian)

constexpr int patch_oscillators = 12;          // 8 x 60 bytes, oscillator 1 first
constexpr int patch_envelopes = 492;           // 8 x 10 bytes, envelope 1 first
constexpr int patch_filter_enabled = 576;      // 1 = the low-pass filter runs; any other value skips it
constexpr int patch_output = 582;              // 112 bytes
constexpr int oscillator_size = 60, envelope_size = 10, routing_size = 17;

// Offsets inside one oscillator record.
constexpr int osc_enabled = 0, osc_is_modulator = 1, osc_inverted = 2, osc_waveform = 3,
              osc_frequency = 4, osc_pitch_routing = 6, osc_amplitude = 23,
              osc_amplitude_routing = 24, osc_pulse_width = 41, osc_pulse_width_routing = 42;

// Offsets inside one envelope record.
constexpr int env_enabled = 0, env_delay = 1, env_attack = 2, env_hold = 3, env_decay = 4,
              env_sustain_time = 5, env_sustain_level = 6, env_release = 7,
              env_attack_height = 8, env_rest_level = 9;

// Offsets inside the output record.
constexpr int out_length = 0, out_sample_rate = 4, out_drive = 8, out_drive_routing = 10,
              out_fold = 28, out_fold_routing = 30, out_volume = 48, out_volume_routing = 50,
              out_cutoff = 68, out_cutoff_routing = 70, out_resonance = 88,
              out_resonance_routing = 92;

static_assert(patch_oscillators + 8 * oscillator_size == patch_envelopes);
static_assert(patch_envelopes + 8 * envelope_size + 10 == patch_output);
static_assert(patch_output + 112 == patch_size);

// ---------------------------------------------------------------- readable descriptions

enum Waveform : std::uint8_t { wave_sine = 0, wave_saw = 1, wave_triangle = 2, wave_pulse = 3, wave_noise = 4 };

// Modulation source numbers as the routing selectors count them.
enum Source : std::uint8_t {
    env1 = 1, env2, env3, env4, env5, env6, env7, env8,
    osc1 = 9, osc2, osc3, osc4, osc5, osc6, osc7, osc8,
};

// Byte 0 is never read; some stored routings carry a 1 there.
struct Routing {
    std::uint8_t selectors[routing_size] = {};
};

constexpr Routing route(std::initializer_list<int> sources)
{
    Routing r;
    for (int s : sources)
        r.selectors[s] = 1;
    return r;
}

constexpr Routing route_byte0_only() { Routing r; r.selectors[0] = 1; return r; }

struct OscillatorDesc {
    std::uint8_t enabled = 0;          // 1 = exists; a record with 0 is stored as zeros
    std::uint8_t is_modulator = 0;     // 1 = a modulation source only, not heard
    std::uint8_t inverted = 0;
    std::uint8_t waveform = wave_sine;
    std::int16_t frequency = 0;        // Hz; for noise the rate of new values
    Routing pitch_routing;
    std::uint8_t amplitude = 0;        // peak = amplitude * 256; also the noise seed
    Routing amplitude_routing;
    std::uint8_t pulse_width = 50;     // percent of each period at the negative level
    Routing pulse_width_routing;
};

// Times in percent of the length; levels in percent from the top (100 = value 0).
// The defaults make an envelope that rests at 0 and peaks at the full value.
struct EnvelopeDesc {
    std::uint8_t enabled = 0;          // 1 = generated; a record with 0 is stored as zeros
    std::uint8_t delay = 0, attack = 0, hold = 0, decay = 0, sustain_time = 0;
    std::uint8_t sustain_level = 50;
    std::uint8_t release = 0;
    std::uint8_t attack_height = 100, rest_level = 100;
};

struct OutputDesc {
    std::int32_t length = 0;
    std::int32_t sample_rate = 44100;
    std::int16_t drive = 0;
    Routing drive_routing;
    std::int16_t fold = 0;
    Routing fold_routing;
    std::int16_t volume = 127;
    Routing volume_routing;
    std::int16_t cutoff = 0;
    Routing cutoff_routing;
    float resonance = 1.0f;
    Routing resonance_routing;
};

// Slots left out of oscillators[] or envelopes[] are disabled and stored as zeros.
struct PatchDesc {
    OscillatorDesc oscillators[8];
    EnvelopeDesc envelopes[8];
    std::uint8_t filter_enabled = 0;
    OutputDesc output;
};

// ---------------------------------------------------------------- serialization

using PatchRecord = std::array<std::uint8_t, patch_size>;

namespace patch_detail {

constexpr void put_u8(PatchRecord& r, int at, std::uint8_t v) { r[at] = v; }

constexpr void put_s16(PatchRecord& r, int at, std::int16_t v)
{
    const auto u = static_cast<std::uint16_t>(v);
    r[at] = static_cast<std::uint8_t>(u);
    r[at + 1] = static_cast<std::uint8_t>(u >> 8);
}

constexpr void put_u32(PatchRecord& r, int at, std::uint32_t u)
{
    for (int b = 0; b < 4; ++b)
        r[at + b] = static_cast<std::uint8_t>(u >> (8 * b));
}

constexpr void put_routing(PatchRecord& r, int at, const Routing& routing)
{
    for (int b = 0; b < routing_size; ++b)
        r[at + b] = routing.selectors[b];
}

} // namespace patch_detail

constexpr PatchRecord serialize_patch(const PatchDesc& d)
{
    using namespace patch_detail;
    PatchRecord r{};
    for (int k = 0; k < 8; ++k) {
        const OscillatorDesc& o = d.oscillators[k];
        if (o.enabled == 0)
            continue;
        const int at = patch_oscillators + k * oscillator_size;
        put_u8(r, at + osc_enabled, o.enabled);
        put_u8(r, at + osc_is_modulator, o.is_modulator);
        put_u8(r, at + osc_inverted, o.inverted);
        put_u8(r, at + osc_waveform, o.waveform);
        put_s16(r, at + osc_frequency, o.frequency);
        put_routing(r, at + osc_pitch_routing, o.pitch_routing);
        put_u8(r, at + osc_amplitude, o.amplitude);
        put_routing(r, at + osc_amplitude_routing, o.amplitude_routing);
        put_u8(r, at + osc_pulse_width, o.pulse_width);
        put_routing(r, at + osc_pulse_width_routing, o.pulse_width_routing);
    }
    for (int e = 0; e < 8; ++e) {
        const EnvelopeDesc& v = d.envelopes[e];
        if (v.enabled == 0)
            continue;
        const int at = patch_envelopes + e * envelope_size;
        const std::uint8_t fields[envelope_size] = {v.enabled, v.delay, v.attack, v.hold, v.decay,
                                                    v.sustain_time, v.sustain_level, v.release,
                                                    v.attack_height, v.rest_level};
        for (int b = 0; b < envelope_size; ++b)
            r[at + b] = fields[b];
    }
    put_u8(r, patch_filter_enabled, d.filter_enabled);
    const OutputDesc& o = d.output;
    const int at = patch_output;
    put_u32(r, at + out_length, static_cast<std::uint32_t>(o.length));
    put_u32(r, at + out_sample_rate, static_cast<std::uint32_t>(o.sample_rate));
    put_s16(r, at + out_drive, o.drive);
    put_routing(r, at + out_drive_routing, o.drive_routing);
    put_s16(r, at + out_fold, o.fold);
    put_routing(r, at + out_fold_routing, o.fold_routing);
    put_s16(r, at + out_volume, o.volume);
    put_routing(r, at + out_volume_routing, o.volume_routing);
    put_s16(r, at + out_cutoff, o.cutoff);
    put_routing(r, at + out_cutoff_routing, o.cutoff_routing);
    put_u32(r, at + out_resonance, std::bit_cast<std::uint32_t>(o.resonance));
    put_routing(r, at + out_resonance_routing, o.resonance_routing);
    return r;
}

// The record bytes of a whole patch set, as one C array so that the set can be
// handed on as const std::uint8_t (&)[count][patch_size].
template <std::size_t count>
struct PatchSetRecords {
    std::uint8_t bytes[count][patch_size];
};

template <std::size_t count>
constexpr PatchSetRecords<count> serialize_patch_set(const PatchDesc (&descs)[count])
{
    PatchSetRecords<count> set{};
    for (std::size_t p = 0; p < count; ++p) {
        const PatchRecord r = serialize_patch(descs[p]);
        for (int b = 0; b < patch_size; ++b)
            set.bytes[p][b] = r[b];
    }
    return set;
}

} // namespace mirelo
