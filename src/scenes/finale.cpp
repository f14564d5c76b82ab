// Not built yet: the timeline only waits for this scene's position.
#include "scenes/scenes.h"

namespace mirelo {

void finale_init() {}
void finale_run() {}

} // namespace mirelo
