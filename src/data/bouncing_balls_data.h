// The bouncing balls' fixed data: their texture scripts and the track's sizes (the
// textures and the simulated track are scene state, in scenes/bouncing_balls.h).
#pragma once

#include <cstdint>

#include "common/common.h"
#include "texture/texture_ops.h"

namespace mirelo {

extern const TextureScript BallTextureScript;
extern const TextureScript BoxTextureScript;

// One ball's centre at one step: x and y across the floor, height (world y) between
// -50 and 650, where the ball touches the floor.
struct BallCentre { std::int32_t x, height, y; };

constexpr int ball_count = 3;
constexpr int ball_track_steps = 8000;

} // namespace mirelo
