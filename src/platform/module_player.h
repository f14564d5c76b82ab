// The one libopenmpt module both backends play: loading from memory, rendering
// float stereo at 44100 Hz with the volume applied, and the position it has reached.
// Not thread-safe: the interactive backend calls it only from its audio callback
// or with the audio device locked.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace openmpt { class module; }

namespace mirelo {

constexpr int music_rate = 44100;
constexpr std::uint32_t position_nothing = 0xFFFFFFFFu;   // what a position read gives when nothing plays

class ModulePlayer {
public:
    ModulePlayer();
    ~ModulePlayer();
    ModulePlayer(const ModulePlayer&) = delete;
    ModulePlayer& operator=(const ModulePlayer&) = delete;
    ModulePlayer(ModulePlayer&&) noexcept;              // hands a playing module over, position and all
    ModulePlayer& operator=(ModulePlayer&&) noexcept;

    // Replaces what was loaded. False (nothing loaded) when libopenmpt refuses the
    // image; its log goes nowhere. The image may be freed afterwards.
    bool load(const std::uint8_t* image, std::size_t size);
    void unload();
    bool loaded() const { return mod != nullptr; }

    // Renders frames interleaved L, R floats, looping forever, multiplied by
    // volume / 100 (0..100, clamped); silence when nothing is loaded.
    void render(float* lr, int frames, int volume);

    // order | row << 16 of the row holding the last frame rendered (the first row
    // before any render); all ones when nothing is loaded.
    std::uint32_t position() const;
    std::int64_t frames_rendered() const { return rendered; }

private:
    std::unique_ptr<openmpt::module> mod;
    std::int64_t rendered = 0;
};

constexpr std::uint32_t pack_position(int order, int row)
{
    return std::uint32_t(order & 0xFFFF) | std::uint32_t(row & 0xFFFF) << 16;
}

// Float sample to 16 bits: clamped, rounded to nearest, no dither, so equal
// renders give equal files.
std::int16_t float_to_s16(float v);

} // namespace mirelo
