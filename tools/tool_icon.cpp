// mirelo-tool icon OUT.png: the desktop icon, the title lettering textured as the
// program shows it, centred on a black 256 x 256 square. The title's fill comes from
// a fixed script, so every build makes the same icon.
#include <cstdio>
#include <vector>

#include "platform/files.h"
#include "scenes/end_pictures.h"
#include "tool.h"

namespace mirelo {

namespace {

constexpr int icon_size = 256;
static_assert(title_width <= icon_size && title_height <= icon_size);

} // namespace

int tool_icon(int argc, char** argv)
{
    if (argc != 1) {
        std::fputs("usage: mirelo-tool icon OUT.png\n", stderr);
        return 2;
    }
    if (!tool_precalculate())
        return 1;
    std::vector<Pixel> icon(icon_size * icon_size, 0);
    const int left = (icon_size - title_width) / 2, top = (icon_size - title_height) / 2;
    for (int y = 0; y < title_height; ++y)
        for (int x = 0; x < title_width; ++x)
            icon[(top + y) * icon_size + left + x] = TitleMask[y * title_width + x];
    return write_png_bgr(argv[0], icon_size, icon_size, reinterpret_cast<const std::uint8_t*>(icon.data()),
                         icon_size * 4, 4) ? 0 : 1;
}

} // namespace mirelo
