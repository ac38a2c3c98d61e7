#pragma once
// Plain indexed triangle meshes and the generated shapes of the tools, the benchmarks and the tests.
//
// A `TriMesh` is a flat array of positions and a flat array of vertex indices, three per triangle:
// the common ground on which this library and the peer simplifiers are fed and compared. The
// generators are deterministic (no random state): the same arguments give the same mesh, bit for bit.
// They throw std::invalid_argument for sizes that give no mesh or more than 2^31 triangles.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace meshgen {

struct TriMesh {
    std::vector<float> positions;  // x, y, z per vertex
    std::vector<uint32_t> indices; // three vertex indices per triangle, counter-clockwise seen from outside
    std::string name;              // label shown in tables

    std::size_t VertexCount() const { return positions.size() / 3; }
    std::size_t FaceCount() const { return indices.size() / 3; }
};

// A closed torus around the z axis: `rings` segments along the main circle, `sides` around the tube;
// 2 * rings * sides triangles, rings * sides vertices. rings, sides >= 3.
TriMesh MakeTorus(int rings, int sides, float majorRadius = 1.0f, float minorRadius = 0.35f);

// A torus with about `triangles` triangles (at least 18), the tube divided about 4:5 against the ring.
TriMesh MakeTorusWithFaces(std::size_t triangles);

// A closed sphere: an icosahedron split `levels` times (20 * 4^levels triangles, levels 0..9), its
// vertices pushed out to the radius 1 + `bumps` * (a fixed sum of waves over the direction).
TriMesh MakeBumpySphere(int levels, float bumps = 0.05f);

// An open grid over [0, width] x [0, depth] in the plane z = 0, or at the height `height(x, y)` when one
// is given: nx by ny cells, (nx + 1) * (ny + 1) vertices row by row (vertex j * (nx + 1) + i at
// x = width * i / nx, y = depth * j / ny), two triangles per cell, counter-clockwise seen from +z:
// (i, j), (i + 1, j), (i + 1, j + 1) and (i, j), (i + 1, j + 1), (i, j + 1). nx, ny >= 1.
TriMesh MakeGrid(int nx, int ny, double width = 1.0, double depth = 1.0,
                 const std::function<double(double x, double y)>& height = {});

// An open height field over [0, 2] x [0, 1]: nx by ny cells, two triangles per cell, a fixed sum of
// waves as height. Its border is open, so simplifiers must deal with border edges. nx, ny >= 1.
TriMesh MakeTerrain(int nx, int ny);

// A CAD-like part: a box of half-sizes 1 x 0.6 x 0.4 whose edges and corners are rounded with
// radius 0.1. Each side is a grid whose lines run coarse (`flatCells` per side) over the flat part
// and fine (`roundCells` per rounding) across the roundings: large flat faces joined by narrow,
// finely tessellated curved strips. Closed; flatCells, roundCells >= 1.
TriMesh MakeRoundedBox(int flatCells, int roundCells);

// The mesh the tools run on when no file is given: a torus of 100,000 triangles.
TriMesh MakeDefaultMesh();

// Merges vertices with exactly equal positions and drops triangles that use one vertex twice.
// Returns the number of dropped triangles. Indices must be in range (asserted).
std::size_t WeldVertices(TriMesh& mesh);

// Drops vertices that no triangle uses, renumbering the rest in their order. Returns how many went.
std::size_t CompactVertices(TriMesh& mesh);

// The axis-aligned extent of the mesh: the largest of its three sides (0 for no vertex).
double LargestExtent(const TriMesh& mesh);

} // namespace meshgen
