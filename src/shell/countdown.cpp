// The loading count-down: a large number falling from 100, one step per patch and texture.
#include "common/common.h"
#include "shell/shell.h"

namespace mirelo {

void show_loading_count()
{
    int n = std::uint8_t(truncate_to_int(loading_count));
    loading_text[1] = char('0' + n / 100);
    loading_text[2] = char('0' + n / 10 % 10);
    loading_text[3] = char('0' + n % 10);
    loading_count = loading_count + loading_step;
    // The grey follows the count already decreased; below zero it wraps, which only a 70th step would show.
    std::uint8_t grey = std::uint8_t(truncate_to_int(double(loading_count) * 2.55) & 0xFF);
    int width = 0, height = 0;
    display_measure_text(loading_text, 5, &width, &height);
    display_draw_text((screen_width - width) / 2, (screen_height - height) / 2, loading_text, 5, grey);
}

} // namespace mirelo
