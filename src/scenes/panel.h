// Scene 2's cue, its two operations and the state that the tools and tests read
// (its textures and tables); what only its frame loop uses stays in scenes/panel.cpp.
#pragma once

#include "data/panel_data.h"
#include "scenes/scene_cue.h"

namespace mirelo {

void panel_init();   // in the precalculation: its textures and tables
void panel_run();    // its frame loop, called by the timeline

// ---------------------------------------------------------------- state
inline MeshVertex PanelVertices[panel_vertex_count];
inline TexCoord PanelTexCoords[panel_vertex_count];
inline MeshFace PanelFaces[panel_face_count];
inline FaceStyle PanelStyles[panel_face_count];
inline FaceValue PanelValues[panel_face_count];

// Rows 0 .. 199 of the picture; rows 200 .. 255 are never written and stay black.
inline Pixel PanelTextureA[256 * 256];   // columns 0 .. 255 of the picture
inline Pixel PanelTextureB[256 * 256];   // columns 256 .. 319 in its columns 0 .. 63

inline constexpr SceneCue panel_cue = {
    "panel", "The opening picture as a receding panel", 1,
    music_position_of(2, 56), music_position_of(2, 63), 20,
};

} // namespace mirelo
