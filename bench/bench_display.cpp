// The presenter's cost per frame for each output path, into the test backend's screen.
#include <benchmark/benchmark.h>

#include "display/display.h"
#include "platform/test_backend.h"
#include "shell/shell.h"

using namespace mirelo;

namespace {

// Every case starts from the same global state except for depth and halftone. The depth goes to
// both the backend and screen_bpp before the tables are built.
void set_up(int bits, bool halftone)
{
    TestBackend& backend = test_backend_install();
    backend.display_set_mode(bits);
    screen_bpp = std::uint8_t(bits);
    build_presenter_tables();
    halftone_enabled = halftone;
    blend_enabled = 1;
    fade_colour = 0x00101010;
    // The unsigned product wraps at 32 bits, so neighbouring pixels differ widely: 1 gives
    // 0x9E3779B1, 2 gives 0x3C6EF362.
    for (int i = 0; i < frame_pixels; ++i)
        WorkFrame[i] = Pixel(i * 2654435761u);
}

void present(benchmark::State& state, int bits, bool halftone, std::uint8_t blend, std::uint8_t fade)
{
    // Outside the timed loop, so building the tables and filling the frame are not counted.
    set_up(bits, halftone);
    for (auto _ : state) {
        present_frame(blend, fade);
        benchmark::DoNotOptimize(WorkFrame[0]);
    }
    // This global outlives the case, so halftone is not left on.
    halftone_enabled = 0;
}

} // namespace

// After the name come bits, halftone, blend and fade.
BENCHMARK_CAPTURE(present, plain_32, 32, false, 0, 0)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(present, plain_24, 24, false, 0, 0)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(present, blend_32, 32, false, 1, 0)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(present, fade_add_32, 32, false, 0, 1)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(present, blend_fade_subtract_24, 24, false, 1, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(present, halftone_32, 32, true, 0, 0)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(present, halftone_24, 24, true, 0, 0)->Unit(benchmark::kMicrosecond);
