// The texture size and the tables built once at start-up: BlendTable, LightTable and FlareMap.
#include "texture/texture.h"

#include <cmath>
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
    for (int row = 0; row < 256; ++row)
        for (int column = 0; column < 256; ++column)
            LightTable[row * 256 + column] = std::uint8_t(truncate_to_int(255.0 * glow(glow_radius(row, column))));
}

void build_flare_map()
{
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
            double v = glow(glow_radius(y, x)) + 0.25 * (s * s * s * s * s);
            if (v > 1.0)
                v = 1.0;
            std::uint32_t grey = std::uint32_t(truncate_to_int(255.0 * v));
            FlareMap[y * 256 + x] = grey * 0x010101u;
        }
    }
}

} // namespace mirelo
