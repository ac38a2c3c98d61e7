#pragma once
// Measures over a mesh: corner weights of every face and the distance map along the edges.

#include "platform/core/TAry.h"
#include "platform/core/geom/Vector.h"

namespace zel {

class DuTriang;
class DuTrans;
struct DuVert;

// For every live face, the three corner weights of GetFWeights over `positions` (by vertex id),
// stored at the face id; `out` is sized to the face id span (faces with a vertex outside the
// positions get (1/3, 1/3, 1/3)).
void ComputeFWeights(const DuTriang& mesh, aryptr<const FVector> positions, TAry<FVector>& out);

// The shortest distance from any of `sources` to every vertex, along the edges of the live faces,
// edge lengths measured between `positions` (by vertex id). `out` is sized to the vertex id span;
// a vertex no path reaches (or without a position) gets FLT_MAX, a source 0. Null sources and
// sources outside the span are ignored.
void GetDistMap(const DuTrans* obj, aryptr<DuVert* const> sources, aryptr<const FVector> positions,
                TAry<float>& out);

// Repairs the links of a mesh whose faces were edited without keeping the fan cycles (corners
// swapped, neighbour slots cleared): with mode -1 the live faces are always relinked from their
// vertices; with any other mode only when the topology check fails. A history that cannot survive
// the relink is deleted first. Answers whether the mesh was relinked.
bool FixHXMTriang(DuTrans* obj, int mode);

} // namespace zel
