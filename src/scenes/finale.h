// Scene 14's cue, its two operations and its textures, and what it shares with the polar
// plasma, which flashes single frames of the finale in during its build-up: the
// counter that sets each glimpse's moment.
#pragma once

#include <cstdint>

#include "data/finale_data.h"
#include "scenes/scene_cue.h"

namespace mirelo {

void finale_init();   // in the precalculation: its textures and tables
void finale_run();    // its frame loop, called by the timeline

// ---------------------------------------------------------------- state
inline Pixel FloorGlowTexture[256 * 256];   // the outer floor, added over what lies below it; made by finale_init
inline Pixel SpikeTexture[256 * 256];       // the eight spikes; made by finale_init
inline Pixel HallTexture[256 * 256];        // the hall's walls: the floor's stone before its blue; made by finale_init
inline Pixel FigureTexture[256 * 256];      // the figure of rings; made by finale_init
inline Pixel FunnelTexture[256 * 256];      // the two funnels' glow, all four bytes equal; made by finale_init

// 36 at program start and never reset. finale_run, called with presentation_suppressed
// set, draws its one frame at anim_time 32 - glimpse_counter; the polar plasma lowers
// it by 3 after every glimpse, so each glimpse shows the hall a little later.
inline std::int32_t glimpse_counter = 36;

// The images its init makes, for mirelo-tool textures and digests.
inline constexpr SceneImage finale_images[] = {
    {"FloorGlowTexture", FloorGlowTexture, 256, 256},
    {"SpikeTexture", SpikeTexture, 256, 256},
    {"HallTexture", HallTexture, 256, 256},
    {"FigureTexture", FigureTexture, 256, 256},
    {"FunnelTexture", FunnelTexture, 256, 256},
};

inline constexpr SceneCue finale_cue = {
    "finale", "Finale with a figure rising in a hall of spikes", 2,
    music_position_of(20, 0), music_position_of(24, 125), 50, finale_images,
};

} // namespace mirelo
