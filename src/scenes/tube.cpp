// Not built yet: the timeline only waits for this scene's position.
#include "scenes/scenes.h"

namespace mirelo {

void tube_init() {}
void tube_run() {}

} // namespace mirelo
