#pragma once
// `VRVert`: the vertex record a renderer draws and a face-drawing hook receives: normal, texture
// coordinate, colour, position and one word for the caller. Which attributes are meaningful is said
// by the format flags of the pass (VRVERT_...). Plain data, copied by value.

#include "platform/core/geom/Vector.h"

#include <type_traits>

namespace zel {

// Format flags of a drawing pass: which attributes the vertices carry, and whether a face normal is
// set before each face.
enum : int {
    VRVERT_TCOORDS = 1,
    VRVERT_NORMAL = 2,
    VRVERT_COLOR = 4,
    VRVERT_FACE_NORMAL = 0x10,
};

struct VRVert {
    FVector normal;
    FPoint tcoord;
    float color[4] = {0, 0, 0, 1.0f};
    FVector position;
    int user = 0;
};

static_assert(std::is_standard_layout_v<VRVert>, "VRVert is handed out as plain data");

} // namespace zel
