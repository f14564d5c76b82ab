// The bouncing balls' texture scripts, the three textures and the balls' track that
// the scene makes at start-up; they sit here, not in the scene file, so that the
// texture export and the tests can read them.
#pragma once

#include <cstdint>

#include "common/common.h"
#include "texture/texture_ops.h"

namespace mirelo {

extern const TextureScript BallTextureScript;
extern const TextureScript BoxTextureScript;

inline Pixel BallTexture[256 * 256];      // the balls' shells; made by bouncing_balls_init
inline Pixel BoxTexture[256 * 256];       // the room's walls, tinted by the balls' lights
inline Pixel BallGlowTexture[256 * 256];  // the light inside each ball, drawn as a sprite

// One ball's centre at one step: x and y across the floor, height (world y) between
// -50 and 650, where the ball touches the floor.
struct BallCentre { std::int32_t x, height, y; };

constexpr int ball_count = 3;
constexpr int ball_track_steps = 8000;
inline BallCentre BallTrack[ball_track_steps][ball_count];   // simulated once by bouncing_balls_init

} // namespace mirelo
