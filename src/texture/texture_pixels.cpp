// The primitive pixel operations the script interpreter is built from: WorkTexture
// access, additive spans and light spots, byte-wise blending and the neighbour blur.
#include "texture/texture.h"

#include <cstring>

namespace mirelo {

void clear_work_texture()
{
    std::memset(WorkTexture, 0, sizeof(Pixel) * std::size_t(texture_pixels));
}

void put_work_gray(int x, int y, std::uint8_t value)
{
    if (x < 0 || x >= texture_width || y < 0 || y >= texture_height)
        return;
    Pixel& p = WorkTexture[y * texture_width + x];
    p = (p & 0xFF000000u) | value * 0x010101u;
}

std::uint8_t get_work_blue(int x, int y)
{
    if (x < 0 || x >= texture_width || y < 0 || y >= texture_height)
        return 0;
    return std::uint8_t(WorkTexture[y * texture_width + x]);
}

void draw_work_span(int x, int y, int b, int g, int r, int n)
{
    // The left column and the top row are refused as well as the right and bottom
    // edges: blocks and random walks leave them black.
    if (x <= 0 || y <= 0 || x + n >= texture_width || y >= texture_height)
        return;
    std::uint8_t* dest = reinterpret_cast<std::uint8_t*>(&WorkTexture[y * texture_width + x]);
    for (int i = 0; i < n; ++i, dest += 4) {
        int vb = dest[0] + b, vg = dest[1] + g, vr = dest[2] + r;
        dest[0] = std::uint8_t(vb > 255 ? 255 : vb);
        dest[1] = std::uint8_t(vg > 255 ? 255 : vg);
        dest[2] = std::uint8_t(vr > 255 ? 255 : vr);
    }
}

void add_light_spot(int x, int y, int size, int dim_b, int dim_g, int dim_r)
{
    if (size < 1)
        return;
    const int half = size / 2, step = 65536 / size;
    int left = x - half, top = y - half;
    int w = size, h = size;
    if (left + w > texture_width)
        w = texture_width - left;
    if (top + h > texture_height)
        h = texture_height - top;
    int ustart = 0, vstart = 0;
    if (left < 0) {
        w += left;
        ustart = step * -left;
        left = 0;
    }
    if (top < 0) {
        h += top;
        vstart = step * -top;
        top = 0;
    }
    if (w <= 0 || h <= 0)
        return;

    const int dim[3] = {dim_b, dim_g, dim_r};
    for (int j = 0; j < h; ++j) {
        const std::uint8_t* light = &LightTable[(((vstart + j * step) & 0xFFFF) >> 8) * 256];
        std::uint8_t* dest = reinterpret_cast<std::uint8_t*>(&WorkTexture[(top + j) * texture_width + left]);
        for (int k = 0, u = ustart; k < w; ++k, u += step, dest += 4) {
            const int t = light[(u & 0xFFFF) >> 8];
            for (int c = 0; c < 3; ++c) {
                int add = t - dim[c];
                if (add > 0) {
                    int v = dest[c] + add;
                    dest[c] = std::uint8_t(v > 255 ? 255 : v);
                }
            }
        }
    }
}

namespace {

// One pass over n bytes with the combination chosen once, outside the loop.
template <typename Combine>
void blend_bytes(std::uint8_t* dest, const std::uint8_t* source, int n, Combine combine)
{
    for (int i = 0; i < n; ++i)
        dest[i] = std::uint8_t(combine(int(source[i]), int(dest[i])));
}

} // namespace

void blend_texture(std::uint8_t mode, const Pixel* source)
{
    std::uint8_t* d = reinterpret_cast<std::uint8_t*>(texture_destination);
    const std::uint8_t* s = reinterpret_cast<const std::uint8_t*>(source);
    const int n = texture_pixels * 4;
    switch (mode) {
    case blend_average:  blend_bytes(d, s, n, [](int a, int b) { return (a + b) >> 1; }); break;
    case blend_add:      blend_bytes(d, s, n, [](int a, int b) { return a + b > 255 ? 255 : a + b; }); break;
    case blend_subtract: blend_bytes(d, s, n, [](int a, int b) { return a - b < 0 ? 0 : a - b; }); break;
    case blend_xor:      blend_bytes(d, s, n, [](int a, int b) { return a ^ b; }); break;
    case blend_and:      blend_bytes(d, s, n, [](int a, int b) { return a & b; }); break;
    case blend_or:       blend_bytes(d, s, n, [](int a, int b) { return a | b; }); break;
    case blend_multiply: blend_bytes(d, s, n, [](int a, int b) { return (a * b) >> 8; }); break;
    case blend_light:    blend_bytes(d, s, n, [](int a, int b) { return int(BlendTable[a * 256 + b]); }); break;
    case blend_max:      blend_bytes(d, s, n, [](int a, int b) { return a > b ? a : b; }); break;
    case blend_min:      blend_bytes(d, s, n, [](int a, int b) { return a < b ? a : b; }); break;
    default:
        if (d != s)
            std::memmove(d, s, std::size_t(n));
        break;
    }
}

void blur_texture(std::uint8_t passes)
{
    const int w = texture_width, h = texture_height, stride = texture_stride;
    Pixel* dest = texture_destination;
    for (int x = 0; x < w; ++x)
        dest[x] = dest[(h - 1) * w + x] = 0;
    for (int y = 0; y < h; ++y)
        dest[y * w] = dest[y * w + w - 1] = 0;

    std::uint8_t* bytes = reinterpret_cast<std::uint8_t*>(dest);
    for (int pass = 0; pass < passes; ++pass)
        for (int y = 1; y < h - 1; ++y) {
            std::uint8_t* row = bytes + y * stride;
            // Left and above already hold this pass's values: the blur runs in place.
            for (int i = 4; i < 4 * (w - 1); ++i)
                row[i] = std::uint8_t((row[i - 4] + row[i + 4] + row[i + stride] + row[i - stride]) / 4);
        }
}

} // namespace mirelo
