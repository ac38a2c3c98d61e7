// Region outlines: the boundary walk on hand-made grids (a rectangle, small regions under the
// minimum, nested layers), the single-outline pass, and the simplification of outlines into
// polygons within the tolerance, with and without the no-crossings rule.

#include "texture/FindEdges.h"

#include <gtest/gtest.h>

#include "tests/support/CaseNames.h"

#include <cmath>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace zel::find_edges {
namespace {

// A grid from rows of text: '#' a wall, '.' free. The outer ring is made a wall by the finder.
EdgesFind Grid(const std::vector<std::string>& rows) {
    EdgesFind f;
    f.height = int(rows.size());
    f.width = int(rows[0].size());
    f.walls.Resize(f.width * f.height);
    for (int y = 0; y < f.height; y++)
        for (int x = 0; x < f.width; x++)
            if (rows[size_t(y)][size_t(x)] == '#') f.walls.Set(y * f.width + x);
    return f;
}

std::set<int> Cells(const TAry<int>& o) {
    return std::set<int>(o.begin(), o.end());
}

// Whether consecutive cells of the closed chain are 8-neighbours.
bool ClosedChainQ(const TAry<int>& o, int w) {
    for (int k = 0; k < o.Count(); k++) {
        const int a = o[k], b = o[(k + 1) % o.Count()];
        if (std::abs(a % w - b % w) > 1 || std::abs(a / w - b / w) > 1 || a == b) return false;
    }
    return true;
}

const std::vector<std::string> kRectangle = {
    "########", "#......#", "#.####.#", "#.####.#", "#.####.#", "#......#", "########",
};

TEST(FindEdgesTest, RectangleGivesItsBoundaryFromTheTopLeft) {
    // A free 4 x 3 block at (2, 2) inside walls.
    EdgesFind f = Grid({"########", "########", "##....##", "##....##", "##....##", "########", "########"});
    TAry<TAry<int>> out;
    f.FullEdges(0, 5, out, SIDE_NONE, 0);
    ASSERT_GE(out.Count(), 1);
    const TAry<int>& o = out[0];
    EXPECT_EQ(o.Count(), 10);
    EXPECT_EQ(o[0], 2 * 8 + 2);
    std::set<int> expect;
    for (int y = 2; y <= 4; y++)
        for (int x = 2; x <= 5; x++)
            if (y != 3 || x == 2 || x == 5) expect.insert(y * 8 + x);
    EXPECT_EQ(Cells(o), expect);
    EXPECT_TRUE(ClosedChainQ(o, 8));
}

struct SmallRegionCase {
    const char* name;
    std::vector<std::string> rows;
    int minimum;
    int outlines;
};
void PrintTo(const SmallRegionCase& c, std::ostream* os) {
    *os << c.name;
}
class FindEdgesSmallTest : public ::testing::TestWithParam<SmallRegionCase> {};

TEST_P(FindEdgesSmallTest, OutlineCount) {
    const SmallRegionCase& c = GetParam();
    EdgesFind f = Grid(c.rows);
    TAry<TAry<int>> out;
    f.FullEdges(0, c.minimum, out, SIDE_NONE, 0);
    EXPECT_EQ(out.Count(), c.outlines);
}

INSTANTIATE_TEST_SUITE_P(
    Regions, FindEdgesSmallTest,
    ::testing::Values(
        SmallRegionCase{"SingleCell", {"#####", "#####", "##.##", "#####", "#####"}, 0, 0},
        SmallRegionCase{
            "TwoByTwoMinimumFour", {"######", "######", "##..##", "##..##", "######", "######"}, 4, 0},
        SmallRegionCase{
            "TwoByTwoMinimumThree", {"######", "######", "##..##", "##..##", "######", "######"}, 3, 1},
        SmallRegionCase{"AllWalls", {"####", "####", "####"}, 0, 0}),
    test::CaseName{});

TEST(FindEdgesTest, NestedLayersComeOneAfterAnother) {
    // An outer region, a hole in it, an island in the hole.
    EdgesFind f = Grid({
        "#############",
        "#############",
        "##.........##",
        "##.#######.##",
        "##.#.....#.##",
        "##.#.....#.##",
        "##.#.....#.##",
        "##.#######.##",
        "##.........##",
        "#############",
        "#############",
    });
    TAry<TAry<int>> out;
    f.FullEdges(0, 4, out, SIDE_NONE, 0);
    ASSERT_GE(out.Count(), 2);
    for (const TAry<int>& o : out)
        EXPECT_TRUE(ClosedChainQ(o, 13));
    // The first outline is the outer ring's boundary: it starts at its top-left cell.
    EXPECT_EQ(out[0][0], 2 * 13 + 2);
    bool innerSeen = false;
    for (int k = 1; k < out.Count(); k++)
        innerSeen |= Cells(out[k]).count(4 * 13 + 4) > 0;
    EXPECT_TRUE(innerSeen) << "the island's boundary is output in a later layer";
}

TEST(FindEdgesTest, BadSetUpGivesNothing) {
    EdgesFind f;
    f.width = 5;
    f.height = 5;
    f.walls.Resize(7);
    TAry<TAry<int>> out;
    f.FullEdges(0, 0, out, SIDE_ALL, 0);
    EXPECT_EQ(out.Count(), 0);
    EdgesFind g = Grid({"#####", "#...#", "#...#", "#####"});
    g.SingleEdge(-3, 0, out);
    EXPECT_EQ(out.Count(), 0);
    g.SingleEdge(99, 0, out);
    EXPECT_EQ(out.Count(), 0);
}

TEST(FindEdgesTest, SingleEdgeTracesAroundTheStart) {
    EdgesFind f = Grid({"########", "########", "##....##", "##....##", "##....##", "########", "########"});
    TAry<TAry<int>> out;
    f.SingleEdge(3 * 8 + 6, 2, out);
    ASSERT_GE(out.Count(), 1);
    EXPECT_TRUE(ClosedChainQ(out[0], 8));
}

// A square ring outline of side n with its top-left cell at (x0, y0), clockwise.
TAry<int> SquareOutline(int x0, int y0, int n, int w) {
    TAry<int> o;
    for (int x = 0; x < n - 1; x++)
        o.Add(y0 * w + x0 + x);
    for (int y = 0; y < n - 1; y++)
        o.Add((y0 + y) * w + x0 + n - 1);
    for (int x = n - 1; x > 0; x--)
        o.Add((y0 + n - 1) * w + x0 + x);
    for (int y = n - 1; y > 0; y--)
        o.Add((y0 + y) * w + x0);
    return o;
}

TEST(EdgeSimplifyTest, SquareGivesItsFourCornersFirstLast) {
    TAry<TAry<int>> outlines;
    outlines.Add(SquareOutline(1, 1, 10, 12));
    TAry<FPoint> verts;
    TAry<TAry<int>> polys;
    EdgeSimplify(aryptr<TAry<int>>(outlines), {12, 12}, 1000, 0.5f, verts, polys, false);
    ASSERT_EQ(polys.Count(), 1);
    ASSERT_EQ(polys[0].Count(), 4);
    const FPoint last = verts[polys[0][3]];
    EXPECT_EQ(last.x, 1.0f);
    EXPECT_EQ(last.y, 1.0f);
    const FPoint first = verts[polys[0][0]];
    EXPECT_EQ(first.x, 10.0f);
    EXPECT_EQ(first.y, 1.0f);
}

// The distance from p to the segment a-b.
double SegDist(FPoint p, FPoint a, FPoint b) {
    const double dx = b.x - a.x, dy = b.y - a.y, l2 = dx * dx + dy * dy;
    double t = l2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / l2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

TEST(EdgeSimplifyTest, PolygonsStayWithinTheToleranceOfTheirOutline) {
    // A traced blob with a staircase side.
    EdgesFind f = Grid({
        "##############",
        "##############",
        "##.......#####",
        "##........####",
        "##.........###",
        "##..........##",
        "##..........##",
        "##..........##",
        "##############",
        "##############",
    });
    TAry<TAry<int>> outlines;
    f.FullEdges(0, 4, outlines, SIDE_NONE, 0);
    ASSERT_GE(outlines.Count(), 1);
    for (float tol : {0.5f, 1.5f, 3.0f}) {
        TAry<FPoint> verts;
        TAry<TAry<int>> polys;
        EdgeSimplify(aryptr<TAry<int>>(outlines), {14, 10}, 1000, tol, verts, polys, false);
        ASSERT_EQ(polys.Count(), 1);
        const TAry<int>& poly = polys[0];
        ASSERT_GE(poly.Count(), 3);
        // Every outline cell lies within the tolerance (plus the cell's half diagonal) of an edge.
        for (int c : outlines[0]) {
            const FPoint p(float(c % 14), float(c / 14));
            double best = 1e9;
            for (int k = 0; k < poly.Count(); k++)
                best = std::min(best, SegDist(p, verts[poly[k]], verts[poly[(k + 1) % poly.Count()]]));
            EXPECT_LE(best, tol + 0.75) << "cell " << c << " tol " << tol;
        }
    }
}

// Cells a segment passes, sampled finely.
std::set<int> SegmentCells(FPoint a, FPoint b, int w) {
    std::set<int> out;
    const int steps = 200;
    for (int s = 0; s <= steps; s++) {
        const double t = double(s) / steps;
        out.insert(int(std::lround(a.y + (b.y - a.y) * t)) * w + int(std::lround(a.x + (b.x - a.x) * t)));
    }
    return out;
}

TEST(EdgeSimplifyTest, NoCrossingsKeepsEdgesOffTheOtherOutline) {
    // A staircase outline whose simplified diagonal would pass the cells of a second outline lying
    // one cell off the stairs.
    const int w = 12;
    TAry<TAry<int>> outlines;
    TAry<int> stairs;
    int x = 1, y = 1;
    for (int step = 0; step < 4; step++) {
        for (int k = 0; k < 2; k++)
            stairs.Add(y * w + x++);
        for (int k = 0; k < 2; k++)
            stairs.Add(y++ * w + x);
    }
    for (; x > 1; x--)
        stairs.Add(y * w + x);
    for (; y > 1; y--)
        stairs.Add(y * w + x);
    outlines.Add(stairs);
    TAry<int> other;
    other.Add(2 * w + 2);
    other.Add(4 * w + 4);
    outlines.Add(other);
    for (bool noCross : {false, true}) {
        TAry<FPoint> verts;
        TAry<TAry<int>> polys;
        EdgeSimplify(aryptr<TAry<int>>(outlines), {w, 11}, 1000, 1.5f, verts, polys, noCross);
        ASSERT_EQ(polys.Count(), 1); // the second outline has too few corners for a polygon
        const std::set<int> blocked = Cells(other);
        int hits = 0;
        const TAry<int>& p = polys[0];
        for (int k = 0; k < p.Count(); k++)
            for (int c : SegmentCells(verts[p[k]], verts[p[(k + 1) % p.Count()]], w))
                hits += int(blocked.count(c));
        if (noCross) {
            EXPECT_EQ(hits, 0);
        } else {
            EXPECT_GT(hits, 0) << "the fixture must tempt a crossing";
        }
    }
}

TEST(EdgeSimplifyTest, OutlinesOutsideTheGridAreSkipped) {
    TAry<TAry<int>> outlines;
    TAry<int> bad;
    bad.Add(-1);
    bad.Add(5);
    bad.Add(400);
    outlines.Add(bad);
    TAry<FPoint> verts;
    TAry<TAry<int>> polys;
    EdgeSimplify(aryptr<TAry<int>>(outlines), {10, 10}, 100, 1.0f, verts, polys, true);
    EXPECT_EQ(polys.Count(), 0);
    EXPECT_EQ(verts.Count(), 0);
}

} // namespace
} // namespace zel::find_edges
