// The texture size and the tables built once at start-up: BlendTable, LightTable and FlareMap.
#include "texture/texture.h"
#include "texture/texture_local.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>

namespace mirelo {

namespace {

// The glow of LightTable and FlareMap at distance r/2 pixels from the centre: a wide
// faint halo plus a sharp core, 1 at the centre.
double glow(double r)
{
    double v = 0.075 * std::exp(-0.002 * r * r) + 0.925 * std::exp(-0.02 * r);
    return v > 1.0 ? 1.0 : v;
}

double glow_radius(int row, int column)
{
    double dy = 128 - row, dx = column - 128;
    return 2.0 * std::sqrt(dx * dx + dy * dy);
}

// glow(glow_radius(row, column)) depends on the distances from the centre only, so each
// is worked once, for the quadrant of non-negative ones, with the very operations that
// the full grid would repeat.
double GlowQuadrant[129][129];   // [|128 - row|][|column - 128|]
bool glow_quadrant_filled = false;

void fill_glow_quadrant()
{
    if (glow_quadrant_filled)
        return;
    for (int dy = 0; dy <= 128; ++dy)
        for (int dx = 0; dx <= 128; ++dx)
            GlowQuadrant[dy][dx] = glow(glow_radius(128 - dy, 128 + dx));
    glow_quadrant_filled = true;
}

double glow_at(int row, int column)
{
    return GlowQuadrant[std::abs(128 - row)][std::abs(column - 128)];
}

} // namespace

void set_texture_size(int width, int height)
{
    texture_width = width;
    texture_height = height;
    texture_stride = width * 4;
    texture_pixels = width * height;
#ifdef MIRELO_RANGECHECK
    if (width < 1 || height < 1 || texture_pixels > max_texture_pixels)
        fatal("set_texture_size: %d x %d exceeds %d pixels", width, height, max_texture_pixels);
#endif
}

void build_blend_table()
{
    const float k = 1.0f / 127.0f;   // held as a single: 0.007874015718698502
    for (int a = 0; a < 256; ++a)
        for (int b = 0; b < 256; ++b) {
            int entry;
            if (a <= 128)
                entry = a * b / 128;
            else
                entry = truncate_to_int(float(a + double(255 - a) * double(k) * double(b - 128)));
            BlendTable[a * 256 + b] = std::uint8_t(entry);
        }
}

void init_texture_tables()
{
    set_texture_size(256, 256);
    build_blend_table();
    fill_glow_quadrant();
    for (int row = 0; row < 256; ++row)
        for (int column = 0; column < 256; ++column)
            LightTable[row * 256 + column] = std::uint8_t(truncate_to_int(255.0 * glow_at(row, column)));
    for (int row = 0; row < 256; ++row) {
        const std::uint8_t* light = &LightTable[row * 256];
        int first[256], last[256];   // [v]: the first and last column holding v, 256 and -1 if none
        for (int v = 0; v < 256; ++v)
            first[v] = 256, last[v] = -1;
        for (int c = 0; c < 256; ++c) {
            first[light[c]] = std::min(first[light[c]], c);
            last[light[c]] = c;
        }
        // Columns above d: those holding d + 1 and more, gathered from the top down.
        int above_first = 256, above_last = -1, max = 0;
        for (int d = 255; d >= 0; --d) {
            if (d < 255) {
                above_first = std::min(above_first, first[d + 1]);
                above_last = std::max(above_last, last[d + 1]);
            }
            if (above_last >= 0 && max == 0)
                max = d + 1;
            LightRowFirst[row * 256 + d] = std::uint8_t(above_last >= 0 ? above_first : 0);
            LightRowLast[row * 256 + d] = std::uint8_t(above_last >= 0 ? above_last : 0);
        }
        LightRowMax[row] = std::uint8_t(max);
    }
}

void build_flare_map()
{
    fill_glow_quadrant();
    int ray[256];
    for (int& r : ray)
        r = random_next() % 255 + 1;

    using std::numbers::pi;
    for (int y = 0; y < 256; ++y) {
        double s = 0.0;   // the previous pixel's ray value; the centre column takes it as its angle
        for (int x = 0; x < 256; ++x) {
            int dy = 128 - y, dx = x - 128;
            double p = dx != 0 ? (std::atan(double(dy) / double(dx)) + pi) * 64.0 / pi : s;
            int i = int(std::floor(p));
            s = (ray[i] + (p - i) * (ray[i + 1] - ray[i])) / 384.0;
            double v = glow_at(y, x) + 0.25 * (s * s * s * s * s);
            if (v > 1.0)
                v = 1.0;
            std::uint32_t grey = std::uint32_t(truncate_to_int(255.0 * v));
            FlareMap[y * 256 + x] = grey * 0x010101u;
        }
    }
}

} // namespace mirelo
