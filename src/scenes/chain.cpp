// Not built yet: the timeline only waits for this scene's position.
#include "scenes/scenes.h"

namespace mirelo {

void chain_init() {}
void chain_run() {}

} // namespace mirelo
