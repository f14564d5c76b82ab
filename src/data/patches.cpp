// The two synthesizer patch sets, written as patch descriptions and serialized at
// compile time into the stored records. Patch i of a set renders into sample slot i
// of its module. Sources are routed by number: env1..env8, osc1..osc8 (patch_format.h).
//
// Levels: a sustained envelope level of s percent is 65532 - 516 * trunc(127 - 1.27 s).
// A pitch routing bends by 2^(sum / 16384 - 2), so one source at 32768 leaves the pitch
// alone; the `neutral` modulator below supplies that, and an envelope added to it bends
// upwards by envelope / 16384 octaves.
#include "data/patches.h"

namespace mirelo {

namespace {

// A modulator that holds 32768 (silence plus the source offset): the unbent pitch
// point, and the centre of a routed average.
constexpr OscillatorDesc neutral{.enabled = 1, .is_modulator = 1, .waveform = wave_pulse, .frequency = 1, .amplitude = 0};
// An envelope that is full for the whole sample, and one that stays at 0.
constexpr EnvelopeDesc full_level{.enabled = 1, .hold = 100};
constexpr EnvelopeDesc zero_level{.enabled = 1, .attack_height = 0};

// Closed hi-hat: white noise (the pitch envelope drives new values every sample),
// clipped by a decaying drive and filtered at 10 kHz. Module 2 reuses it.
constexpr PatchDesc closed_hat = {
    .oscillators = {{.enabled = 1, .waveform = wave_noise, .frequency = 22050, .pitch_routing = route({env2}),
                     .amplitude = 127}},
    .envelopes = {{.enabled = 1, .decay = 25, .sustain_level = 50},
                  {.enabled = 1, .hold = 100}},
    .filter_enabled = 1,
    .output = {.length = 2048, .drive_routing = route({env1}), .volume_routing = route({env1}), .cutoff = 10143,
               .resonance = 2.59f, .resonance_routing = route_byte0_only()},
};

// Open hi-hat: the closed hat's noise with a longer ring, a touch more resonance
// and a volume envelope that peaks below full scale. Module 2 reuses it.
constexpr PatchDesc open_hat = {
    .oscillators = {{.enabled = 1, .waveform = wave_noise, .frequency = 22050, .pitch_routing = route({env2}),
                     .amplitude = 127}},
    .envelopes = {{.enabled = 1, .decay = 30, .sustain_level = 40, .release = 70},
                  full_level,
                  {.enabled = 1, .decay = 20, .sustain_level = 45, .release = 80, .attack_height = 88}},
    .filter_enabled = 1,
    .output = {.length = 6144, .drive_routing = route({env1}), .volume_routing = route({env3}), .cutoff = 9500,
               .resonance = 3.2f},
};

// ---------------------------------------------------------------- module 1

constexpr PatchDesc module1_patches[module1_sample_count] = {
    // 1 "basssub1.wav": sub bass, a pure sine on G3 (196 Hz, 225 samples a period),
    // soft start, sustained to the end for a loop of whole periods. Rendered above
    // the highest note it plays, so that every note plays the sample at or below
    // its own rate: the Amiga periods stay large and in tune.
    {
        .oscillators = {{.enabled = 1, .waveform = wave_sine, .frequency = 196, .amplitude = 110}},
        .envelopes = {{.enabled = 1, .attack = 3, .hold = 100}},
        .output = {.length = 6144, .volume_routing = route({env1})},
    },
    // 2 "bdsine1_6.wav": bass drum, one sine whose pitch falls steeply from about
    // 4 kHz towards 16 Hz, full until half the length, then fading out.
    {
        .oscillators = {{.enabled = 1, .waveform = wave_sine, .frequency = 65,
                         .pitch_routing = route({env1, env2, env3, env5}), .amplitude = 127,
                         .amplitude_routing = route({env4}), .pulse_width = 50}},
        .envelopes = {{.enabled = 1, .delay = 1, .sustain_level = 50, .release = 100, .attack_height = 50},
                      {.enabled = 1, .delay = 1, .sustain_level = 50, .release = 50, .attack_height = 50},
                      {.enabled = 1, .delay = 1, .sustain_level = 50, .release = 2, .attack_height = 100},
                      {.enabled = 1, .delay = 1, .hold = 50, .sustain_level = 50, .attack_height = 100},
                      {.enabled = 1, .delay = 1, .sustain_level = 50, .release = 6, .attack_height = 50}},
        .output = {.length = 8192, .cutoff = 1, .resonance = 1.01f},
    },
    // 3 "basssub2.wav": sub bass with body, G3 sine plus its octave, rendered high
    // like patch 1.
    {
        .oscillators = {{.enabled = 1, .waveform = wave_sine, .frequency = 196, .amplitude = 84},
                        {.enabled = 1, .waveform = wave_sine, .frequency = 392, .amplitude = 26}},
        .envelopes = {{.enabled = 1, .attack = 3, .hold = 100}},
        .output = {.length = 6144, .volume_routing = route({env1})},
    },
    // 4 "chat1_1.wav": closed hi-hat.
    closed_hat,
    // 5 "ophat1.wav": open hi-hat.
    open_hat,
    // 6 "snare11.wav": snare, a sine body falling an octave from 360 Hz under a
    // burst of white noise, low-passed at 7 kHz.
    {
        .oscillators = {{.enabled = 1, .waveform = wave_sine, .frequency = 180, .pitch_routing = route({env2, osc3}),
                         .amplitude = 59, .amplitude_routing = route({env3})},
                        {.enabled = 1, .waveform = wave_noise, .frequency = 22050, .pitch_routing = route({env1}),
                         .amplitude = 53, .amplitude_routing = route({env4})},
                        neutral},
        .envelopes = {full_level,
                      {.enabled = 1, .decay = 12, .sustain_level = 0, .attack_height = 25},
                      {.enabled = 1, .decay = 15, .sustain_level = 25, .release = 45},
                      {.enabled = 1, .decay = 20, .sustain_level = 30, .release = 75}},
        .filter_enabled = 1,
        .output = {.length = 8192, .volume = 122, .cutoff = 7000, .resonance = 1.2f},
    },
    // 7 "snare11_1.wav": tighter, brighter snare, body from 440 Hz, slightly driven.
    {
        .oscillators = {{.enabled = 1, .waveform = wave_sine, .frequency = 220, .pitch_routing = route({env2, osc3}),
                         .amplitude = 34, .amplitude_routing = route({env3})},
                        {.enabled = 1, .waveform = wave_noise, .frequency = 22050, .pitch_routing = route({env1}),
                         .amplitude = 34, .amplitude_routing = route({env4})},
                        neutral},
        .envelopes = {full_level,
                      {.enabled = 1, .decay = 10, .sustain_level = 0, .attack_height = 25},
                      {.enabled = 1, .decay = 12, .sustain_level = 20, .release = 40},
                      {.enabled = 1, .decay = 15, .sustain_level = 25, .release = 80}},
        .filter_enabled = 1,
        .output = {.length = 6144, .drive = 8, .volume = 108, .cutoff = 8500, .resonance = 1.4f},
    },
    // 8 "atm2_2.wav": atmosphere, two saws on G2 beating at 2 Hz with a sine a fifth above,
    // through a resonant filter that a 1 Hz sine sweeps between 1 and 3 kHz. Every
    // part repeats within 44100 samples, the loop.
    {
        .oscillators = {{.enabled = 1, .waveform = wave_saw, .frequency = 98, .amplitude = 25},
                        {.enabled = 1, .waveform = wave_saw, .frequency = 100, .amplitude = 25},
                        {.enabled = 1, .waveform = wave_sine, .frequency = 147, .amplitude = 18},
                        {.enabled = 1, .is_modulator = 1, .waveform = wave_sine, .frequency = 1, .amplitude = 64}},
        .envelopes = {{.enabled = 1, .attack = 25, .hold = 100},
                      zero_level},
        .filter_enabled = 1,
        .output = {.length = 65536, .volume_routing = route({env1}), .cutoff_routing = route({env2, osc4}),
                   .resonance = 3.0f},
    },
    // 9 "atm1.wav": atmosphere, a G3/D4 sine drone in wind: noise through a resonant
    // filter swept by a 2 Hz sine. Loops over the last 22050 samples.
    {
        .oscillators = {{.enabled = 1, .waveform = wave_sine, .frequency = 196, .amplitude = 23},
                        {.enabled = 1, .waveform = wave_sine, .frequency = 294, .amplitude = 15},
                        {.enabled = 1, .waveform = wave_noise, .frequency = 22050, .amplitude = 26},
                        {.enabled = 1, .is_modulator = 1, .waveform = wave_sine, .frequency = 2, .amplitude = 64}},
        .envelopes = {{.enabled = 1, .attack = 30, .hold = 100},
                      zero_level},
        .filter_enabled = 1,
        .output = {.length = 32768, .volume_routing = route({env1}), .cutoff_routing = route({env2, osc4}),
                   .resonance = 6.0f},
    },
    // 10 "brg1_4.wav": bright pad, saws on G3 a few cents apart over the G2 saw,
    // opening filter during the attack; loops over 50400 samples.
    {
        .oscillators = {{.enabled = 1, .waveform = wave_saw, .frequency = 196, .amplitude = 26},
                        {.enabled = 1, .waveform = wave_saw, .frequency = 197, .amplitude = 26},
                        {.enabled = 1, .waveform = wave_saw, .frequency = 98, .amplitude = 16}},
        .envelopes = {{.enabled = 1, .attack = 20, .hold = 100},
                      {.enabled = 1, .attack = 20, .hold = 100, .attack_height = 70}},
        .filter_enabled = 1,
        .output = {.length = 65536, .volume_routing = route({env1}), .cutoff_routing = route({env2}),
                   .resonance = 1.5f},
    },
    // 11 "brg2_1.wav": bright pad of square waves on D4, one slightly flat, the
    // filter opening with envelope 6 over the first half (patch 12 hears that
    // envelope again through its stale slot).
    {
        .oscillators = {{.enabled = 1, .waveform = wave_pulse, .frequency = 296, .amplitude = 30},
                        {.enabled = 1, .waveform = wave_pulse, .frequency = 294, .amplitude = 30}},
        .envelopes = {{.enabled = 1, .attack = 10, .hold = 100},
                      zero_level,
                      {}, {}, {},
                      {.enabled = 1, .attack = 50, .hold = 100}},
        .filter_enabled = 1,
        .output = {.length = 32768, .volume_routing = route({env1}), .cutoff_routing = route({env2, env6}),
                   .resonance = 1.8f},
    },
    // 12 "acc2.wav": major chord stab (G4 B4 D5) of pulse waves whose width a 5 Hz
    // sine (oscillator 2) modulates. Oscillator 2 is rendered before oscillator 3
    // exists, so its depth follows what slot 11 still holds: patch 11's envelope 6,
    // a ramp that deepens the modulation over the stab.
    {
        .oscillators = {{.enabled = 1, .waveform = wave_pulse, .frequency = 392, .amplitude = 34,
                         .pulse_width_routing = route({osc2})},
                        {.enabled = 1, .is_modulator = 1, .waveform = wave_sine, .frequency = 5, .amplitude = 90,
                         .amplitude_routing = route({osc3})},
                        {.enabled = 1, .waveform = wave_pulse, .frequency = 494, .amplitude = 30,
                         .pulse_width_routing = route({osc2})},
                        {.enabled = 1, .waveform = wave_pulse, .frequency = 587, .amplitude = 30,
                         .pulse_width_routing = route({osc2})}},
        .envelopes = {{.enabled = 1, .attack = 1, .decay = 25, .sustain_level = 55, .release = 74}},
        .filter_enabled = 1,
        .output = {.length = 16384, .volume_routing = route({env1}), .cutoff = 4500, .resonance = 1.3f},
    },
    // 13 "acc3_5.wav": minor chord pluck (G4 A#4 D5) of saws, the filter closing
    // from 8 kHz as the chord decays.
    {
        .oscillators = {{.enabled = 1, .waveform = wave_saw, .frequency = 392, .amplitude = 25},
                        {.enabled = 1, .waveform = wave_saw, .frequency = 466, .amplitude = 22},
                        {.enabled = 1, .waveform = wave_saw, .frequency = 587, .amplitude = 22}},
        .envelopes = {{.enabled = 1, .attack = 1, .decay = 30, .sustain_level = 45, .release = 69},
                      {.enabled = 1, .decay = 40, .sustain_level = 8, .rest_level = 96}},
        .filter_enabled = 1,
        .output = {.length = 16384, .volume_routing = route({env1}), .cutoff_routing = route({env2}),
                   .resonance = 2.2f},
    },
    // 14 "aln262hz3_0.wav": lead on C6 (1050 Hz, 42 samples a period), a saw and a
    // quieter square of two 21-sample halves (the 1100 Hz setting: the pulse
    // counts whole samples): whole periods, so the waveforms' folded harmonics
    // land on harmonics, and every note plays the sample slower than rendered
    // (periods stay large and in tune). The filter sits high: played two octaves
    // down it closes with the pitch. Its chorus comes from the patterns' echo.
    {
        .oscillators = {{.enabled = 1, .waveform = wave_saw, .frequency = 1050, .amplitude = 54},
                        {.enabled = 1, .waveform = wave_pulse, .frequency = 1100, .amplitude = 20}},
        .envelopes = {{.enabled = 1, .attack = 2, .hold = 100}},
        .filter_enabled = 1,
        .output = {.length = 65536, .volume_routing = route({env1}), .cutoff = 6000, .resonance = 1.4f},
    },
    // 15 "aln4_6.wav": lead, quarter-width pulses of both polarities (a hollow
    // three-level wave without offset, 11 + 31 = 42 samples a period at 1089 Hz, as
    // the pulse counts whole samples: C6, rendered above every note it plays) over a
    // saw of the same period, starting
    // bright and settling as envelope 6 falls over the first half (the crash of
    // patch 18 reads envelope 6 again as its metallic depth).
    {
        .oscillators = {{.enabled = 1, .waveform = wave_pulse, .frequency = 1089, .amplitude = 26, .pulse_width = 25},
                        {.enabled = 1, .waveform = wave_saw, .frequency = 1050, .amplitude = 26},
                        {.enabled = 1, .waveform = wave_pulse, .frequency = 1089, .amplitude = 26, .pulse_width = 75}},
        .envelopes = {{.enabled = 1, .attack = 1, .hold = 100},
                      {.enabled = 1, .hold = 100, .attack_height = 40},
                      {}, {}, {},
                      {.enabled = 1, .decay = 50, .sustain_level = 0}},
        .filter_enabled = 1,
        .output = {.length = 65536, .volume_routing = route({env1}), .cutoff_routing = route({env2, env6}),
                   .resonance = 1.4f},
    },
    // 16 "rtm1_2.wav": rhythm pluck, a square near D5 (two halves of 37 samples at
    // the 596 Hz setting, as the pulse counts whole samples: 596 Hz, above every
    // note it plays) through a resonant filter that snaps shut.
    {
        .oscillators = {{.enabled = 1, .waveform = wave_pulse, .frequency = 596, .amplitude = 38}},
        .envelopes = {{.enabled = 1, .decay = 20, .sustain_level = 35, .release = 60},
                      {.enabled = 1, .decay = 25, .sustain_level = 4, .rest_level = 96}},
        .filter_enabled = 1,
        .output = {.length = 16384, .volume_routing = route({env1}), .cutoff_routing = route({env2}),
                   .resonance = 5.0f},
    },
    // 17 "rtm2_1.wav": rhythm tom, a D3 sine falling from an octave above, with a
    // short noise tick.
    {
        .oscillators = {{.enabled = 1, .waveform = wave_sine, .frequency = 147, .pitch_routing = route({env2, osc3}),
                         .amplitude = 79, .amplitude_routing = route({env3})},
                        {.enabled = 1, .waveform = wave_noise, .frequency = 22050, .pitch_routing = route({env1}),
                         .amplitude = 29, .amplitude_routing = route({env4})},
                        neutral},
        .envelopes = {full_level,
                      {.enabled = 1, .decay = 30, .sustain_level = 0, .attack_height = 25},
                      {.enabled = 1, .decay = 30, .sustain_level = 35, .release = 70},
                      {.enabled = 1, .decay = 6, .sustain_level = 0}},
        .filter_enabled = 1,
        .output = {.length = 16384, .cutoff = 6000, .resonance = 1.0f},
    },
    // 18 "crs1.wav": crash, white noise whose rate a 1733 Hz square throws between
    // two octaves down and up: metallic at first, plain hiss as the square's depth
    // fades. Oscillator 2 takes that depth from oscillator 3's slot, which holds
    // patch 15's falling envelope 6.
    {
        .oscillators = {{.enabled = 1, .waveform = wave_noise, .frequency = 22050, .pitch_routing = route({osc2}),
                         .amplitude = 60},
                        {.enabled = 1, .is_modulator = 1, .waveform = wave_pulse, .frequency = 1733, .amplitude = 127,
                         .amplitude_routing = route({osc3})},
                        {.enabled = 1, .waveform = wave_noise, .frequency = 22050, .pitch_routing = route({env3}),
                         .amplitude = 25}},
        .envelopes = {{.enabled = 1, .decay = 15, .sustain_level = 45, .release = 85, .attack_height = 92},
                      {.enabled = 1, .decay = 60, .sustain_level = 30, .rest_level = 96},
                      full_level},
        .filter_enabled = 1,
        .output = {.length = 32768, .volume_routing = route({env1}), .cutoff_routing = route({env2}),
                   .resonance = 1.2f},
    },
    // 19 "crs2_6.wav": darker, washier crash: noise rate shaken by a 2370 Hz square,
    // slightly driven, filter falling from 8 kHz to 3 kHz.
    {
        .oscillators = {{.enabled = 1, .waveform = wave_noise, .frequency = 22050, .pitch_routing = route({osc2}),
                         .amplitude = 59},
                        {.enabled = 1, .is_modulator = 1, .waveform = wave_pulse, .frequency = 2370, .amplitude = 60}},
        .envelopes = {{.enabled = 1, .decay = 10, .sustain_level = 50, .release = 90, .attack_height = 90},
                      {.enabled = 1, .decay = 70, .sustain_level = 38, .rest_level = 96}},
        .filter_enabled = 1,
        .output = {.length = 32768, .drive = 6, .volume_routing = route({env1}), .cutoff_routing = route({env2}),
                   .resonance = 1.1f},
    },
};

// ---------------------------------------------------------------- module 2

constexpr PatchDesc module2_patches[module2_sample_count] = {
    // 1 "noisesweep12hz1.wav": noise riser, new random values 12 times a second at
    // first, rising twelve octaves to every sample through a whistling filter.
    {
        .oscillators = {{.enabled = 1, .waveform = wave_noise, .frequency = 12,
                         .pitch_routing = route({env1, env2, env3, osc2}), .amplitude = 34},
                        neutral},
        .envelopes = {{.enabled = 1, .attack = 100},
                      {.enabled = 1, .attack = 100},
                      {.enabled = 1, .attack = 100},
                      {.enabled = 1, .attack = 85, .release = 15, .attack_height = 90}},
        .filter_enabled = 1,
        .output = {.length = 32768, .volume_routing = route({env4}), .cutoff_routing = route({env1}),
                   .resonance = 4.0f},
    },
    // 2 "strsqrreslimit1.wav": string ensemble of square waves on D4, a flat D4 and
    // the flat one's octave below (periods 150, 152, 304: loop 22800), through a
    // resonant filter that opens in the attack, then limited by drive.
    {
        .oscillators = {{.enabled = 1, .waveform = wave_pulse, .frequency = 146, .amplitude = 34},
                        {.enabled = 1, .waveform = wave_pulse, .frequency = 296, .amplitude = 30},
                        {.enabled = 1, .waveform = wave_pulse, .frequency = 294, .amplitude = 30}},
        .envelopes = {{.enabled = 1, .attack = 18, .hold = 100, .attack_height = 86},
                      {.enabled = 1, .attack = 25, .hold = 100, .attack_height = 60}},
        .filter_enabled = 1,
        .output = {.length = 65536, .drive = 16, .volume = 108, .volume_routing = route({env1}),
                   .cutoff_routing = route({env2}), .resonance = 6.0f},
    },
    // 3 "noisesqrsweep1.wav": a square diving four octaves onto G2 with a noise
    // wash, fading out.
    {
        .oscillators = {{.enabled = 1, .waveform = wave_pulse, .frequency = 98, .pitch_routing = route({env1, osc3}),
                         .amplitude = 31},
                        {.enabled = 1, .waveform = wave_noise, .frequency = 11025, .amplitude = 21,
                         .amplitude_routing = route({env1})},
                        neutral},
        .envelopes = {{.enabled = 1, .decay = 60, .sustain_level = 0},
                      {.enabled = 1, .decay = 20, .sustain_level = 60, .release = 80},
                      {.enabled = 1, .decay = 70, .sustain_level = 10, .rest_level = 96}},
        .filter_enabled = 1,
        .output = {.length = 16384, .volume_routing = route({env2}), .cutoff_routing = route({env3}),
                   .resonance = 3.0f},
    },
    // 4 "basstrg1.wav": triangle bass on G3 (226 samples a period: the triangle
    // turns on whole samples), above its highest note as module 1's sub bass,
    // sustained for a loop of whole periods.
    {
        .oscillators = {{.enabled = 1, .waveform = wave_triangle, .frequency = 196, .amplitude = 110}},
        .envelopes = {{.enabled = 1, .attack = 2, .hold = 100}},
        .output = {.length = 8192, .volume_routing = route({env1})},
    },
    // 5 "basssaw1_1.wav": saw bass on G2 with its octave (rendered an octave above
    // its lowest note), the filter plucked from 3 kHz down to 500 Hz and then held
    // for the loop.
    {
        .oscillators = {{.enabled = 1, .waveform = wave_saw, .frequency = 98, .amplitude = 36},
                        {.enabled = 1, .waveform = wave_saw, .frequency = 196, .amplitude = 18}},
        .envelopes = {{.enabled = 1, .attack = 1, .hold = 100},
                      {.enabled = 1, .decay = 25, .sustain_time = 100, .sustain_level = 12},
                      zero_level},
        .filter_enabled = 1,
        .output = {.length = 16384, .volume_routing = route({env1}), .cutoff_routing = route({env2, env3}),
                   .resonance = 2.0f},
    },
    // 6 "bdlow1_2.wav": low kick, a G1 sine falling from three octaves above.
    {
        .oscillators = {{.enabled = 1, .waveform = wave_sine, .frequency = 49, .pitch_routing = route({env2, osc2}),
                         .amplitude = 118, .amplitude_routing = route({env1})},
                        neutral},
        .envelopes = {{.enabled = 1, .decay = 35, .sustain_level = 40, .release = 65},
                      {.enabled = 1, .decay = 8, .sustain_level = 0, .attack_height = 75}},
        .output = {.length = 16384},
    },
    // 7 "chat1_1.wav": module 1's closed hi-hat.
    closed_hat,
    // 8 "ophat1.wav": module 1's open hi-hat.
    open_hat,
    // 9 "strhi1.wav": high bright strings, two saws on G4 periods 113 and 112
    // samples (a 3 Hz chorus), loop 12656.
    {
        .oscillators = {{.enabled = 1, .waveform = wave_saw, .frequency = 392, .amplitude = 50},
                        {.enabled = 1, .waveform = wave_saw, .frequency = 394, .amplitude = 50}},
        .envelopes = {{.enabled = 1, .attack = 15, .hold = 100}},
        .filter_enabled = 1,
        .output = {.length = 16384, .volume_routing = route({env1}), .cutoff = 7000, .resonance = 1.0f},
    },
    // 10 "strfiltc41_2.wav": filtered strings, a saw on C5 (84 samples a period),
    // rendered an octave above the chords they arpeggiate, dark low-pass.
    {
        .oscillators = {{.enabled = 1, .waveform = wave_saw, .frequency = 525, .amplitude = 70}},
        .envelopes = {{.enabled = 1, .attack = 12, .hold = 100}},
        .filter_enabled = 1,
        .output = {.length = 32768, .volume_routing = route({env1}), .cutoff = 2200, .resonance = 1.5f},
    },
    // 11 "strhi2_1.wav": bright strings on C6, a saw and a quieter square of 42
    // samples a period: above every note they play, so the periods stay large (the
    // oscillators count whole samples, so a detuned twin would land far off up
    // here; the patterns' echo gives the chorus). Slow attack.
    {
        .oscillators = {{.enabled = 1, .waveform = wave_saw, .frequency = 1050, .amplitude = 48},
                        {.enabled = 1, .waveform = wave_pulse, .frequency = 1100, .amplitude = 14}},
        .envelopes = {{.enabled = 1, .attack = 20, .hold = 100}},
        .filter_enabled = 1,
        .output = {.length = 65536, .volume_routing = route({env1}), .cutoff = 6000, .resonance = 1.0f},
    },
    // 12 "snare16hz1.wav": snare whose body is a 16 Hz sine bent up by two
    // envelopes, from 258 Hz falling to 129 Hz, under white noise.
    {
        .oscillators = {{.enabled = 1, .waveform = wave_sine, .frequency = 16, .pitch_routing = route({env1, env2}),
                         .amplitude = 30, .amplitude_routing = route({env3})},
                        {.enabled = 1, .waveform = wave_noise, .frequency = 22050, .pitch_routing = route({env1}),
                         .amplitude = 24, .amplitude_routing = route({env4})}},
        .envelopes = {full_level,
                      {.enabled = 1, .decay = 10, .sustain_time = 100, .sustain_level = 25, .attack_height = 50},
                      {.enabled = 1, .decay = 12, .sustain_level = 25, .release = 30},
                      {.enabled = 1, .decay = 20, .sustain_level = 25, .release = 60}},
        .filter_enabled = 1,
        .output = {.length = 16384, .volume = 124, .cutoff = 9000, .resonance = 1.0f},
    },
    // 13 "snaresml7hz2.wav": small snare, a 7 Hz sine bent up to 448 Hz and
    // falling to 150 Hz, more noise, short.
    {
        .oscillators = {{.enabled = 1, .waveform = wave_sine, .frequency = 7, .pitch_routing = route({env1, env2}),
                         .amplitude = 19, .amplitude_routing = route({env3})},
                        {.enabled = 1, .waveform = wave_noise, .frequency = 22050, .pitch_routing = route({env1}),
                         .amplitude = 22, .amplitude_routing = route({env4})}},
        .envelopes = {full_level,
                      {.enabled = 1, .decay = 15, .sustain_time = 100, .sustain_level = 60},
                      {.enabled = 1, .decay = 12, .sustain_level = 20, .release = 30},
                      {.enabled = 1, .decay = 15, .sustain_level = 30, .release = 75}},
        .filter_enabled = 1,
        .output = {.length = 8192, .volume = 124, .cutoff = 9500, .resonance = 1.1f},
    },
    // 14 "resqr262hzpmlimit1_2.wav": resonant square lead on C6: a square of two
    // 21-sample halves (the 1100 Hz setting, as the pulse counts whole samples:
    // 1050 Hz) over a saw of the same period, a resonant peak and a little drive.
    // Equal halves keep its mean level at 0; a pulse whose width swings moves it,
    // a low thump under every note. Rendered above every note it plays, so the
    // periods stay large; the patterns' vibrato and slides give it motion.
    {
        .oscillators = {{.enabled = 1, .waveform = wave_pulse, .frequency = 1100, .amplitude = 34},
                        {.enabled = 1, .waveform = wave_saw, .frequency = 1050, .amplitude = 22}},
        .envelopes = {{.enabled = 1, .attack = 3, .hold = 100, .attack_height = 86}},
        .filter_enabled = 1,
        .output = {.length = 65536, .drive = 8, .volume = 108, .volume_routing = route({env1}), .cutoff = 5000,
                   .resonance = 3.0f},
    },
    // 15 "bassplsldblow1.wav": low pulse bass sliding down an octave onto G3 (above
    // its highest note; two halves of 113 samples, as the pulse counts whole
    // samples), then held for the loop.
    {
        .oscillators = {{.enabled = 1, .waveform = wave_pulse, .frequency = 196, .pitch_routing = route({env2, osc2}),
                         .amplitude = 53},
                        neutral},
        .envelopes = {{.enabled = 1, .attack = 1, .hold = 100},
                      {.enabled = 1, .decay = 25, .sustain_level = 0, .attack_height = 25}},
        .filter_enabled = 1,
        .output = {.length = 16384, .volume_routing = route({env1}), .cutoff = 1200, .resonance = 2.0f},
    },
    // 16 "strsawres1.wav": string pad, detuned saws over a triangle through a slowly
    // opening, strongly resonant filter.
    {
        .oscillators = {{.enabled = 1, .waveform = wave_triangle, .frequency = 65, .amplitude = 16},
                        {.enabled = 1, .waveform = wave_saw, .frequency = 130, .amplitude = 32,
                         .pulse_width_routing = route({env1})},
                        {.enabled = 1, .waveform = wave_saw, .frequency = 132, .amplitude = 32,
                         .pulse_width_routing = route({env2})}},
        .envelopes = {{.enabled = 1, .attack = 100, .sustain_level = 50, .rest_level = 95},
                      {.enabled = 1, .sustain_level = 50}},
        .filter_enabled = 1,
        .output = {.length = 65536, .cutoff = 1, .cutoff_routing = route({env1}), .resonance = 110.26f},
    },
};

constexpr auto module1_records = serialize_patch_set(module1_patches);
constexpr auto module2_records = serialize_patch_set(module2_patches);

constexpr bool same_record(const std::uint8_t (&a)[patch_size], const std::uint8_t (&b)[patch_size])
{
    for (int i = 0; i < patch_size; ++i)
        if (a[i] != b[i])
            return false;
    return true;
}
static_assert(same_record(module2_records.bytes[6], module1_records.bytes[3]), "module 2's closed hat is module 1's");
static_assert(same_record(module2_records.bytes[7], module1_records.bytes[4]), "module 2's open hat is module 1's");

// The slot lengths come from the music sources (data/modules.h): a patch of another
// length would write past its slot, or past the image, at start-up.
constexpr bool lengths_match()
{
    for (int p = 0; p < module1_sample_count; ++p)
        if (module1_patches[p].output.length != Module1SampleLengths[p])
            return false;
    for (int p = 0; p < module2_sample_count; ++p)
        if (module2_patches[p].output.length != Module2SampleLengths[p])
            return false;
    return true;
}
static_assert(lengths_match(), "a patch length differs from its sample slot");

} // namespace

const std::uint8_t (&Module1Patches)[module1_sample_count][patch_size] = module1_records.bytes;
const std::uint8_t (&Module2Patches)[module2_sample_count][patch_size] = module2_records.bytes;

} // namespace mirelo
