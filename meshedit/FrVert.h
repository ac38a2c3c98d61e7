#pragma once
// `FrVert`: the vertex record of the face-tree freezer (DuFreezer.h). A record stands for one corner
// of a face being split or for a new vertex computed between corners; the freezer reads corner
// records from the mesh (DuFreezer::GetFace, through DuTrans::GetFace), interpolates new ones
// (SetVert) and makes mesh vertices and faces from them (AddVert, AddFace).
//
// The first five fields are the renderer's vertex record (normal, texture coordinate, colour,
// position, one word), so a record can be drawn as it is; the last three tie it to the mesh. Which
// of the attribute fields are meaningful is said by the freezer's attribute flags
// (FACE_ATTR_TXT_COORDS, FACE_ATTR_NORMALS, FACE_ATTR_COLORS of DuTrans.h); the position always is.
// Plain data: copied by value, owns nothing.

#include "platform/core/geom/Vector.h"

#include <type_traits>

namespace zel {

struct DuVert;

struct FrVert {
    FVector normal;                   // corner normal (unit length after interpolation)
    FPoint tcoord;                    // texture coordinate
    float color[4] = {0, 0, 0, 1.0f}; // the first three are the vertex colour the object keeps
    FVector position;                 // object-space position
    int user = 0;                     // for the caller (the contour cut keeps its point index here)
    DuVert* vert = nullptr;           // the mesh vertex, null until it exists
    int txtIdx = -1;                  // per-face texture-coordinate index, -1 for none
    float weight = 0.0f;              // vertex-selection weight
};

static_assert(std::is_standard_layout_v<FrVert>, "FrVert is handed out as plain data");

} // namespace zel
