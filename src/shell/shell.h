// The demo shell: start-up, precalculation, timeline, music clock and scene timer,
// window procedure and keys, the loading count-down, the calls into the music layer.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace mirelo {

// ---------------------------------------------------------------- flags and values

inline std::int32_t quit_requested = 0;         // 0 or 1; set by the window procedure, never cleared
inline std::uint8_t mmx_present = 0;
inline std::uint8_t screen_bpp = 0;             // 24 or 32 once the display mode is set
inline std::uint8_t timer_enabled = 0;          // 1 from the end of the precalculation on
inline std::int32_t music_volume = 75;          // 0..100 in steps of 5; outlives the music
inline std::int32_t blend_enabled = 1;          // M flips the low bit; blending needs exactly 1
inline std::uint8_t halftone_enabled = 0;       // Z flips it
inline std::int32_t scene_parameter = 50;       // the near limit of draw_object; set by wait_for_music

// ---------------------------------------------------------------- music clock and scene timer

inline float scene_timer_start = 0.0f;          // the scaled tick count at start_scene_timer
inline float SceneTime = 0.0f;                  // 1/45 s units since start_scene_timer; 0 while the timer is off
inline float anim_time = 0.0f;                  // each scene's animation time, set from SceneTime every frame

constexpr int music_position_none = 65535;
constexpr int music_position_of(int order, int row) { return order * 256 + row; }

int music_position();                           // order * 256 + row; 65535 while nothing plays
void wait_for_music(int position, int parameter);   // busy-waits, pumps no messages
double tick_time();
void start_scene_timer();
void update_scene_time();                       // once per frame, before SceneTime is used

// ---------------------------------------------------------------- window procedure

void window_procedure(const WindowMessage& message);
void dispatch_pending_messages();               // the precalculation's pump: once per patch and texture

// ---------------------------------------------------------------- count-down

inline float loading_count = 100.0f;
inline char loading_text[6] = "<100>";          // positions 1..3 are rewritten by every call
constexpr float loading_step = -1.4492f;        // 0xBFB97F63
void show_loading_count();                      // one step; the synthesizer and texture generator call it

// ---------------------------------------------------------------- start-up and timeline

void clear_screen();
void wait_vertical_blank();
void start_music(const std::uint8_t* image, std::uint32_t size);   // init, volume, load, start, play
int run_demo();                                 // the whole program after the platform has started; its exit value
inline bool loop_show = false;                  // --loop: run_demo plays the show again and again until a quit

// Pieces of run_demo for the tools: start-up (window, display, tables) and the
// precalculation. start_up is false after a start-up failure (message already shown).
bool start_up();
void precalculate();

} // namespace mirelo
