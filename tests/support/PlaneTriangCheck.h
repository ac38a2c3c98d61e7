#pragma once
// Checks of a planar triangulation built from lines (DuPlaneTriang, TriangLine), shared by the tests
// and the fuzz target: the triangulation's own rules (CheckMessage) and that every line side is a
// chain of edges with side counts.

#include "platform/core/TAry.h"
#include "platform/core/geom/Vector.h"
#include "platform/core/mesh/DuPlaneTriang.h"

#include <string>
#include <vector>

namespace zel::test {

struct LineSide {
    DPoint a, b;
};

// The sides of the lines as TriangLine adds them: finite points only, consecutive equal points
// merged, with the closing side when `closed`.
std::vector<LineSide> SidesOf(aryptr<const TAry<FPoint>> lines, bool closed);

// The distance a chain vertex may lie off its side: `relative` times the side's largest coordinate
// magnitude plus `absolute` (crossings are rounded to float).
struct ChainTolerance {
    double relative = 1e-5;
    double absolute = 1e-44;
};

// "" when, for every side a..b (a != b), a path of edges with a side count runs from a's vertex to
// b's vertex through vertices within the tolerance of the segment, none of them back along it by more
// than the tolerance; else a message naming the first side without one.
std::string CheckSideChains(const DuPlaneTriang& t, const std::vector<LineSide>& sides,
                            ChainTolerance tolerance = {});

// The distance from p to the nearest side of the lines, each closed (for picking query points off
// the lines, where the inside answer does not hang on rounding).
double DistanceToLines(aryptr<const TAry<FPoint>> lines, const FPoint& p);

// CheckMessage, then CheckSideChains.
std::string CheckLineTriang(const DuPlaneTriang& t, const std::vector<LineSide>& sides,
                            ChainTolerance tolerance = {});

} // namespace zel::test
