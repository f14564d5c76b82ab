// Scene 14's cue and its two operations, and what the finale shares with the polar
// plasma, which flashes single frames of the finale in during its build-up: the
// counter that sets each glimpse's moment.
#pragma once

#include <cstdint>

#include "scenes/scene_cue.h"

namespace mirelo {

inline constexpr SceneCue finale_cue = {
    "finale", "Finale with a figure rising in a hall of spikes", 2,
    music_position_of(20, 0), music_position_of(24, 125), 50,
};
void finale_init();   // in the precalculation: its textures and tables
void finale_run();    // its frame loop, called by the timeline

// 36 at program start and never reset. finale_run, called with presentation_suppressed
// set, draws its one frame at anim_time 32 - glimpse_counter; the polar plasma lowers
// it by 3 after every glimpse, so each glimpse shows the hall a little later.
inline std::int32_t glimpse_counter = 36;

} // namespace mirelo
