// Not built yet: the timeline only waits for this scene's position.
#include "scenes/scenes.h"

namespace mirelo {

void gear_room_init() {}
void gear_room_run() {}

} // namespace mirelo
