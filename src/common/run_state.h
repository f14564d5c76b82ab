// The run state every layer reads, and what the lower layers call back into the
// shell for. This is the bottom of the include graph (after DOOM's doomstat.h):
// the shell writes these values, the display, the engine and the scenes read them.
// The initial values are the program's start values; reset_run_state() puts them back.
#pragma once

#include <cstdint>
#include <cstring>

#include "common/common.h"

namespace mirelo {

// ---------------------------------------------------------------- flags and values

inline std::int32_t quit_requested = 0;         // 0 or 1; set by the window procedure, never cleared
inline std::uint8_t mmx_present = 0;
inline std::uint8_t screen_bpp = 0;             // 24 or 32 once the display mode is set; the presenter writes either
inline std::uint8_t timer_enabled = 0;          // 1 from the end of the precalculation on
inline std::int32_t music_volume = 75;          // 0..100 in steps of 5; outlives the music
inline std::int32_t blend_enabled = 1;          // M flips the low bit; the presenter blends only at exactly 1
inline std::uint8_t halftone_enabled = 0;       // Z flips it; the presenter then writes dots
inline std::int32_t scene_parameter = 50;       // the near limit of draw_object; set by wait_for_music
inline std::uint8_t presentation_suppressed = 0; // 1 while the precalculation runs a scene unseen: present_frame shows nothing

// ---------------------------------------------------------------- music clock and scene timer

inline float scene_timer_start = 0.0f;          // the scaled tick count at start_scene_timer
inline float SceneTime = 0.0f;                  // 1/45 s units since start_scene_timer; 0 while the timer is off
inline float anim_time = 0.0f;                  // each scene's animation time, set from SceneTime every frame

constexpr int music_position_none = 65535;
constexpr int music_position_of(int order, int row) { return order * 256 + row; }

// ---------------------------------------------------------------- count-down

inline float loading_count = 100.0f;
inline char loading_text[6] = "<100>";          // positions 1..3 are rewritten by every step

// Every value above back to what the program starts with, for tests between cases.
// The start values are written twice, here and above: keep the two lists together.
inline void reset_run_state()
{
    quit_requested = 0;
    mmx_present = 0;
    screen_bpp = 0;
    timer_enabled = 0;
    music_volume = 75;
    blend_enabled = 1;
    halftone_enabled = 0;
    scene_parameter = 50;
    presentation_suppressed = 0;
    scene_timer_start = 0.0f;
    SceneTime = 0.0f;
    anim_time = 0.0f;
    loading_count = 100.0f;
    std::memcpy(loading_text, "<100>", sizeof loading_text);
}

// ---------------------------------------------------------------- called back
// Implemented by the shell (src/shell/), declared here so that the layers below it
// can call up without including it (Quake's d_iface.h "callbacks" heading).

int music_position();                           // order * 256 + row; 65535 while nothing plays
void start_scene_timer();
void update_scene_time();                       // once per frame, before SceneTime is used
void wait_vertical_blank();
void dispatch_pending_messages();               // the precalculation's pump: once per patch and texture; the presenter's too
void show_loading_count();                      // one count-down step
// The precalculation's texture step: runs a script into destination (texture_pixels
// pixels of the current size), then pumps messages and steps the count-down;
// nothing when a quit was requested. The scenes' init functions call it.
void generate_texture(const std::int16_t* script, Pixel* destination);

} // namespace mirelo
