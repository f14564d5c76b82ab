// Not built yet: the timeline only waits for this scene's position.
#include "scenes/scenes.h"

namespace mirelo {

void glow_sprites_init() {}
void glow_sprites_run() {}

} // namespace mirelo
