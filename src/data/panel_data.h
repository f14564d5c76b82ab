// Scene 2's slab: the sizes of its mesh (the mesh, built by panel_init, and the two
// textures that hold the last picture of scene 1 are scene state, in scenes/panel.h).
#pragma once

#include <cstdint>

#include "common/common.h"
#include "engine3d/engine3d.h"

namespace mirelo {

constexpr int panel_vertex_count = 110;   // 5 x 17 along texture A, then 5 x 5 along texture B
constexpr int panel_face_count = 160;     // 128 faces on A, 32 on B

// The u (texture row) of the five points around the slab's cross-section: the two
// broad faces run 199 -> 0 and 0 -> 199, the narrow edges keep one row.
constexpr std::int32_t panel_cross_section_u[5] = {199, 0, 0, 199, 199};

} // namespace mirelo
