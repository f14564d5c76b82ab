// Placeholder until the 3D engine lands.
#include "engine3d/engine3d.h"

namespace mirelo {

void build_sphere_object() {}

} // namespace mirelo
