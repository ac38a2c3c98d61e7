/*
 * Builds the small triangle meshes that the mesh tests run on, each as a name, a list of positions
 * and three indices per face. Some come from the mesh generator, some are written out by hand, and
 * several take a generated grid and edit its index list to plant one irregularity. AllShapes
 * gathers a fixed selection for parameterised tests, from regular surfaces to edges and vertices
 * that are not manifold. The editing functions rely on the order in which the grid stores its
 * quads, six indices each.
 */
#include "MeshShapes.h"

#include "tests/support/GeneratedMeshes.h"
#include "tools/meshgen/MeshGen.h"

#include <cmath>
#include <utility>

namespace meshtest {

using zel::FVector;

Shape SingleTriangle() {
    return {"SingleTriangle", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 2}};
}

namespace {

// A generated mesh as a shape of the given name.
Shape FromGenerated(std::string name, const meshgen::TriMesh& mesh) {
    return {std::move(name), zel::test::PositionsOf(mesh), mesh.indices};
}

} // namespace

Shape Grid(int nx, int ny) {
    return FromGenerated("Grid" + std::to_string(nx) + "x" + std::to_string(ny), meshgen::MakeGrid(nx, ny));
}

// A grid one quad high under another name: n quads give 2n faces and 2(n + 1) vertices.
Shape Strip(int n) {
    Shape s = Grid(n, 1);
    s.name = "Strip" + std::to_string(n);
    return s;
}

Shape GridWithHole(int nx, int ny) {
    Shape s = Grid(nx, ny);
    s.name = "GridWithHole";
    // Quads are stored row by row with 6 indices each. For 4 x 4 this is 2 * 4 + 2 = 10, so
    // indices 60 to 65 go. The grid must be at least 3 x 3, since in a 2 x 2 one the same formula
    // picks a corner quad.
    int q = (ny / 2) * nx + nx / 2; // an inner quad
    s.indices.erase(s.indices.begin() + 6 * q, s.indices.begin() + 6 * q + 6);
    return s;
}

Shape Sphere(int rings, int sides) {
    Shape s;
    s.name = "Sphere" + std::to_string(rings) + "x" + std::to_string(sides);
    const float pi = 3.14159265f;
    s.positions.push_back(FVector(0, 0, 1));
    for (int r = 1; r < rings; r++) {
        float th = pi * float(r) / float(rings);
        for (int k = 0; k < sides; k++) {
            float ph = 2 * pi * float(k) / float(sides);
            s.positions.push_back(
                FVector(std::sin(th) * std::cos(ph), std::sin(th) * std::sin(ph), std::cos(th)));
        }
    }
    s.positions.push_back(FVector(0, 0, -1));
    uint32_t south = uint32_t(s.positions.size() - 1);
    // Ring r starts after the north pole and the r - 1 rings before it. The modulo closes the
    // seam: with 6 sides, ring(2, 6) is 1 + 6 + 0 = 7, the same as ring(2, 0).
    auto ring = [&](int r, int k) { return uint32_t(1 + (r - 1) * sides + (k % sides)); };
    for (int k = 0; k < sides; k++)
        s.indices.insert(s.indices.end(), {0, ring(1, k), ring(1, k + 1)});
    // Joins neighbouring rings with two triangles per side. With only 2 rings there is a single
    // circle and this loop does nothing, leaving just the two caps.
    for (int r = 1; r + 1 < rings; r++)
        for (int k = 0; k < sides; k++) {
            s.indices.insert(s.indices.end(), {ring(r, k), ring(r + 1, k), ring(r + 1, k + 1)});
            s.indices.insert(s.indices.end(), {ring(r, k), ring(r + 1, k + 1), ring(r, k + 1)});
        }
    for (int k = 0; k < sides; k++)
        s.indices.insert(s.indices.end(), {ring(rings - 1, k), south, ring(rings - 1, k + 1)});
    return s;
}

Shape Torus(int rings, int sides) {
    return FromGenerated("Torus" + std::to_string(rings) + "x" + std::to_string(sides),
                         meshgen::MakeTorus(rings, sides, 1.0f, 0.3f));
}

Shape TwoTetrahedraAtVertex() {
    Shape s;
    s.name = "TwoTetrahedraAtVertex";
    s.positions = {{0, 0, 0},      {1, 0, 0.2f},   {0, 1, 0.2f},      {0.3f, 0.3f, 1},
                   {-1, 0, -0.2f}, {0, -1, -0.2f}, {-0.3f, -0.3f, -1}};
    // Vertex 0 is the apex shared by both.
    auto tet = [&](uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
        // Each of the six edges is used by two faces in opposite directions, so the surface is
        // closed and evenly wound. Vertex 0 ends up with two separate fans of three faces.
        s.indices.insert(s.indices.end(), {a, c, b, a, b, d, a, d, c, b, c, d});
    };
    tet(0, 1, 2, 3);
    tet(0, 4, 5, 6);
    return s;
}

// The two triangles meet only at vertex 0 and share no edge, so neither can be reached from the
// other by crossing edges.
Shape BowTie() {
    return {"BowTie",
            {{0, 0, 0}, {1, -0.5f, 0}, {1, 0.5f, 0}, {-1, 0.5f, 0}, {-1, -0.5f, 0}},
            {0, 1, 2, 0, 3, 4}};
}

Shape GridWithDuplicateFace(int nx, int ny) {
    Shape s = Grid(nx, ny);
    s.name = "GridWithDuplicateFace";
    // Repeats the first triangle with the same winding, so two faces have identical corners.
    s.indices.insert(s.indices.end(), {s.indices[0], s.indices[1], s.indices[2]});
    return s;
}

// All three faces use the edge between vertices 0 and 1. The first and third run along it from 0
// to 1, the second from 1 to 0.
Shape ThreeFacesOnEdge() {
    return {"ThreeFacesOnEdge",
            {{0, 0, 0}, {1, 0, 0}, {0.5f, 1, 0}, {0.5f, -1, 0}, {0.5f, 0, 1}},
            {0, 1, 2, 1, 0, 3, 0, 1, 4}};
}

Shape StripWithFlippedFace() {
    Shape s = Strip(3);
    s.name = "StripWithFlippedFace";
    // Indices 3 to 5 are the second face, and swapping its last two corners reverses its winding
    // against its neighbours.
    std::swap(s.indices[4], s.indices[5]);
    return s;
}

std::vector<Shape> AllShapes() {
    return {SingleTriangle(),
            Strip(4),
            Grid(3, 2),
            GridWithHole(4, 4),
            Sphere(4, 6),
            Torus(6, 4),
            TwoTetrahedraAtVertex(),
            BowTie(),
            GridWithDuplicateFace(2, 2),
            ThreeFacesOnEdge(),
            StripWithFlippedFace()};
}

} // namespace meshtest
