// A rendered sample as a module's sample slot holds it: delta-coded for XM.
#include "synth/synth.h"

namespace mirelo {

void encode_sample_slot(int length)
{
    std::int16_t previous = 0;
    for (int j = 0; j < length; ++j) {
        const std::int16_t value = MixBuffer[j];
        MixBuffer[j] = static_cast<std::int16_t>(value - previous);   // modulo 2^16
        previous = value;
    }
    // Both bytes the high byte of the last difference: a small non-negative last
    // step repeats the last value, a small negative one lands one below it.
    const int high = static_cast<std::uint16_t>(MixBuffer[length - 1]) >> 8;
    MixBuffer[length] = static_cast<std::int16_t>(high * 257);
}

} // namespace mirelo
