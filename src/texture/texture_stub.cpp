// Placeholder until texture generation lands.
#include "texture/texture.h"
#include "shell/shell.h"

namespace mirelo {

void set_texture_size(int width, int height)
{
    texture_width = width;
    texture_height = height;
    // The stride counts bytes, four to a pixel, so the 256 x 256 set at start-up gives 1024.
    texture_stride = width * 4;
    texture_pixels = width * height;
}

void build_flare_map() {}
void init_texture_tables() { set_texture_size(256, 256); }

// Writes no pixel: the target keeps what it held.
void generate_texture(const std::int16_t*, Pixel*)
{
    if (quit_requested)
        return;
    dispatch_pending_messages();
    show_loading_count();
}

} // namespace mirelo
