#pragma once
// Topology operations on fan cycles: listing fans and neighbours, the split reference of a
// collapse, edge flops and flips, corner replacement and insertion, border flags.
//
// All follow CONVENTIONS.md. A "fan corner" (F, c) stands for F.v[next(c)] and its successor is
// F.n[prev(c)]. The corner-edit operations (ReplaceCorner, Replace2Corners, InsertAfter) instead
// take "vertex corners": (F, i) names the vertex F.v[i]; its fan corner is (F, prev(i)) and its
// successor slot F.n[next(i)]. None of these allocate except to grow the caller's output arrays;
// none throw. Walks are bounded by the caller's mesh: a broken cycle (which `Invariant` reports)
// may end a walk early but never loops forever.

#include "platform/core/TAry.h"
#include "platform/core/geom/Vector.h"
#include "platform/core/mesh/DuFace.h"

#include <cstdint>

namespace zel {

class DuTriang;

// The fan corners of the cycle through `start`, in successor order from `start` (removed faces
// included). `out` is emptied first; a null start gives an empty list.
void GetSpotFaces(DuEFace* start, TAry<DuEFace*>& out);

// The number of corners in the cycle through `start` (0 for null).
int GetSpotSize(DuEFace* start);

// The neighbour vertices of the fan through `start`, each once, in a fixed order around the vertex:
// for each fan corner (F, c) from `start` on, first F.v[prev(c)] when F's entry slot c does not
// point back (the start of an open fan), then F.v[c]. `out` is emptied first.
void GetSpotVerts(DuEFace* start, PtrTAry<DuVert>& out);

// Appends `v` unless the list holds it already; answers whether it was appended.
bool InsertUniqueVert(PtrTAry<DuVert>& list, DuVert* v);

// The split reference of a collapse for the vertex whose fan holds `entry`, in slot form: (F, j)
// names the slot F.n[j], which holds the successor of fan corner (F, next(j)). Walking the cycle
// from `entry`, the answer is the slot of
//   1. the first corner of a live face (no FACE_REMOVED) whose successor's face is removed: the
//      gap the removed faces will leave; else
//   2. the first live corner whose successor slot does not point back (a border closing); else
//   3. the first live corner;
// null when `entry` is null or the cycle has no live face. Exchanging the contents of the split
// slots of two vertices (after the removed faces left their cycles) splices their fans into one;
// exchanging them again separates them.
DuEFace* FindSplit(DuEFace* entry);

// Whether the edge opposite corner i of F may be flopped: F and the face F' across it are live,
// point at each other, hold four distinct vertices, and (for each array that is not empty) have the
// same smoothing-group id, the same part index, and the same texture indices at the two shared
// vertices. Arrays are indexed by face id.
bool CanNonManifoldFlip(DuEFace* corner, aryptr<const uint32_t> smoothIds, aryptr<const uint32_t> partIds,
                        aryptr<const IVector> texIdx);

// Flops the edge opposite corner (F, i): with F = (a at i, b at next(i), p at prev(i)) and the face
// across it F' = (o at j, p at next(j), b at prev(j)), F becomes (o, a, b) and F' becomes (o, p, a)
// at the same corner positions, so p's fan loses F and the edge b-p is replaced by a-o. All fan
// cycles stay valid; texture index triples (when `texIdx` is not empty, by face id) move with the
// vertices; corner-table entries (when `vertCorners` is not empty, by vertex id) that named a
// corner of F or F' are renewed. Answers false and changes nothing when the slot does not point
// back or the vertices are not distinct. Face and corner arithmetic is relative to i and j, so a
// flop commutes with rotating the faces' corners.
bool NonManifoldFlop(DuEFace* corner, aryptr<IVector> texIdx, aryptr<DuEFace*> vertCorners);

// The exact inverse of NonManifoldFlop(F, i) when called with (F, prev(i)) right after it: the
// faces, neighbour slots and texture indices are restored bit for bit (texture indices exactly when
// the flop was allowed by CanNonManifoldFlip). Answers false and changes nothing when the slot
// across the edge opposite the corner does not point back.
bool NonManifoldFlip(DuEFace* corner, aryptr<IVector> texIdx, aryptr<DuEFace*> vertCorners);

// ---- Corner edits (vertex corners, see above) ----
// Replaces `a` by `b` in a's cycle: a's predecessor now leads to b, and b's successor slot takes
// a's. a's own slot is left as it was, so ReplaceCorner(b, a) undoes the call.
void ReplaceCorner(DuEFace* a, DuEFace* b);
// Replaces `a` by `b` followed by `c`; Replace2Corners(b, a) undoes it.
void ReplaceCorner(DuEFace* a, DuEFace* b, DuEFace* c);
// Replaces `b` and its successor by `a`, leaving their slots as they were.
void Replace2Corners(DuEFace* b, DuEFace* a);
// Inserts b (then c, then d) after a in a's cycle: the last inserted takes a's old successor.
// Setting a's successor slot back to the last argument's successor slot undoes it.
void InsertAfter(DuEFace* a, DuEFace* b);
void InsertAfter(DuEFace* a, DuEFace* b, DuEFace* c);
void InsertAfter(DuEFace* a, DuEFace* b, DuEFace* c, DuEFace* d);

// Starts the cycle of a new vertex: the vertex corners corners[0..n-1] (n >= 1) follow each other
// in that order and the last leads back to the first. Their faces must hold the vertex at those
// corners; the slots written are the corners' successor slots only.
void ConstructSpot(DuEFace* const* corners, int n);
void ConstructSpot(DuEFace* a, DuEFace* b);
void ConstructSpot(DuEFace* a, DuEFace* b, DuEFace* c);

// ---- Border flags ----
// Sets VERT_BORDER on the vertex of fan corner `entry` when a successor slot of its cycle does
// not point back, clears it otherwise. Nothing for null.
void UpdateEdgeFlag(DuEFace* entry);
// Clears VERT_BORDER on the live vertices, then sets it on both ends of every live face's slot
// that does not point back.
void UpdateEdgeFlags(DuTriang& mesh);
// One fan corner per vertex id (null for a vertex without a live face): for every live face in list
// order, v[0] gets (F, 2), v[1] (F, 0), v[2] (F, 1), so the last face in list order wins.
void GetVFacesHXM(const DuTriang& mesh, TAry<DuEFace*>& out);

} // namespace zel
