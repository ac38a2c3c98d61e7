#pragma once
// One contestant of the simplification comparison: this library or a peer library, behind one face.
//
// A run is three steps, so that the benchmark times only the simplification itself:
//   Load(mesh)          builds the contestant's own mesh structure (not timed),
//   Simplify(faces)     reduces it to at most about `faces` triangles (timed),
//   Result()            hands back what is left as a plain mesh (not timed).
// Load may be called again to start a new run. Errors of a contestant throw std::runtime_error.

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "tools/meshgen/MeshGen.h"

namespace orvbench {

using meshgen::TriMesh;

class Simplifier {
public:
    virtual ~Simplifier() = default;
    virtual std::string Name() const = 0;
    virtual void Load(const TriMesh& mesh) = 0;
    virtual void Simplify(std::size_t targetFaces) = 0;
    virtual TriMesh Result() const = 0;
    // Input triangles the contestant could not take (non-manifold or duplicate faces); 0 for most.
    virtual std::size_t RejectedFaces() const { return 0; }
};

// This library's cost methods: the default quadric method, the vertex-moving quadric method and the
// non-manifold method with its edge flops.
enum class OrvMethod { Quadric, Moving, NonManifold };

// This library: `history` false shrinks the mesh to the target; true keeps the removal as a
// progressive history and moves it to the target. `smooth` gives the object one normal per vertex
// first (without, it has no smoothing information: every edge is a crease to the quadric methods).
// The result is owned by the caller.
std::unique_ptr<Simplifier> MakeOrvlibSimplifier(bool history, OrvMethod method = OrvMethod::Quadric,
                                                 bool smooth = false);
// This library's distance-limited method: Simplify removes every edge at most `distance` long and
// ignores its face target. The result is owned by the caller.
std::unique_ptr<Simplifier> MakeOrvlibDistanceSimplifier(double distance);

// The peers; each result is owned by the caller.
std::unique_ptr<Simplifier> MakeMeshoptSimplifier();
// OpenMesh's quadric decimater; `normalFlip` adds its module that refuses collapses turning a face
// normal by more than its default angle.
std::unique_ptr<Simplifier> MakeOpenMeshSimplifier(bool normalFlip);
std::unique_ptr<Simplifier> MakeCgalSimplifier();
// CGAL's edge collapse with the Lindstrom-Turk cost and placement.
std::unique_ptr<Simplifier> MakeCgalLindstromTurkSimplifier();
// CGAL's shortest-edge collapse (edge-length cost, midpoint placement) that stops, by its edge-length
// stop predicate, once the shortest edge left is longer than `distance`; the face target is ignored.
std::unique_ptr<Simplifier> MakeCgalEdgeLengthSimplifier(double distance);

} // namespace orvbench
