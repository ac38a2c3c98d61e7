#pragma once
// The generated meshes of tools/meshgen in the mesh model's terms: their positions as vectors.

#include "platform/core/geom/Vector.h"
#include "tools/meshgen/MeshGen.h"

#include <cstddef>
#include <vector>

namespace zel::test {

// The positions of `mesh`, one vector per vertex, in vertex order.
inline std::vector<FVector> PositionsOf(const meshgen::TriMesh& mesh) {
    std::vector<FVector> p;
    p.reserve(mesh.VertexCount());
    for (std::size_t v = 0; v < mesh.VertexCount(); v++)
        p.emplace_back(mesh.positions[3 * v], mesh.positions[3 * v + 1], mesh.positions[3 * v + 2]);
    return p;
}

} // namespace zel::test
