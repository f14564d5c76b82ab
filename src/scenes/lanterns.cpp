// Not built yet: the timeline only waits for this scene's position.
#include "scenes/scenes.h"

namespace mirelo {

void lanterns_init() {}
void lanterns_run() {}

} // namespace mirelo
