// Not built yet: the timeline only waits for this scene's position.
#include "scenes/scenes.h"

namespace mirelo {

void spike_star_init() {}
void spike_star_run() {}

} // namespace mirelo
