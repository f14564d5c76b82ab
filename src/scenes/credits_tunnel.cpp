// Not built yet: the timeline only waits for this scene's position.
#include "scenes/scenes.h"

namespace mirelo {

void credits_tunnel_init() {}
void credits_tunnel_run() {}

} // namespace mirelo
