// Not built yet: the timeline only waits for this scene's position.
#include "scenes/scenes.h"

namespace mirelo {

void bouncing_balls_init() {}
void bouncing_balls_run() {}

} // namespace mirelo
