// The sample synthesizer: the voice renderer that turns one stored patch record
// into a sample, and the filling of the modules' sample slots at start-up.
#pragma once

#include <cstdint>

#include "synth/patch_format.h"

namespace mirelo {

constexpr int max_sample_length = 65536;
constexpr int modulation_slots = 16;           // slots 0..7 envelopes 1..8, 8..15 oscillators 1..8

// Working storage, zero at program start and never cleared: the sound of a patch
// that routes a source it has not written (module 1 patches 12 and 18) depends on
// what the earlier patches of both modules left here, so the order of renders matters.
//
// Slot s of the current patch is ModulationBuffer[s * length, (s + 1) * length):
// envelope values 0..65532, oscillator values + 32768 wrapped to 16 bits.
inline std::uint16_t ModulationBuffer[modulation_slots * max_sample_length];
inline std::int16_t OscillatorBuffer[max_sample_length];      // the oscillator being rendered
// [0, length) the rendered sample; [length] the closing word of the module slot.
inline std::int16_t MixBuffer[max_sample_length + 2];

// The envelope points of the last rendered patch: time in 1/512 of the length,
// height 0..127 (0 = full value). Only enabled envelopes are updated.
struct EnvelopePoint {
    std::int16_t time, height;
};
inline EnvelopePoint EnvelopePoints[8][8];

// Slot start indices (multiples of the current length) of the selected, enabled
// sources, in increasing source number.
struct RoutingList {
    std::int32_t starts[modulation_slots];
    int count;
};

// The length field of a stored record.
std::int32_t patch_length(const std::uint8_t* patch);

// The sources that routing (17 bytes inside patch) selects; byte 0 is not read.
void collect_routing(const std::uint8_t* patch, const std::uint8_t* routing, RoutingList* list);

// Renders one stored 694-byte patch record; MixBuffer[0, length) holds the sample
// afterwards. Reseeds the shared random generator once per noise oscillator.
void render_patch(const std::uint8_t* patch);

// Delta-codes MixBuffer[0, length) in place for a 16-bit XM sample and appends the
// closing word at MixBuffer[length].
void encode_sample_slot(int length);


} // namespace mirelo
