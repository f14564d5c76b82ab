// Not built yet: between the parts the timeline goes straight to the held picture.
#include "scenes/scenes.h"

namespace mirelo {

void build_end_pictures() {}
void end_of_part_one() {}

} // namespace mirelo
