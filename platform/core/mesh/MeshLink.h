#pragma once
// Neighbour linking: fills the neighbour slots of a set of faces from their vertices, by the
// conventions of CONVENTIONS.md. One operation shared by every builder of meshes (tests, readers,
// benchmarks, the object builder) and by repairs that relink a mesh.
//
// Rules, in short: a directed edge a->b of one face is paired with a directed edge b->a of another
// face (or of the same face); when an edge carries more faces, the k-th a->b in face order pairs
// with the k-th b->a; edges a->a and edges left over are border edges. Paired slots point at each
// other (mutual). Every border slot closes the fan of the vertex it serves: it holds the first
// corner of that vertex's open fan (a non-mutual reference).

#include "platform/core/mesh/DuFace.h"

#include <cstdint>

namespace zel {

class DuTriang;

// Links the `n` faces `faces[0..n-1]` among themselves; every vertex id must be below `vertIdSpan`
// (asserted in debug builds; callers validate outside input). Slots of the faces are overwritten;
// no other face is touched. Runs in O(n + vertIdSpan) time apart from edges carrying many faces.
void LinkFaces(DuFace* const* faces, int n, int vertIdSpan);

// The same for `n` faces at consecutive addresses.
void LinkFaceRun(DuFace* faces, int n, int vertIdSpan);

// Relinks every live face of the mesh (the faces of its list).
void RelinkMesh(DuTriang& mesh);

// Builds the records of a mesh from indexed triangles: `numVerts` vertices with ids 0..numVerts-1
// (list in id order), `numFaces` faces with ids 0..numFaces-1 (list in id order, face i holding
// indices[3i], [3i+1], [3i+2] at corners 0, 1, 2), linked; whatever the mesh held before is
// dropped. Throws ErrorX "Vertex index out of range in face N" for an index >= numVerts and
// "Invalid mesh size" for counts that are negative or above 2^29 faces, before anything changes.
// A face that uses a vertex twice is linked (its self edge is a border) but fails the checks:
// DuTrans::BuildFromTriangles refuses such faces.
void BuildTriang(DuTriang& mesh, const uint32_t* indices, int numFaces, int numVerts);

} // namespace zel
