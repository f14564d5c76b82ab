// Scene 1's sizes (its tables and the trail fade are scene state, in scenes/glow_sprites.h).
#pragma once

#include <cstdint>

#include "common/common.h"

namespace mirelo {

constexpr int particle_count = 250;

} // namespace mirelo
