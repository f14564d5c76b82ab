// Not built yet: the timeline only waits for this scene's position.
#include "scenes/scenes.h"

namespace mirelo {

void fan_tunnel_init() {}
void fan_tunnel_run() {}

} // namespace mirelo
