// Not built yet: the timeline only waits for this scene's position.
#include "scenes/scenes.h"

namespace mirelo {

void panel_init() {}
void panel_run() {}

} // namespace mirelo
