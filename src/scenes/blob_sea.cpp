// Not built yet: the timeline only waits for this scene's position.
#include "scenes/scenes.h"

namespace mirelo {

void blob_sea_init() {}
void blob_sea_run() {}

} // namespace mirelo
