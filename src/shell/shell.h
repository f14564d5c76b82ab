// The demo shell: start-up, precalculation, timeline, music clock and scene timer,
// window procedure and keys, the loading count-down, the calls into the music layer.
#pragma once

#include <cstdint>

#include "common/run_state.h"
#include "platform/platform.h"

namespace mirelo {

// The run state (quit_requested, SceneTime, the presenter's flags ...) and what the
// lower layers call back here for (music_position, the scene timer, the count-down
// step, generate_texture) are declared in common/run_state.h.

// ---------------------------------------------------------------- music clock and scene timer

void wait_for_music(int position, int parameter);   // busy-waits, pumps no messages
double tick_time();

// ---------------------------------------------------------------- window procedure

void window_procedure(const WindowMessage& message);

// ---------------------------------------------------------------- count-down

constexpr float loading_step = -1.4492f;        // 0xBFB97F63

// ---------------------------------------------------------------- start-up and timeline

void clear_screen();
void start_music(const std::uint8_t* image, std::uint32_t size);   // init, volume, load, start, play
int run_demo();                                 // the whole program after the platform has started; its exit value
inline bool loop_show = false;                  // --loop: run_demo plays the show again and again until a quit

// Pieces of run_demo for the tools: start-up (window, display, tables) and the
// precalculation. start_up is false after a start-up failure (message already shown).
bool start_up();
void precalculate();

// A step of the precalculation, called twice (module 1, then module 2). For each of
// count patches: render it (unless a quit was requested), encode it into the module
// image at offsets[i] (2 * length + 2 bytes), pump messages and step the count-down.
void synthesize_module_samples(const std::uint32_t* offsets, std::uint8_t* image,
                               const std::uint8_t* patches, int count);

} // namespace mirelo
