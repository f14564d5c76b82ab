// Scene 1's cue and its two operations; its state stays in scenes/glow_sprites.cpp.
#pragma once

#include "scenes/scene_cue.h"

namespace mirelo {

inline constexpr SceneCue glow_sprites_cue = {
    "glow_sprites", "Glow sprites in a zooming colour feedback", 1,
    music_position_of(0, 0), music_position_of(2, 55), 0,
};
void glow_sprites_init();   // in the precalculation: its textures and tables
void glow_sprites_run();    // its frame loop, called by the timeline

} // namespace mirelo
