// Texture generation: the global texture size, working buffers and tables, the
// pixel operations and the texture script interpreter.
#pragma once

#include <cstdint>

#include "common/common.h"
#include "common/run_state.h"
#include "texture/texture_ops.h"

namespace mirelo {

// ---------------------------------------------------------------- size and buffers

constexpr int max_texture_pixels = 65536;

// Every operation below reads these; set_texture_size is the only writer, and the size
// stays at its last setting until the next call (the scenes set it before each script).
inline int texture_width = 256, texture_height = 256, texture_stride = 1024, texture_pixels = 65536;

inline Pixel WorkTexture[max_texture_pixels];   // scratch the generators draw into before blending
inline Pixel SaveTexture[max_texture_pixels];   // the copy kept by the save opcode; read by blend_saved and displace
inline std::uint8_t BlendTable[256 * 256];      // [light * 256 + value]: 128 leaves value, below darkens, above brightens
inline std::uint8_t LightTable[256 * 256];      // [row * 256 + column]: circular glow, 255 at (128, 128), 0 in the corners
inline Pixel FlareMap[256 * 256];               // grey glow with rays; sprites draw it

// The texture that blend_texture, blur_texture and the in-place filters modify;
// generate_texture points it at the caller's buffer (texture_pixels pixels).
inline Pixel* texture_destination = nullptr;

void set_texture_size(int width, int height);   // at most max_texture_pixels pixels
void build_flare_map();                         // continues the generator from the synthesizer's state
void build_blend_table();
void init_texture_tables();                     // size 256 x 256, BlendTable, LightTable

// ---------------------------------------------------------------- pixel operations
// Coordinates are pixels of the current size; what falls outside is clipped or ignored.

void clear_work_texture();
void put_work_gray(int x, int y, std::uint8_t value);      // B, G, R := value; X kept
std::uint8_t get_work_blue(int x, int y);                  // 0 outside the texture
// Adds (b, g, r), saturating, to n pixels rightwards from (x, y); draws nothing at all
// unless x > 0, y > 0, x + n < width and y < height.
void draw_work_span(int x, int y, int b, int g, int r, int n);
// LightTable scaled to size x size pixels centred on (x, y), each channel dimmed by its own amount.
void add_light_spot(int x, int y, int size, int dim_b, int dim_g, int dim_r);

// Modes: see BlendMode (texture/texture_ops.h); any value above 9 copies the source.
// Every byte of the destination's texture_pixels pixels, X included, combined with source's.
void blend_texture(std::uint8_t mode, const Pixel* source);
// Blacks the destination's border (also for 0 passes), then in-place 4-neighbour averages.
void blur_texture(std::uint8_t passes);

// ---------------------------------------------------------------- script operations
// The opcodes' work on the current destination, callable alone for tests and tools.
// Generators clear the WorkTexture, draw, then blend it into the destination with mode.
// Modulus arguments (max, size_range, colour maxima, steps_max, spread) must not be 0.

void plasma(int seed, int roughness, int max, std::uint8_t mode);
void light_spots(int count, int size_range, int size_min, int red_floor, int green_floor,
                 int blue_floor, std::uint8_t mode);
void mirror4(int x0, int y0);                   // the block at (x0, y0 + 1) must lie inside the texture
void blocks(int block_w, int block_h, int red_max, int green_max, int blue_max, std::uint8_t mode);
void random_walks(int count, int steps_max, int spread, int blue_shift, int green_shift, int red_shift,
                  std::uint8_t mode);
void scale_rgb(int red_pct, int green_pct, int blue_pct);
void invert_texture();
void sine_warp(int a1, int f1, int a2, int f2, int a3, int a4);
void spotlight(int cx, int cy, int radius);
void emboss(int bias);
void displace(int amp_x, int period_x, int amp_y, int period_y);
void hsv_adjust(int hue, int saturation, int value);

// ---------------------------------------------------------------- interpreter

// The seed, the cleared destination, WorkTexture and SaveTexture, then the operations up
// to the end opcode (or an unknown one, which ends the script too). No pump, no count-down:
// the benchmarks and tests run scripts through this.
// Unchecked words (the benchmarks' own scripts) or a checked TextureScript.
void run_texture_script(const std::int16_t* script, Pixel* destination);
inline void run_texture_script(TextureScript script, Pixel* destination) { run_texture_script(script.data(), destination); }
// The precalculation's step (the shell's, declared in common/run_state.h) for a checked script.
inline void generate_texture(TextureScript script, Pixel* destination) { generate_texture(script.data(), destination); }

} // namespace mirelo
