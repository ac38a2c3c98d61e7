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

// "" when, for every side a..b (a != b), a path of edges with a side count runs from a's vertex to
// b's vertex through vertices within `tolerance` of the segment, each further along it than the one
// before; else a message naming the first side without one.
std::string CheckSideChains(const DuPlaneTriang& t, const std::vector<LineSide>& sides, double tolerance);

// CheckMessage, then CheckSideChains.
std::string CheckLineTriang(const DuPlaneTriang& t, const std::vector<LineSide>& sides, double tolerance);

} // namespace zel::test
