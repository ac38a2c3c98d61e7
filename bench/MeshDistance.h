#pragma once
// Sampled surface distance between two triangle meshes: the quality measure of the benchmarks.
//
// Each surface is sampled (all its vertices, plus points spread by area with a fixed seed), and every
// sample's distance to the nearest point of the other surface is found through a uniform grid of that
// surface's triangles. The one-sided results of both directions are combined:
//   hausdorff = the larger of the two one-sided maxima (vertices and area samples),
//   rms       = sqrt of the mean of the two one-sided mean squared distances (area samples only, so
//               that both surfaces weigh the same whatever their vertex counts).
// Deterministic: the same meshes and options give the same numbers, whatever the number of threads.

#include <cstddef>
#include <cstdint>

#include "tools/meshgen/MeshGen.h"

namespace orvbench {

using meshgen::TriMesh;

struct DistanceOptions {
    std::size_t samplesPerSurface = 200000; // area samples on each surface (the vertices come on top)
    uint64_t seed = 1;                      // seed of the sample placement
    unsigned threads = 0;                   // worker threads; 0 picks the hardware's count
};

struct OneSidedDistance {
    double max = 0.0;    // largest sample distance
    double meanSq = 0.0; // mean squared distance of the area samples
};

struct DistanceResult {
    OneSidedDistance ab; // samples of a, measured to b
    OneSidedDistance ba; // samples of b, measured to a
    double hausdorff = 0.0;
    double rms = 0.0;
};

// The nearest-point search over one mesh's triangles. Keeps a reference to `mesh`, which must outlive
// it and stay unchanged. Queries may run from several threads at once.
class SurfaceLocator {
public:
    explicit SurfaceLocator(const TriMesh& mesh);
    ~SurfaceLocator();
    SurfaceLocator(const SurfaceLocator&) = delete;
    SurfaceLocator& operator=(const SurfaceLocator&) = delete;

    // Distance from p to the nearest point of the surface; +infinity for a mesh without triangles.
    double Distance(const double p[3]) const;

private:
    struct Grid;
    Grid* grid_;
};

// Squared distance from p to the triangle (a, b, c); degenerate triangles count as their edges.
double SquaredDistanceToTriangle(const double p[3], const double a[3], const double b[3], const double c[3]);

// Symmetric sampled distance. When exactly one mesh has no triangle, every distance is +infinity;
// when neither has one, every distance is 0.
DistanceResult MeasureDistance(const TriMesh& a, const TriMesh& b, const DistanceOptions& options = {});

} // namespace orvbench
