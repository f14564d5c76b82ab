// Scene 5's cue and its two operations; its state stays in scenes/chain.cpp.
#pragma once

#include "scenes/scene_cue.h"

namespace mirelo {

inline constexpr SceneCue chain_cue = {
    "chain", "Twisting chain with a drifting echo", 1,
    music_position_of(11, 96), music_position_of(13, 111), 50,
};
void chain_init();   // in the precalculation: its textures and tables
void chain_run();    // its frame loop, called by the timeline

} // namespace mirelo
