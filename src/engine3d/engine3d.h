// The 3D engine: meshes and generators, transform and projection, the triangle
// rasterizers, object drawing and sprites.
#pragma once

#include <cstdint>

#include "common/common.h"

namespace mirelo {

void build_sphere_object();                     // precalculation step 6: the shared SphereObject

} // namespace mirelo
