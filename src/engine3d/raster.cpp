// The four scan-line triangle rasterizers: one edge walker, four span fillers.
//
// Edges and attributes are fixed point (16.16, or 24.8 for x, u, v and the colours of
// the tinted member; depth always 16.16). Per pixel the attributes are stepped as 8.8
// values in 16-bit lanes, so texture coordinates wrap at 256 for free: the loops keep
// them in uint32 and mask, which gives the same low 16 bits.
#include <algorithm>
#include <utility>

#include "display/display.h"
#include "engine3d/engine3d_local.h"

namespace mirelo {

namespace {

constexpr int max_attributes = 5;

enum class Member { textured, envmapped, tinted, flat };

struct EdgePoint { std::int32_t x, z, a[max_attributes]; };    // fixed point
struct Edge { EdgePoint at, step; };

// What the span fillers need besides the row itself; set by the triangle entry point.
struct RasterState {
    Member member;
    int shift;                       // of x and the attributes; depth is always 16
    int attributes;
    const Pixel* texture;
    const Pixel* env_texture;
    Pixel colour;
    std::uint32_t span_mode;
};

// Shifts on the unsigned pattern: the text's values wrap in 32 bits.
constexpr std::int32_t shift_up(std::int32_t v, int s) { return std::int32_t(std::uint32_t(v) << s); }

void gather_attributes(const RasterState& state, const TriangleVertex& p, std::int32_t (&a)[max_attributes])
{
    switch (state.member) {
    case Member::textured: a[0] = p.u; a[1] = p.v; a[2] = p.shade; break;
    case Member::envmapped: a[0] = p.u; a[1] = p.v; a[2] = p.eu; a[3] = p.ev; break;
    case Member::tinted: a[0] = p.u; a[1] = p.v; a[2] = p.c0; a[3] = p.c1; a[4] = p.c2; break;
    case Member::flat: a[0] = p.shade; break;
    }
}

// An edge from p toward q over rows rows: starts exactly at p, no sub-pixel pre-step.
Edge make_edge(const RasterState& state, const TriangleVertex& p, const TriangleVertex& q, std::int32_t rows)
{
    std::int32_t ap[max_attributes], aq[max_attributes];
    gather_attributes(state, p, ap);
    gather_attributes(state, q, aq);
    const int s = state.shift;
    Edge e;
    e.at.x = shift_up(p.x, s);
    e.at.z = shift_up(p.z, 16);
    e.step.x = shift_up(q.x - p.x, s) / rows;
    e.step.z = shift_up(q.z - p.z, 16) / rows;
    for (int i = 0; i < state.attributes; ++i) {
        e.at.a[i] = shift_up(ap[i], s);
        e.step.a[i] = shift_up(aq[i] - ap[i], s) / rows;
    }
    return e;
}

void advance(const RasterState& state, Edge& e, std::int32_t rows)   // rows * step wraps like rows additions
{
    e.at.x += rows * e.step.x;
    e.at.z += rows * e.step.z;
    for (int i = 0; i < state.attributes; ++i)
        e.at.a[i] += rows * e.step.a[i];
}

// 8.8 lane of a fixed-point value: bits 8-23 of 16.16, bits 0-15 of 24.8 (upper bits are masked off).
constexpr std::uint32_t lane(std::int32_t v, int s) { return std::uint32_t(v) >> (s - 8); }

constexpr std::uint32_t texel_index(std::uint32_t row_lane, std::uint32_t column_lane)
{
    return (row_lane & 0xFF00) | ((column_lane >> 8) & 0xFF);
}

// Reads TriangleSetup's sorted copy only through its arguments; writes render_rows[y] and
// render_depth_rows[y] in columns [xl, xr).
void fill_span(const RasterState& state, int y, const EdgePoint& left, const EdgePoint& right)
{
    if (y < 0)
        return;
    const int s = state.shift;
    int xl = left.x >> s, xr = right.x >> s;
    const int w = xr - xl;
    std::int32_t z = left.z, z_step = 0, a[max_attributes], a_step[max_attributes] = {};
    for (int i = 0; i < state.attributes; ++i)
        a[i] = left.a[i];
    if (w != 0) {
        z_step = (right.z - left.z) / w;
        for (int i = 0; i < state.attributes; ++i)
            a_step[i] = (right.a[i] - left.a[i]) / w;
    }
    if (xl < 0) {
        z += -xl * z_step;
        for (int i = 0; i < state.attributes; ++i)
            a[i] += -xl * a_step[i];
        xl = 0;
    }
    if (xr > frame_width)
        xr = frame_width;
    const int count = xr - xl;
    if (count <= 0)
        return;
#if MIRELO_RANGECHECK
    if (y >= frame_height || xl < 0 || xr > frame_width)
        fatal("fill_span: row %d columns %d..%d outside the target", y, xl, xr);
#endif
    Pixel* pixels = render_rows[y] + xl;
    std::int32_t* depth = render_depth_rows[y] + xl;
    const Pixel* texture = state.texture;

    switch (state.member) {
    case Member::textured: {
        std::uint32_t u = lane(a[0], s), v = lane(a[1], s), shade = lane(a[2], s);
        const std::uint32_t du = lane(a_step[0], s), dv = lane(a_step[1], s), dshade = lane(a_step[2], s);
        if (state.span_mode == 0) {
            for (int i = 0; i < count; ++i, z += z_step, u += du, v += dv)
                if (z >= depth[i]) {
                    pixels[i] = texture[texel_index(u, v)];
                    depth[i] = z;
                }
        } else if (state.span_mode == 1) {
            for (int i = 0; i < count; ++i, z += z_step, u += du, v += dv, shade += dshade)
                if (z >= depth[i]) {
                    pixels[i] = mix_bytes(texture[texel_index(u, v)], pixels[i], (shade >> 8) & 0xFF);
                    depth[i] = z;
                }
        } else {
            for (int i = 0; i < count; ++i, z += z_step, u += du, v += dv)
                if (z >= depth[i])
                    pixels[i] = add_bytes_saturating(texture[texel_index(u, v)], pixels[i]);
        }
        break;
    }
    case Member::envmapped: {
        std::uint32_t u = lane(a[0], s), v = lane(a[1], s), eu = lane(a[2], s), ev = lane(a[3], s);
        const std::uint32_t du = lane(a_step[0], s), dv = lane(a_step[1], s);
        const std::uint32_t deu = lane(a_step[2], s), dev = lane(a_step[3], s);
        const Pixel* env = state.env_texture;
        for (int i = 0; i < count; ++i, z += z_step, u += du, v += dv, eu += deu, ev += dev)
            if (z >= depth[i]) {
                pixels[i] = add_bytes_saturating(texture[texel_index(v, u)], env[texel_index(ev, eu)]);
                depth[i] = z;
            }
        break;
    }
    case Member::tinted: {
        std::uint32_t u = lane(a[0], s), v = lane(a[1], s);
        std::uint32_t k0 = lane(a[2], s), k1 = lane(a[3], s), k2 = lane(a[4], s);
        const std::uint32_t du = lane(a_step[0], s), dv = lane(a_step[1], s);
        const std::uint32_t dk0 = lane(a_step[2], s), dk1 = lane(a_step[3], s), dk2 = lane(a_step[4], s);
        for (int i = 0; i < count; ++i, z += z_step, u += du, v += dv, k0 += dk0, k1 += dk1, k2 += dk2)
            if (z >= depth[i]) {
                const Pixel t = texture[texel_index(v, u)];
                // 128 is neutral; the fourth byte is carried through unscaled.
                const std::uint32_t b = std::min(255u, ((t & 0xFF) * ((k0 >> 8) & 0xFF)) >> 7);
                const std::uint32_t g = std::min(255u, (((t >> 8) & 0xFF) * ((k1 >> 8) & 0xFF)) >> 7);
                const std::uint32_t r = std::min(255u, (((t >> 16) & 0xFF) * ((k2 >> 8) & 0xFF)) >> 7);
                pixels[i] = (t & 0xFF000000u) | (r << 16) | (g << 8) | b;
                depth[i] = z;
            }
        break;
    }
    case Member::flat: {
        const Pixel colour = state.colour;
        if (state.span_mode == 0) {
            for (int i = 0; i < count; ++i, z += z_step)
                if (z >= depth[i]) {
                    pixels[i] = colour;
                    depth[i] = z;
                }
        } else {
            std::uint32_t shade = lane(a[0], s);
            const std::uint32_t dshade = lane(a_step[0], s);
            for (int i = 0; i < count; ++i, z += z_step, shade += dshade)
                if (z >= depth[i])
                    pixels[i] = mix_bytes(colour, pixels[i], (shade >> 8) & 0xFF);
        }
        break;
    }
    }
}

// Rows [y, end) between the long and the short edge; false once row 200 is reached.
bool walk_rows(const RasterState& state, Edge& long_edge, Edge& short_edge, int y, int end)
{
    if (y < 0) {   // rows above the screen are only stepped: jump over them at once
        const int skipped = std::min(end, 0) - y;
        advance(state, long_edge, skipped);
        advance(state, short_edge, skipped);
        y += skipped;
    }
    for (; y < end; ++y) {
        if (y >= frame_height)
            return false;
        if (short_edge.at.x < long_edge.at.x)
            fill_span(state, y, short_edge.at, long_edge.at);
        else
            fill_span(state, y, long_edge.at, short_edge.at);
        advance(state, long_edge, 1);
        advance(state, short_edge, 1);
    }
    return true;
}

void draw_triangle(const RasterState& state)
{
    TriangleVertex *a = &TriangleSetup[0], *b = &TriangleSetup[1], *c = &TriangleSetup[2];
    if (a->y > b->y)
        std::swap(*a, *b);
    if (b->y > c->y)
        std::swap(*b, *c);
    if (a->y > b->y)
        std::swap(*a, *b);
    const std::int32_t height = c->y - a->y;
    if (height == 0)
        return;
    Edge long_edge = make_edge(state, *a, *c, height);
    if (b->y != a->y) {
        Edge upper = make_edge(state, *a, *b, b->y - a->y);
        if (!walk_rows(state, long_edge, upper, a->y, b->y))
            return;
    }
    if (c->y != b->y) {
        Edge lower = make_edge(state, *b, *c, c->y - b->y);
        walk_rows(state, long_edge, lower, b->y, c->y);
    }
}

} // namespace

void draw_textured_triangle(const Pixel* texture, std::uint32_t span_mode)
{
    if (span_mode > 2)
        return;
    draw_triangle({Member::textured, 16, 3, texture, nullptr, 0, span_mode});
}

void draw_envmapped_triangle(const Pixel* texture, const Pixel* env_texture)
{
    draw_triangle({Member::envmapped, 16, 4, texture, env_texture, 0, 0});
}

void draw_tinted_triangle(const Pixel* texture)
{
    draw_triangle({Member::tinted, 8, 5, texture, nullptr, 0, 0});
}

void draw_flat_triangle(Pixel colour, std::uint32_t span_mode)
{
    draw_triangle({Member::flat, 16, 1, nullptr, nullptr, colour, span_mode});
}

} // namespace mirelo
