#pragma once
// Helpers of the mesh-model tests: building objects from shapes and snapshots that compare meshes
// field by field.

#include "MeshShapes.h"

#include "platform/core/mesh/DuTrans.h"

#include <memory>
#include <string>
#include <vector>

namespace meshtest {

std::unique_ptr<zel::DuTrans> Build(const Shape& s);

// Faces and vertices of the lists as plain numbers (ids, flags, vertex ids, neighbour face id and
// corner), in list order: equal snapshots mean equal meshes.
struct Snapshot {
    std::vector<int> words;
    bool operator==(const Snapshot& o) const { return words == o.words; }
};
Snapshot Take(const zel::DuTriang& m);

// Every face of the list, in list order.
std::vector<zel::DuFace*> Faces(const zel::DuTriang& m);
std::vector<zel::DuVert*> Verts(const zel::DuTriang& m);

// The full check of every convention; "" when all hold.
std::string Check(const zel::DuTriang& m);

} // namespace meshtest
