#pragma once
// Small indexed triangle meshes for the mesh-model tests, each with a known shape.

#include "platform/core/geom/Vector.h"

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace meshtest {

struct Shape {
    std::string name;
    std::vector<zel::FVector> positions;
    std::vector<uint32_t> indices;
    int FaceCount() const { return int(indices.size() / 3); }
};

Shape SingleTriangle();
// A strip of n quads (2n triangles) along x: every vertex is on the border.
Shape Strip(int n);
// A grid of nx by ny quads over the unit square (border all around).
Shape Grid(int nx, int ny);
// A grid with the two triangles of one inner quad left out: a hole with its own border.
Shape GridWithHole(int nx, int ny);
// A closed UV sphere: `rings` latitude bands, `sides` longitudes, poles as single vertices.
Shape Sphere(int rings, int sides);
// A closed torus of rings x sides quads.
Shape Torus(int rings, int sides);
// Two tetrahedra sharing one vertex: a vertex with two closed fans.
Shape TwoTetrahedraAtVertex();
// Two triangles sharing one vertex and nothing else (a bow tie): a vertex with two open fans.
Shape BowTie();
// A grid whose first face appears twice.
Shape GridWithDuplicateFace(int nx, int ny);
// Three triangles on one edge (a non-manifold edge).
Shape ThreeFacesOnEdge();
// A strip whose second triangle is turned over (inconsistent orientation).
Shape StripWithFlippedFace();

// A shape prints as its name (in test names and failure messages).
inline void PrintTo(const Shape& s, std::ostream* os) {
    *os << s.name;
}

// Every shape above, small enough for exhaustive checks.
std::vector<Shape> AllShapes();

} // namespace meshtest
