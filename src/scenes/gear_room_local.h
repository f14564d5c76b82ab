// Scene 9's mesh, which its tests read back. Everything else stays private to
// scenes/gear_room.cpp; the textures and tables are in data/gear_room_data.h.
#pragma once

#include "engine3d/engine3d.h"

namespace mirelo {

// Vertices 0..293 the room, 294..1211 the nine gears (102 each), 1212..1526 the nine
// shafts (35 each); faces 0..431 the walls, 432..1295 the gears, 1296..1727 the shafts.
constexpr int gear_room_vertex_count = 1527, gear_room_face_count = 1728;

extern MeshVertex GearRoomVertices[gear_room_vertex_count];   // world units, rebuilt every frame
extern TexCoord GearRoomTexCoords[gear_room_vertex_count];    // the gears' from their first build only
extern MeshFace GearRoomFaces[gear_room_face_count];

} // namespace mirelo
