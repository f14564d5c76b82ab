// Not built yet: the timeline only waits for this scene's position.
#include "scenes/scenes.h"

namespace mirelo {

void polar_plasma_init() {}
void polar_plasma_run() {}

} // namespace mirelo
