// Scene 4's spark system, which the tests drive directly (its textures:
// scenes/spike_star.h). Everything else stays private to scenes/spike_star.cpp.
#pragma once

#include "common/common.h"

namespace mirelo {

// x and y relative to the screen centre, z in view depth; velocities per frame; the
// spark lives while life > 0 and loses decay each frame; colour factors 0 .. 1.
struct Spark { float x, y, z, vx, vy, vz, decay, life, red, green, blue; };
static_assert(sizeof(Spark) == 44);

constexpr int sparks_per_arm = 350, spark_count = 14 * sparks_per_arm;
extern Spark Sparks[spark_count];            // spark k of arm i at 350 i + k; all dead at start

// A spark from start towards target, one pixel of x + y per frame, dying as it arrives.
void spawn_spark(int index, int start_x, int start_y, int start_z, int target_x, int target_y, int target_z,
                 int red, int green, int blue);
// Adds the spark with a soft cross into render_rows if it lies inside 1 .. 318 x 1 .. 198
// and in front of the depth plane, then moves and ages it. Nothing for a dead spark.
void draw_spark(int index);

} // namespace mirelo
