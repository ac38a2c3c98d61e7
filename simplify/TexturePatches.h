#pragma once
// The texture patches of an object, which the simplifier keeps apart when it moves texture indices.

#include "platform/core/TAry.h"

namespace zel {

class DuTrans;

// Groups the faces into texture patches: faces joined across edges, of one part, and not across a
// texture seam. `patches` gets one number per face id; an object without parts is left alone.
// An object with per-vertex texture coordinates and no per-corner indices gets per-corner indices
// first (each corner the index of its vertex). Every texture-coordinate index of a face whose part
// has no texture becomes -1.
void FindTexturePatches(TAry<int>& patches, DuTrans* object);

} // namespace zel
