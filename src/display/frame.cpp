// The frame buffers' clears and the render-target row tables.
#include "display/display.h"

namespace mirelo {

// Clears WorkTarget's pixels and depth together, even while render_rows points into another
// target.
void clear_frame(Pixel colour)
{
    for (int i = 0; i < frame_pixels; ++i) {
        WorkFrame[i] = colour;
        ZBuffer[i] = depth_empty;
    }
}

void clear_zbuffer()
{
    for (int i = 0; i < frame_pixels; ++i)
        ZBuffer[i] = depth_empty;
}

void fill_history_frame(std::uint32_t value)
{
    for (int i = 0; i < frame_pixels; ++i)
        HistoryFrame[i] = value;
}

// Only repoints the row tables, clearing and copying nothing, so target must outlive their use;
// before the first call every row pointer is null.
void set_render_target(RenderTarget& target)
{
    for (int y = 0; y < frame_height; ++y) {
        render_rows[y] = &target.pixels[y * frame_width];
        render_depth_rows[y] = &target.depth[y * frame_width];
    }
}

} // namespace mirelo
