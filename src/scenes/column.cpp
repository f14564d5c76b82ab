// Not built yet: the timeline only waits for this scene's position.
#include "scenes/scenes.h"

namespace mirelo {

void column_init() {}
void column_run() {}

} // namespace mirelo
