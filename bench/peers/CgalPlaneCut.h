#pragma once
// CGAL's cut of a closed triangle mesh along a plane (Polygon_mesh_processing::split with a plane,
// CGAL 5.5: the mesh is corefined with the plane clipped to a box around it, then split along the
// intersection edges, which it duplicates). Benchmark-only peer: never linked into the library.

#include "tools/meshgen/MeshGen.h"

#include <array>
#include <cstddef>
#include <memory>

namespace orvbench {

// What one cut made: the faces it added and the length of the cut curve (each intersection edge
// once, though the split leaves it twice, as two border edges).
struct PlaneCutResult {
    std::size_t facesAdded = 0;
    double cutLength = 0.0;
};

class CgalPlaneCut {
public:
    // Builds CGAL's half-edge mesh of `mesh` (consistently oriented, manifold, closed).
    explicit CgalPlaneCut(const meshgen::TriMesh& mesh);
    ~CgalPlaneCut();
    CgalPlaneCut(const CgalPlaneCut&) = delete;
    CgalPlaneCut& operator=(const CgalPlaneCut&) = delete;

    // A fresh copy of the loaded mesh, to be cut next (not timed by the callers).
    void Reset();
    // Cuts the copy along the plane through `point` with normal `normal`.
    void Cut(const std::array<double, 3>& point, const std::array<double, 3>& normal);
    // The faces added and the cut length of the last Cut.
    PlaneCutResult Result() const;

private:
    struct Meshes;
    std::unique_ptr<Meshes> m_;
};

} // namespace orvbench
