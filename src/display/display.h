// The display: frame buffers and render targets, the presenter and the frame
// effects that scenes share.
#pragma once

#include <cstdint>

#include "common/common.h"

namespace mirelo {

// ---------------------------------------------------------------- frame buffers

// A render target and its depth plane, kept together so that a pixel's depth is
// always at the same index of the plane beside it. Larger depth is nearer; depth
// holds view z * 65536; 0x80000000 means empty.
struct RenderTarget {
    Pixel pixels[frame_pixels];
    std::int32_t depth[frame_pixels];
};

constexpr std::int32_t depth_empty = INT32_MIN;

inline RenderTarget WorkTarget;                 // the frame scenes draw and present_frame shows
inline RenderTarget SceneTarget;                // scene 1's target; its depth plane is never written, stays 0
inline Pixel (&WorkFrame)[frame_pixels] = WorkTarget.pixels;
inline std::int32_t (&ZBuffer)[frame_pixels] = WorkTarget.depth;
inline Pixel (&SceneFrame)[frame_pixels] = SceneTarget.pixels;
inline Pixel HistoryFrame[frame_pixels];        // the previous blended output

// Row y of the current render target and of its depth plane: the rasterizers,
// draw_sprite and scene 4 write pixel (x, y) at render_rows[y][x].
inline Pixel* render_rows[frame_height];
inline std::int32_t* render_depth_rows[frame_height];

void clear_frame(Pixel colour);                 // WorkFrame := colour, ZBuffer := empty
void clear_zbuffer();
void fill_history_frame(std::uint32_t value);
void set_render_target(RenderTarget& target);

// ---------------------------------------------------------------- presenter

// presentation_suppressed, blend_enabled, halftone_enabled and screen_bpp: common/run_state.h.
inline Pixel fade_colour = 0;                   // added (mode 1) or subtracted (mode 2) by present_frame

inline std::uint8_t LumR[256], LumG[256], LumB[256];    // lum_r, lum_g, lum_b
inline std::uint8_t HalftonePatterns[256];      // [row * 64 + pattern * 4 + column]: the stored dots as 0x00/0xFF
inline std::uint32_t HalftoneGlyphs[256];       // dot (r, c) of pattern p at [r * 64 + p * 4 + c]: 0 or 0xFFFFFFFF

void build_presenter_tables();                  // once at start-up, before the precalculation
void present_frame(std::uint8_t blend_request, std::uint8_t fade_mode);

// ---------------------------------------------------------------- frame effects

inline Pixel CrossfadePicture[frame_pixels];
inline std::int32_t crossfade_amount = 0;       // clamped in place to 0..255 by crossfade_picture

inline std::int32_t fade_ramp_state = -1;       // -1 not started, 0 running, 1 finished
inline float fade_ramp_start = 0.0f;
inline float fade_ramp_step = 0.0f;
inline std::int32_t fade_base_r = 0, fade_base_g = 0, fade_base_b = 0;

inline float dissolve_start = 0.0f;
inline std::uint8_t dissolve_done = 0;
inline std::uint8_t dissolve_threshold = 0;
inline Pixel DissolveMap[frame_pixels];         // blue byte of each element is the pixel's dissolve key
inline const Pixel BlackFrame[frame_pixels] = {};   // never written: the source of dissolves to black

void crossfade_picture();
void start_fade_ramp();
void update_fade_ramp(std::int32_t rate_r, std::int32_t rate_g, std::int32_t rate_b);
void blur_frame(int passes, Pixel* buffer);
void start_dissolve();
void dissolve_step(float speed, const Pixel* source, const Pixel* map);

} // namespace mirelo
