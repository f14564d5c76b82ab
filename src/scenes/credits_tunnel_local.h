// The parts of scene 3's state that its tests read (its textures are in
// scenes/credits_tunnel.h). Everything else stays private to scenes/credits_tunnel.cpp.
#pragma once

#include <cstdint>

#include "common/common.h"
#include "engine3d/engine3d.h"

namespace mirelo {

constexpr int credits_max_vertices = 8000, credits_max_faces = 6000;
constexpr int tunnel_vertex_count = 858, tunnel_face_count = 1536;

// Where the camera is at each 1/80 s of scene time: flight in, sway, turn, flight
// back, sway. Positions in tunnel units before the scene's 0.2 scale.
struct CameraKey { float pos_x, pos_y, z_offset, target_x, target_y, target_z; };
constexpr int camera_key_count = 5246;
extern CameraKey CameraKeys[camera_key_count];

// The mesh: the tunnel in [0, 858) of the vertices and [0, 1536) of the faces, the
// current word's cubes after it, up to the two counts. Base positions, before the
// per-frame wobble and flight.
extern MeshVertex CreditsBaseVertices[credits_max_vertices];
extern int credits_vertex_count, credits_face_count;

// The next word of the credits and where its text starts; never rewound, so each
// word is shown once per run of the program.
extern int credits_word_index, credits_text_offset;
extern int credits_stage;                    // 0 .. 6: how many words have come so far this run

// Replaces the current word by the next one; after the last it only clears the word.
void build_credits_word();

} // namespace mirelo
