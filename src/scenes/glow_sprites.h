// Scene 1's cue, its two operations and the state that the tools and tests read
// (its textures and tables); what only its frame loop uses stays in scenes/glow_sprites.cpp.
#pragma once

#include "data/glow_sprites_data.h"
#include "scenes/scene_cue.h"

namespace mirelo {

void glow_sprites_init();   // in the precalculation: its textures and tables
void glow_sprites_run();    // its frame loop, called by the timeline

// ---------------------------------------------------------------- state
// Byte offset into a 320 x 200 Pixel buffer of the sample behind output pixel 63999 - j:
// output (X, Y) reads (160 + trunc((X - 159) * 20/23), 100 + trunc((Y - 99) * 20/23)),
// so every sample lies within x 22 .. 299, y 14 .. 186 and all its taps inside the buffer.
inline std::int32_t zoom_map[frame_pixels];

// The point each sprite circles (within 45 of (159, 101)) and its starting angle, 0 .. 359.
inline std::int32_t particle_x[particle_count], particle_y[particle_count];
inline std::int32_t particle_base_angle[particle_count];

inline std::uint8_t trail_fade = 255;   // subtracted from the feedback each frame: 255 down to 31 by 2

inline constexpr SceneCue glow_sprites_cue = {
    "glow_sprites", "Glow sprites in a zooming colour feedback", 1,
    music_position_of(0, 0), music_position_of(2, 55), 0,
};

} // namespace mirelo
