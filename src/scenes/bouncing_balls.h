// Scene 10's cue, its two operations and the state that the tools and tests read
// (its textures and tables); what only its frame loop uses stays in scenes/bouncing_balls.cpp.
#pragma once

#include "data/bouncing_balls_data.h"
#include "scenes/scene_cue.h"

namespace mirelo {

void bouncing_balls_init();   // in the precalculation: its textures and tables
void bouncing_balls_run();    // its frame loop, called by the timeline

// ---------------------------------------------------------------- state
inline Pixel BallTexture[256 * 256];      // the balls' shells; made by bouncing_balls_init
inline Pixel BoxTexture[256 * 256];       // the room's walls, tinted by the balls' lights
inline Pixel BallGlowTexture[256 * 256];  // the light inside each ball, drawn as a sprite

inline BallCentre BallTrack[ball_track_steps][ball_count];   // simulated once by bouncing_balls_init

// The images its init makes, for mirelo-tool textures and digests.
inline constexpr SceneImage bouncing_balls_images[] = {
    {"BallTexture", BallTexture, 256, 256},
    {"BoxTexture", BoxTexture, 256, 256},
    {"BallGlowTexture", BallGlowTexture, 256, 256},
};

inline constexpr SceneCue bouncing_balls_cue = {
    "bouncing_balls", "Three glowing balls bouncing in a lit room", 2,
    music_position_of(11, 0), music_position_of(13, 95), 80, bouncing_balls_images,
};

} // namespace mirelo
