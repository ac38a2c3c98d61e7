#pragma once
// Small meshes built in code for the simplification and history tests, and an exact snapshot of a
// mesh for bit-for-bit comparisons.

#include "platform/core/mesh/DuTrans.h"
#include "platform/core/mesh/VirtHistory.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zel::testmesh {

// A wavy grid of nx * ny quads (two triangles each): a mesh with a border.
std::unique_ptr<DuTrans> Grid(int nx, int ny, float wave = 0.2f);
// A closed torus of n * m quads.
std::unique_ptr<DuTrans> Torus(int n, int m);
// A grid of two textured parts side by side whose texture indices differ along the middle column
// (a seam), with per-corner texture indices.
std::unique_ptr<DuTrans> TexturedGrid(int nx, int ny, float wave = 0.15f, bool extraPart = true);
// A closed box of size sx * sy * sz, every side a grid of cells (nx, ny, nz per axis).
std::unique_ptr<DuTrans> Box(int nx, int ny, int nz, float sx, float sy, float sz);
// A flat grid in the plane z = 0.
std::unique_ptr<DuTrans> FlatGrid(int nx, int ny);
// A mesh from explicit positions and triangles.
std::unique_ptr<DuTrans> FromTriangles(const std::vector<FVector>& p, const std::vector<uint32_t>& idx);
// Three sheets of nx * ny quads sharing one edge line (a non-manifold spine).
std::unique_ptr<DuTrans> Book(int nx, int ny);
// Two grids side by side whose facing borders have coincident vertices (not joined by edges).
std::unique_ptr<DuTrans> SplitGrid(int nx, int ny);

// The live vertices by id, sized by the id span; null for an id no live vertex has.
std::vector<DuVert*> VertsById(const DuTrans& o);

// Every field the history must restore, flattened: lists, ids, flags, vertex and neighbour slots
// (as face id and corner), next links, texture indices, face normals, positions.
std::vector<int64_t> Snapshot(const DuTrans& o);
// The index of the first difference of two snapshots, -1 when equal.
long FirstDifference(const std::vector<int64_t>& a, const std::vector<int64_t>& b);

} // namespace zel::testmesh
