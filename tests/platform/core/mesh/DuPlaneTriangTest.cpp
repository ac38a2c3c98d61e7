// The planar triangulation: its rules over random, duplicate, collinear and grid point sets; point
// location inside, on edges and beyond the frame; sides with counts; Reframe.

#include "platform/core/mesh/DuPlaneTriang.h"

#include "platform/core/ErrorX.h"
#include "platform/core/geom/Orient2.h"

#include "tests/support/CaseNames.h"
#include "tests/support/PlaneTriangCheck.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>
#include <random>

namespace zel {
namespace {

// Float coordinates, as the triangulation keeps them.
DPoint F(double x, double y) {
    // The tests compare stored positions with ==, so the points must be rounded before insertion;
    // the double 0.1, for example, would not equal the float kept for it.
    return DPoint(RoundToFloat(x), RoundToFloat(y));
}

// Whether p lies in the closed triangle of f.
bool HoldsQ(const DuPlaneTriang& t, const DuFace* f, const DPoint& p) {
    // Edge k runs between the two corners other than k. Corners go counter-clockwise, so a
    // negative sign puts p outside; zero is accepted, which makes edges and corners part of the
    // triangle.
    for (int k = 0; k < 3; ++k)
        if (Orient2Sign(t.Pos(f->v[Next3(k)]), t.Pos(f->v[Prev3(k)]), p) < 0) return false;
    return true;
}

// One point set: how many points to make and by which pattern. count includes repeats, so the
// number of vertices can be smaller.
struct PointSetRow {
    const char* name;
    int count;
    enum Kind { kUniform, kGrid, kLine, kDuplicates, kClustered } kind;
};

void PrintTo(const PointSetRow& r, std::ostream* os) {
    *os << r.name;
}

std::vector<DPoint> MakePoints(const PointSetRow& r, std::mt19937& rng) {
    std::uniform_real_distribution<double> u(-100.0, 100.0);
    std::vector<DPoint> pts;
    for (int i = 0; i < r.count; ++i) {
        switch (r.kind) {
        case PointSetRow::kUniform:
            pts.push_back(F(u(rng), u(rng)));
            break;
        case PointSetRow::kGrid:
            // Rows of 17 points: i = 20 gives (3, 1). A count of 17 x 12 fills the last row
            // completely.
            pts.push_back(F(i % 17, i / 17));
            break;
        case PointSetRow::kLine:
            // All points lie on y = x / 2, and these steps are exact in float, so rounding moves
            // none of them off the line.
            pts.push_back(F(i * 0.5, i * 0.25));
            break;
        case PointSetRow::kDuplicates:
            // The cast and the remainder leave whole numbers from -4 to 4 (-57.3 becomes -57, then
            // -2). That allows at most 81 distinct points, so 400 draws must repeat.
            pts.push_back(F(int(u(rng)) % 5, int(u(rng)) % 5));
            break;
        case PointSetRow::kClustered:
            // Coordinates are at most about 1e-28, so their products, near 1e-56, fit a double but
            // would vanish in a float.
            pts.push_back(F(1e-30 * u(rng), 1e-30 * u(rng)));
            break;
        }
    }
    // Without the shuffle, grid and line points would arrive in sorted order, each next to the one
    // before.
    std::shuffle(pts.begin(), pts.end(), rng);
    return pts;
}

class PlaneTriangPoints : public ::testing::TestWithParam<PointSetRow> {};

TEST_P(PlaneTriangPoints, KeepsItsRulesAndLocatesEveryPoint) {
    std::mt19937 rng(7);
    const std::vector<DPoint> pts = MakePoints(GetParam(), rng);
    // Reads the first point unasked, so a row needs a count of at least 1.
    DPoint lo = pts[0], hi = pts[0];
    for (const DPoint& p : pts) {
        lo = DPoint(std::min(lo.x, p.x), std::min(lo.y, p.y));
        hi = DPoint(std::max(hi.x, p.x), std::max(hi.y, p.y));
    }
    DuPlaneTriang t(lo, hi);
    for (const DPoint& p : pts) {
        // A repeated point must also return a vertex, the one already at that position, and not
        // null.
        DuVert* v = t.InsertPoint(p);
        ASSERT_NE(v, nullptr);
        EXPECT_TRUE(t.Pos(v) == p);
    }
    // An empty message means the triangulation found none of its rules broken. The test stops here
    // otherwise, since locating points in a broken mesh would tell nothing.
    ASSERT_EQ(t.CheckMessage(), "");
    for (const DPoint& p : pts) {
        // Each search begins at the same face, so the answer must not depend on starting near p.
        const DuFace* f = t.LocateFace(p, t.GetStartFace());
        ASSERT_NE(f, nullptr);
        EXPECT_TRUE(HoldsQ(t, f, p));
    }
    // Every distinct point is one vertex, besides the four frame corners.
    std::vector<std::pair<double, double>> distinct;
    for (const DPoint& p : pts)
        distinct.emplace_back(p.x, p.y);
    std::sort(distinct.begin(), distinct.end());
    // unique drops only neighbouring repeats, which is why the list is sorted first.
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    // The frame is wider than the box of the points, so no point can coincide with a frame corner
    // and the sum is exact.
    EXPECT_EQ(t.GetNumVerts(), int(distinct.size()) + 4);
}

INSTANTIATE_TEST_SUITE_P(Table, PlaneTriangPoints,
                         ::testing::Values(PointSetRow{"Uniform", 2000, PointSetRow::kUniform},
                                           PointSetRow{"Grid", 17 * 12, PointSetRow::kGrid},
                                           PointSetRow{"Collinear", 300, PointSetRow::kLine},
                                           PointSetRow{"Duplicates", 400, PointSetRow::kDuplicates},
                                           PointSetRow{"Tiny", 500, PointSetRow::kClustered}),
                         test::CaseName());

TEST(PlaneTriang, StartsAsTwoFacesOverTheFrame) {
    DuPlaneTriang t(DPoint(0, 0), DPoint(10, 5));
    EXPECT_EQ(t.GetNumFaces(), 2);
    EXPECT_EQ(t.GetNumVerts(), 4);
    EXPECT_EQ(t.CheckMessage(), "");
    EXPECT_TRUE(t.InFrameQ(DPoint(0, 0)));
    EXPECT_TRUE(t.InFrameQ(DPoint(10, 5)));
    // The frame reaches past the box it was given, so points on the border of the box lie strictly
    // inside.
    EXPECT_LT(t.FrameMin().x, 0.0);
    EXPECT_GT(t.FrameMax().y, 5.0);
}

TEST(PlaneTriang, PointsBeyondTheFrameFindNoFace) {
    DuPlaneTriang t(DPoint(0, 0), DPoint(1, 1));
    t.InsertPoint(DPoint(0.5, 0.5));
    // Twice the maximum plus one is outside however wide the margin is.
    const DPoint far(t.FrameMax().x * 2 + 1, 0.5);
    EXPECT_EQ(t.LocateFace(far, t.GetStartFace()), nullptr);
    // The start face is optional; null leaves the choice to LocateFace.
    EXPECT_EQ(t.LocateFace(DPoint(0.5, -1e30), nullptr), nullptr);
    EXPECT_EQ(t.LocateFace(DPoint(std::numeric_limits<double>::quiet_NaN(), 0.5), nullptr), nullptr);
    EXPECT_EQ(t.LocateFace(DPoint(std::numeric_limits<double>::infinity(), 0.5), nullptr), nullptr);
    EXPECT_EQ(t.InsertPoint(far), nullptr);
    EXPECT_NE(t.LocateFace(DPoint(0.25, 0.75), nullptr), nullptr);
}

// Points are kept as floats: a double beyond float range is left out, one between floats rounds.
TEST(PlaneTriang, PointsAreRoundedToFloat) {
    DuPlaneTriang t(DPoint(-FLT_MAX, -FLT_MAX), DPoint(FLT_MAX, FLT_MAX));
    // The frame extends beyond FLT_MAX, about 3.4e38, so 5e38 is inside it as a double. The
    // refusal that follows is therefore due to the float range and not to the frame.
    ASSERT_TRUE(t.InFrameQ(DPoint(0.5, 5e38)));
    EXPECT_EQ(t.InsertPoint(DPoint(0.5, 5e38)), nullptr);
    DuVert* v = t.InsertPoint(DPoint(0.1, 0.2));
    ASSERT_NE(v, nullptr);
    EXPECT_TRUE(t.Pos(v) == DPoint(0.1f, 0.2f));
    // The first insertion was rounded to these same floats, so this is a repeat and returns the
    // existing vertex.
    EXPECT_EQ(t.InsertPoint(DPoint(0.1f, 0.2f)), v);
}

TEST(PlaneTriang, FrameBeyondFloatRangeThrows) {
    EXPECT_THROW(DuPlaneTriang(DPoint(0, std::numeric_limits<double>::quiet_NaN()), DPoint(1, 1)), ErrorX);
    // 1e39 has no finite float value, while a box reaching exactly FLT_MAX is accepted in the test
    // above.
    EXPECT_THROW(DuPlaneTriang(DPoint(0, 0), DPoint(1, 1e39)), ErrorX);
}

// A side through collinear vertices runs along them; its count is on every edge of the chain.
TEST(PlaneTriang, SideThroughCollinearPointsIsAChain) {
    DuPlaneTriang t(DPoint(0, 0), DPoint(10, 10));
    std::vector<DuVert*> v;
    for (int i = 0; i <= 10; ++i)
        v.push_back(t.InsertPoint(DPoint(i, i)));
    t.InsertPoint(DPoint(3, 7));
    t.InsertPoint(DPoint(7, 3));
    // The side joins only the two end vertices by name, yet nine more lie between them; it must be
    // split there into ten edges, each with the full count of 2.
    EXPECT_TRUE(t.InsertSide(v[0], v[10], 2));
    EXPECT_EQ(t.CheckMessage(), "");
    int sideEdges = 0;
    for (const DuFace* f = t.GetFaceList(); f; f = f->next)
        for (int k = 0; k < 3; ++k)
            if (t.SideCount(f, k)) {
                EXPECT_EQ(t.SideCount(f, k), 2);
                ++sideEdges;
            }
    EXPECT_EQ(sideEdges, 2 * 10); // ten edges, seen from both faces
    EXPECT_EQ(test::CheckSideChains(t, {test::LineSide{DPoint(0, 0), DPoint(10, 10)}}), "");
}

// Two sides that cross get a shared vertex at the crossing; both run through it.
TEST(PlaneTriang, CrossingSidesMeetAtANewVertex) {
    DuPlaneTriang t(DPoint(0, 0), DPoint(4, 4));
    DuVert* a = t.InsertPoint(DPoint(0, 0));
    DuVert* b = t.InsertPoint(DPoint(4, 4));
    DuVert* c = t.InsertPoint(DPoint(0, 4));
    DuVert* d = t.InsertPoint(DPoint(4, 0));
    EXPECT_TRUE(t.InsertSide(a, b));
    EXPECT_TRUE(t.InsertSide(c, d));
    EXPECT_EQ(t.CheckMessage(), "");
    // Four frame corners, the four points, and one vertex made where the sides cross.
    EXPECT_EQ(t.GetNumVerts(), 4 + 5);
    const DuFace* f = t.LocateFace(DPoint(2, 2), nullptr);
    ASSERT_NE(f, nullptr);
    bool atCrossing = false;
    // (2, 2) is itself a vertex, so the search may return any face around it, with that vertex at
    // any of its three corners. The position is exact in float, so == is enough.
    for (const DuVert* v : f->v)
        atCrossing = atCrossing || t.Pos(v) == DPoint(2, 2);
    EXPECT_TRUE(atCrossing);
    EXPECT_EQ(test::CheckSideChains(t, {{DPoint(0, 0), DPoint(4, 4)}, {DPoint(0, 4), DPoint(4, 0)}}), "");
}

// Reframe keeps the points and sides and takes in a box beyond the old frame.
TEST(PlaneTriang, ReframeKeepsPointsAndSides) {
    DuPlaneTriang t(DPoint(0, 0), DPoint(1, 1));
    DuVert* a = t.InsertPoint(DPoint(0, 0));
    DuVert* b = t.InsertPoint(DPoint(1, 1));
    t.InsertSide(a, b);
    t.Reframe(DPoint(-50, -50), DPoint(100, 3));
    EXPECT_TRUE(t.InFrameQ(DPoint(100, 3)));
    EXPECT_TRUE(t.InFrameQ(DPoint(-50, -50)));
    // Four corners and two points: the old frame corners are replaced, not kept beside the new
    // ones.
    EXPECT_EQ(t.GetNumVerts(), 6);
    EXPECT_EQ(t.CheckMessage(), "");
    EXPECT_EQ(test::CheckSideChains(t, {{DPoint(0, 0), DPoint(1, 1)}}), "");
}

// Face flags work on the triangulation like on any mesh.
TEST(PlaneTriang, TakesFaceFlags) {
    DuPlaneTriang t(DPoint(0, 0), DPoint(1, 1));
    t.InsertPoint(DPoint(0.5, 0.5));
    uint32_t mask = 0;
    {
        TempFaceFlag flag(t);
        // The mask is saved because flag ends with this block, while the last check still needs to
        // know which bit it had.
        mask = flag;
        EXPECT_EQ(mask & FACE_FIXED_FLAGS, 0u);
        // Marks one face so that ClearAll has something to clear; the loop then goes over all
        // faces.
        t.GetStartFace()->flags |= flag;
        flag.ClearAll();
        for (const DuFace* f = t.GetFaceList(); f; f = f->next)
            EXPECT_EQ(f->flags & mask, 0u);
    }
    // Once the guard is gone its bit must be free again for the next user.
    EXPECT_EQ(t.UsedFaceFlags() & mask, 0u);
}

} // namespace
} // namespace zel
