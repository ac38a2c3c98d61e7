#pragma once
// `TriangLine`: builds a constrained planar triangulation of lines (polylines of the projected
// plane). Every side of every line becomes a chain of edges; lines that cross (themselves or each
// other) are split at their crossings, overlapping sides count twice. Non-finite points are left out;
// consecutive points closer than the tolerance merge into the first (0.0: only equal points).
//
// The triangulation is made on the first finite point (or the given one is used) and grows its frame
// when later points lie beyond it. Mark (the base) marks faces by link rank; DetachTriang hands the
// triangulation over. Not thread-safe. Nothing throws but allocation.

#include "platform/core/TAry.h"
#include "platform/core/geom/Vector.h"
#include "platform/core/mesh/TriangWithLinkRank.h"

namespace zel {

class TriangLine : public TriangWithLinkRank {
public:
    // Adds into `triang` (the caller keeps it) or, with null, into a triangulation of its own.
    TriangLine(DuPlaneTriang* triang, double tolerance);
    ~TriangLine() override;

    // Adds every line; `closed` joins each line's last point to its first.
    void AddLines(aryptr<const TAry<FPoint>> lines, bool closed);
    void AddLine(aryptr<const FPoint> points, bool closed);

private:
    double tolerance_;
};

} // namespace zel
