// Filling the modules' sample slots: render, delta-code for XM, copy into the
// image, and keep the window and the count-down alive between patches.
#include "synth/synth.h"

#include "shell/shell.h"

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

void synthesize_module_samples(const std::uint32_t* offsets, std::uint8_t* image,
                               const std::uint8_t* patches, int count)
{
    for (int p = 0; p < count; ++p) {
        const std::uint8_t* patch = patches + p * patch_size;
        const int length = patch_length(patch);
        // After a quit the loop still runs to its end, so the count-down finishes at
        // once; the slots then hold whatever MixBuffer held and are never played.
        if (quit_requested == 0)
            render_patch(patch);
        encode_sample_slot(length);
        std::uint8_t* slot = image + offsets[p];
        for (int j = 0; j <= length; ++j) {
            const auto word = static_cast<std::uint16_t>(MixBuffer[j]);
            slot[2 * j] = static_cast<std::uint8_t>(word);
            slot[2 * j + 1] = static_cast<std::uint8_t>(word >> 8);
        }
        dispatch_pending_messages();
        show_loading_count();
    }
}

} // namespace mirelo
