// Temporary: the shell's operations while the real ones are written.
#include "shell/shell.h"
#include "display/display.h"

namespace mirelo {

// Gives the same answer on every call, so a loop that waits here for the position to advance would
// never see it move.
int music_position() { return music_position_none; }
// Returns at once, but still stores its second argument in scene_parameter, the one lasting effect
// among these functions.
void wait_for_music(int, int parameter) { scene_parameter = parameter; }
double tick_time() { return 0; }
void start_scene_timer() {}
void update_scene_time() {}
void window_procedure(const WindowMessage&) {}
void dispatch_pending_messages() {}
void show_loading_count() {}
void clear_screen() {}
void wait_vertical_blank() {}
void start_music(const std::uint8_t*, std::uint32_t) {}
int run_demo() { return 0; }
// Reports failure without opening anything, so a caller that tests the result goes no further.
bool start_up() { return false; }
void precalculate() {}

void clear_frame(Pixel) {}
void clear_zbuffer() {}
void fill_history_frame(std::uint32_t) {}
void set_render_target(RenderTarget&) {}
void build_presenter_tables() {}
void present_frame(std::uint8_t, std::uint8_t) {}
void crossfade_picture() {}
void start_fade_ramp() {}
void update_fade_ramp(std::int32_t, std::int32_t, std::int32_t) {}
void blur_frame(int, Pixel*) {}
void start_dissolve() {}
void dissolve_step(float, const Pixel*, const Pixel*) {}

} // namespace mirelo
