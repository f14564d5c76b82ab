// What the finale shares with the polar plasma, which flashes single frames of the
// finale in during its build-up: the counter that sets each glimpse's moment.
#pragma once

#include <cstdint>

namespace mirelo {

// 36 at program start and never reset. finale_run, called with presentation_suppressed
// set, draws its one frame at anim_time 32 - glimpse_counter; the polar plasma lowers
// it by 3 after every glimpse, so each glimpse shows the hall a little later.
inline std::int32_t glimpse_counter = 36;

} // namespace mirelo
