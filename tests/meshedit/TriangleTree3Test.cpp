// The projected triangle tree: the segment-box table, queries against brute force (also after
// replacements and folds), split acceptance, FindNode, the statistics text and DrawSplits.

#include "meshedit/TriangleTree3.h"
#include "meshedit/SegmentBox.h"

#include "platform/core/CString.h"
#include "platform/core/mesh/DuTrans.h"
#include "platform/renderers/RecordingRenderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace zel {
namespace {

// ---- Plain geometry, in double -------------------------------------------------------------------

// Clips the segment a-b to the closed box; false when nothing is left (Liang-Barsky).
bool ClipToBox(FPoint a, FPoint b, const TPBBox<float>& box, double& t0, double& t1) {
    // t0 and t1 bound the part of the segment still inside, as fractions of the way from a to b.
    // For a = (-1, 0.5), b = (1, 0.5) and the unit box, dx is 2, the min x side gives r = -1 / -2
    // = 0.5 and raises t0 to 0.5, while the max x side gives 2 / 2 = 1 and leaves t1 at 1.
    t0 = 0.0;
    t1 = 1.0;
    const double dx = double(b.x) - a.x, dy = double(b.y) - a.y;
    // One entry per box side, in the order min x, max x, min y, max y: p is the speed towards the
    // outside of that side and q the distance of a from it, negative when a starts outside.
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {double(a.x) - box.minx, double(box.maxx) - a.x, double(a.y) - box.miny,
                         double(box.maxy) - a.y};
    for (int i = 0; i < 4; ++i) {
        // The segment runs parallel to this side, so it lies wholly on one side of it and dividing
        // by p is not possible. A segment of zero length takes this path four times and is kept
        // exactly when its point lies in the closed box.
        if (p[i] == 0.0) {
            if (q[i] < 0.0) return false;
            continue;
        }
        // A negative p means the segment enters across this side and can only raise t0; a positive
        // p means it leaves and can only lower t1.
        double r = q[i] / p[i];
        if (p[i] < 0.0)
            t0 = std::max(t0, r);
        else
            t1 = std::min(t1, r);
    }
    // Equality counts as a hit, so a segment that only touches a side or a corner still meets the
    // box.
    return t0 <= t1;
}

bool PlainSegmentMeetsBox(FPoint a, FPoint b, const TPBBox<float>& box) {
    double t0, t1;
    return ClipToBox(a, b, box, t0, t1);
}

// Double coordinates keep the reference geometry finer than the float points it is compared with.
struct DP {
    double x, y;
};
// Twice the signed area of the triangle o, a, b: positive when the three points turn
// counter-clockwise, zero when they lie on one line.
double Cross(DP o, DP a, DP b) {
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}
// Each segment must have its ends on different sides of the other one's line. A zero counts with
// the negative side, so an end lying exactly on the other line may or may not count as a crossing,
// and two segments on one common line do not cross.
bool SegmentsCross(DP a, DP b, DP c, DP d) {
    double d1 = Cross(c, d, a), d2 = Cross(c, d, b), d3 = Cross(a, b, c), d4 = Cross(a, b, d);
    return ((d1 > 0) != (d2 > 0)) && ((d3 > 0) != (d4 > 0));
}
// Holds for counter-clockwise corners only; with clockwise ones an inner point gives negative
// values and is rejected. Points on an edge count as inside.
bool InsideTriangle(DP p, DP a, DP b, DP c) {
    return Cross(a, b, p) >= 0 && Cross(b, c, p) >= 0 && Cross(c, a, p) >= 0;
}

// ---- The segment-box table -----------------------------------------------------------------------

TEST(SegmentBoxTest, UnreadEntriesHoldFiveZero) {
    // The lookup puts the smaller region code first, so the half of the table with a greater than
    // b must keep its filler values.
    for (int a = 0; a < 9; ++a)
        for (int b = 0; b < a; ++b) {
            EXPECT_EQ(kSegBoxTable[a][b].first, SEGBOX_UNUSED);
            EXPECT_EQ(kSegBoxTable[a][b].second, 0);
        }
}

// The code is the x band plus 3 times the y band, where a band is 0 up to and including the min
// line, 1 between the lines and on the max line, and 2 beyond it. So (0, 0.5) has bands 0 and 1
// and gives 3, while (1, 0.5) has bands 1 and 1 and gives 4.
TEST(SegmentBoxTest, RegionCodesCountMinLinesOutsideAndMaxLinesInside) {
    TPBBox<float> box{0, 0, 1, 1};
    EXPECT_EQ(RegionCode({0.5f, 0.5f}, box), 4);
    EXPECT_EQ(RegionCode({0.0f, 0.5f}, box), 3);
    EXPECT_EQ(RegionCode({1.0f, 0.5f}, box), 4);
    EXPECT_EQ(RegionCode({0.5f, 0.0f}, box), 1);
    EXPECT_EQ(RegionCode({0.5f, 1.0f}, box), 4);
    EXPECT_EQ(RegionCode({-1, -1}, box), 0);
    EXPECT_EQ(RegionCode({2, 2}, box), 8);
}

// Every read entry (smaller code <= larger code) agrees with a plain clip test for random end
// points in the two regions, none on a box line.
TEST(SegmentBoxTest, AllReadEntriesAgreeWithAPlainSegmentRectangleTest) {
    const TPBBox<float> box{0, 0, 1, 1};
    std::mt19937 rng(17);
    // The gaps of 0.001 keep points off the box lines. There the two tests may differ: a point on
    // the min line has an outside region code, while the closed clip test counts it as touching.
    auto coord = [&](int band) {
        std::uniform_real_distribution<float> d(band == 0 ? -2.0f : (band == 1 ? 0.001f : 1.001f),
                                                band == 0 ? -0.001f : (band == 1 ? 0.999f : 3.0f));
        return d(rng);
    };
    // Undoes the region code: the remainder by 3 is the x band and the quotient the y band, so
    // code 5 gives bands 2 and 1, to the right of the box at middle height.
    auto pointIn = [&](int code) { return FPoint(coord(code % 3), coord(code / 3)); };
    int entries = 0;
    for (int a = 0; a < 9; ++a)
        for (int b = a; b < 9; ++b) {
            ++entries;
            int meets = 0;
            for (int i = 0; i < 400; ++i) {
                FPoint p = pointIn(a), q = pointIn(b);
                // If a point landed in another region, the comparison below would exercise a
                // different table entry than the one being counted.
                ASSERT_EQ(RegionCode(p, box), a);
                ASSERT_EQ(RegionCode(q, box), b);
                bool plain = PlainSegmentMeetsBox(p, q, box);
                meets += plain;
                ASSERT_EQ(SegmentMeetsBox(p, q, box), plain)
                    << "codes " << a << "/" << b << " from (" << p.x << ", " << p.y << ") to (" << q.x << ", "
                    << q.y << ")";
                // Swapping the ends must not change the answer, although the table is read with
                // ordered codes.
                ASSERT_EQ(SegmentMeetsBox(q, p, box), plain);
            }
            (void)meets;
        }
    // 9 + 8 + ... + 1 = 45 pairs with a not above b.
    EXPECT_EQ(entries, 45);
}

// ---- Meshes of projected triangles ---------------------------------------------------------------

// A mesh of separate triangles with their projected points and corner indices, as the contour
// inserter keeps them; faces can be split into children the way the inserter splits them.
struct ProjectedMesh {
    DuTrans mesh;
    // Indexed through triangles, which is itself indexed by face id. Both must be filled in for a
    // face before the tree is told of it.
    TAry<FPoint> points;
    TAry<IVector> triangles;
    // Ordered by id, so walks over the faces run in the same order every time, unlike a map keyed
    // by address.
    std::map<int, DuFace*> byId;

    explicit ProjectedMesh(const std::vector<std::array<FPoint, 3>>& tris) {
        std::vector<FVector> pos;
        std::vector<uint32_t> idx;
        for (const auto& t : tris)
            for (const FPoint& p : t) {
                // No corner is shared: each one becomes its own vertex, and its index is the same
                // in pos and in points.
                idx.push_back(uint32_t(pos.size()));
                pos.push_back(FVector(p.x, p.y, 0));
                points.Add(p);
            }
        mesh.BuildFromTriangles(aryptr<const FVector>(pos.data(), int(pos.size())),
                                aryptr<const uint32_t>(idx.data(), int(idx.size())));
        triangles.SetCount(int(tris.size()));
        for (DuFace* f = mesh.GetFaceList(); f; f = f->next) {
            // Relies on the faces having ids 0, 1, 2 and so on in input order; face 2 then owns
            // points 6, 7 and 8.
            triangles[f->id] = IVector(3 * f->id, 3 * f->id + 1, 3 * f->id + 2);
            byId[f->id] = f;
        }
    }
    // A new face over three new points.
    DuFace* AddFace(FPoint a, FPoint b, FPoint c) {
        // The geometry of the new face is recorded only in points and triangles; no vertices are
        // added to the mesh here.
        DuFace* f = mesh.AddNewFace(0, -1);
        int base = points.Count();
        points.Add(a);
        points.Add(b);
        points.Add(c);
        // The table must span the new id before it is written, as the mesh may just have grown its
        // range of face ids.
        triangles.SetCount(mesh.GetFIndSpan());
        triangles[f->id] = IVector(base, base + 1, base + 2);
        byId[f->id] = f;
        return f;
    }
    // Answers a copy, so the corners read by a split stay valid while AddFace appends to points.
    FPoint P(DuFace* f, int k) const { return points[triangles[f->id][k]]; }
    // Splits f into two at the middle of its edge from corner 1 to corner 2 (FACE_REMOVED on f when asked).
    std::pair<DuFace*, DuFace*> Split2(TriangleTree3& tree, DuFace* f, bool markRemoved = true) {
        // For (10, 10), (90, 10), (50, 90) the middle m is (70, 50). Both children keep the
        // turning direction of f, which InsideTriangle depends on.
        FPoint a = P(f, 0), b = P(f, 1), c = P(f, 2), m = (b + c) * 0.5f;
        DuFace* c0 = AddFace(a, b, m);
        DuFace* c1 = AddFace(a, m, c);
        if (markRemoved) f->flags |= FACE_REMOVED;
        tree.Add2Children(f, c0, c1);
        return {c0, c1};
    }
    void Split3(TriangleTree3& tree, DuFace* f) {
        // The three children meet at the centroid and each keeps one edge of f and its direction,
        // so counter-clockwise parents give counter-clockwise children.
        FPoint a = P(f, 0), b = P(f, 1), c = P(f, 2), m = (a + b + c) * (1.0f / 3.0f);
        DuFace* c0 = AddFace(a, b, m);
        DuFace* c1 = AddFace(b, c, m);
        DuFace* c2 = AddFace(c, a, m);
        f->flags |= FACE_REMOVED;
        tree.Add3Children(f, c0, c1, c2);
    }
    // Faces without FACE_REMOVED whose triangle the segment crosses inside the box.
    std::vector<DuFace*> BruteForce(FPoint a, FPoint b, const TPBBox<float>& box) const {
        std::vector<DuFace*> out;
        double t0, t1;
        // The tree covers its box only, so a face met solely outside the box must not be demanded
        // from the query.
        if (!ClipToBox(a, b, box, t0, t1)) return out;
        DP s{a.x + t0 * (double(b.x) - a.x), a.y + t0 * (double(b.y) - a.y)};
        DP e{a.x + t1 * (double(b.x) - a.x), a.y + t1 * (double(b.y) - a.y)};
        for (const auto& [id, f] : byId) {
            if (f->flags & FACE_REMOVED) continue;
            DP p[3];
            for (int k = 0; k < 3; ++k)
                p[k] = {P(f, k).x, P(f, k).y};
            // The end points are tested as well because a piece lying wholly within a triangle
            // crosses none of its edges.
            bool hit = InsideTriangle(s, p[0], p[1], p[2]) || InsideTriangle(e, p[0], p[1], p[2]);
            for (int k = 0; k < 3 && !hit; ++k)
                hit = SegmentsCross(s, e, p[k], p[(k + 1) % 3]);
            if (hit) out.push_back(f);
        }
        return out;
    }
};

// Random counter-clockwise triangles of varied size in [0, 100]^2.
std::vector<std::array<FPoint, 3>> RandomTriangles(int n, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> pos(0.0f, 100.0f), size(0.5f, 12.0f), ang(0.0f, 6.2831853f);
    std::vector<std::array<FPoint, 3>> out;
    while (int(out.size()) < n) {
        FPoint c(pos(rng), pos(rng));
        float s = size(rng);
        std::array<FPoint, 3> t;
        for (int k = 0; k < 3; ++k) {
            float a = ang(rng);
            // Clamping keeps all corners in the square, but can also push them together or onto
            // one border line.
            t[size_t(k)] = FPoint(std::clamp(c.x + s * std::cos(a), 0.0f, 100.0f),
                                  std::clamp(c.y + s * std::sin(a), 0.0f, 100.0f));
        }
        float cr = (t[1] - t[0]) ^ (t[2] - t[0]);
        // Drops slivers with an area below 0.025, whose hit or miss would hang on rounding. The
        // loop runs until n triangles have passed, so the count is exact.
        if (std::fabs(cr) < 0.05f) continue;
        // The random angles come in any order; swapping two corners turns a clockwise triangle
        // round.
        if (cr < 0) std::swap(t[1], t[2]);
        out.push_back(t);
    }
    return out;
}

// Counts the faces offered per query.
struct Collector : TriangleTreeCB3 {
    std::map<DuFace*, int> seen;
    // When set, each offered face starts another query on this object with the same collector, so
    // a query that was not ignored would show up in the counts of seen.
    TriangleTreeQuery3* nested = nullptr;
    int nestedCalls = 0;
    void PossibleIntersection(DuFace* f) override {
        ++seen[f];
        if (nested) {
            ++nestedCalls;
            nested->Query(FPoint(0, 0), FPoint(100, 100), this); // ignored while the query runs
        }
    }
};

// Answers the number of crossed faces found by brute force over all strokes.
int ExpectQueryCoversBruteForce(ProjectedMesh& m, TriangleTree3& tree, TriangleTreeQuery3& query,
                                std::mt19937& rng, int strokes) {
    // The generator is passed by reference, so repeated calls go on to new strokes instead of
    // repeating the earlier ones.
    int crossed = 0;
    // The range reaches 10 units past the square on each side, so strokes also start, end or pass
    // outside the box.
    std::uniform_real_distribution<float> pos(-10.0f, 110.0f);
    for (int s = 0; s < strokes; ++s) {
        FPoint a(pos(rng), pos(rng)), b(pos(rng), pos(rng));
        Collector cb;
        query.Query(a, b, &cb);
        for (const auto& [f, n] : cb.seen) {
            EXPECT_EQ(n, 1) << "face " << f->id << " offered twice";
            EXPECT_FALSE(f->flags & FACE_REMOVED) << "a replaced face was offered";
        }
        std::vector<DuFace*> brute = m.BruteForce(a, b, tree.GetBox());
        crossed += int(brute.size());
        // Coverage is checked in one direction only: the query may offer faces near the stroke
        // that are not crossed, but must not miss a crossed one.
        for (DuFace* f : brute)
            EXPECT_EQ(cb.seen.count(f), 1u) << "face " << f->id << " crossed but not offered, stroke " << s;
        EXPECT_EQ(query.NumReported(), int(cb.seen.size()));
    }
    // The query gives its face flag back: only fixed bits stay in use.
    EXPECT_EQ(m.mesh.UsedFaceFlags() & ~uint32_t(FACE_FIXED_FLAGS), 0u);
    return crossed;
}

TEST(TriangleTree3Test, QueriesOfferEveryCrossedFaceOnce) {
    ProjectedMesh m(RandomTriangles(600, 3));
    TriangleTree3 tree;
    // With a default clip box the tree spans the bounds of the triangles.
    tree.Init(m.points, m.triangles, &m.mesh, TPBBox<float>(), 0);
    TriangleTreeQuery3 query(tree);
    std::mt19937 rng(5);
    // The lower bound ensures that the strokes really cross faces; with no crossings the coverage
    // check would pass without testing anything.
    EXPECT_GT(ExpectQueryCoversBruteForce(m, tree, query, rng, 60), 300);
    EXPECT_GT(tree.GetNumLeafNodes(), 8); // refined along the strokes
}

TEST(TriangleTree3Test, ClipBoxLimitsTheTree) {
    ProjectedMesh m(RandomTriangles(300, 4));
    TriangleTree3 tree;
    TPBBox<float> clip{20, 30, 70, 60};
    tree.Init(m.points, m.triangles, &m.mesh, clip, 0);
    // The box is the clip box exactly, and the brute-force search is cut to the same box through
    // GetBox.
    EXPECT_EQ(tree.GetBox().minx, 20.0f);
    EXPECT_EQ(tree.GetBox().maxy, 60.0f);
    TriangleTreeQuery3 query(tree);
    std::mt19937 rng(6);
    ExpectQueryCoversBruteForce(m, tree, query, rng, 40);
}

TEST(TriangleTree3Test, ReplacementsAreOfferedAndFoldedAway) {
    ProjectedMesh m(RandomTriangles(400, 7));
    TriangleTree3 tree;
    tree.Init(m.points, m.triangles, &m.mesh, TPBBox<float>(), 0);
    TriangleTreeQuery3 query(tree);
    std::mt19937 rng(8);
    // These strokes divide the tree first, so the faces split below already sit in refined nodes.
    ExpectQueryCoversBruteForce(m, tree, query, rng, 20);

    // Split some faces into two or three, some of the children again.
    std::vector<DuFace*> originals;
    // Collected before any split, because each split adds its children to byId and a running walk
    // would reach them too.
    for (auto& [id, f] : m.byId)
        if (id % 5 == 0) originals.push_back(f);
    for (size_t i = 0; i < originals.size(); ++i) {
        // Ids 0 to 399 give 80 originals: 40 are split in three and 40 in two, and 20 of the
        // latter have their first child split again, so replacements of replacements occur too.
        if (i % 2) {
            m.Split3(tree, originals[i]);
        } else {
            auto kids = m.Split2(tree, originals[i]);
            if (i % 4 == 0) m.Split2(tree, kids.first);
        }
    }
    EXPECT_GT(tree.NumReplacements(), 0);
    EXPECT_GT(ExpectQueryCoversBruteForce(m, tree, query, rng, 40), 200);
    // Folding puts the children in the place of their parents, so the same coverage must hold with
    // no replacements left.
    tree.FoldTriangles();
    EXPECT_EQ(tree.NumReplacements(), 0);
    ExpectQueryCoversBruteForce(m, tree, query, rng, 40);
    // And split more after the fold.
    for (size_t i = 0; i < originals.size(); i += 3)
        for (auto& [id, f] : m.byId)
            if (!(f->flags & FACE_REMOVED) && id % 7 == int(i % 7)) {
                m.Split2(tree, f);
                // One live face per pass is enough; stopping here also keeps the walk from running
                // on into the children just added.
                break;
            }
    ExpectQueryCoversBruteForce(m, tree, query, rng, 40);
}

TEST(TriangleTree3Test, FaceSplitTwiceIsOfferedThroughAllFourChildrenUntilFolded) {
    ProjectedMesh m(
        {{FPoint(10, 10), FPoint(90, 10), FPoint(50, 90)}, {FPoint(0, 0), FPoint(5, 0), FPoint(0, 5)}});
    TriangleTree3 tree;
    tree.Init(m.points, m.triangles, &m.mesh, TPBBox<float>(), 0);
    DuFace* big = m.byId[0];
    // Left open by the interface: the replaced face need not carry FACE_REMOVED; it is offered through its
    // children all the same.
    auto first = m.Split2(tree, big, false);
    // The corners of big are unchanged, so this pair has the same shapes as the first one, and all
    // four children are expected in a single replacement.
    auto second = m.Split2(tree, big, false);
    ASSERT_NE(tree.FindReplacement(big), nullptr);
    EXPECT_EQ(tree.FindReplacement(big)->Count(), 4);
    TriangleTreeQuery3 query(tree);
    Collector cb;
    // At height 50 the lower child of each pair is met only at its corner (70, 50), so this also
    // checks that a bare touch is offered.
    query.Query(FPoint(0, 50), FPoint(100, 50), &cb);
    EXPECT_EQ(cb.seen.count(big), 0u);
    for (DuFace* kid : {first.first, first.second, second.first, second.second})
        EXPECT_EQ(cb.seen.count(kid), 1u);
    tree.FoldTriangles();
    EXPECT_EQ(tree.NumReplacements(), 0);
    Collector after;
    query.Query(FPoint(0, 50), FPoint(100, 50), &after);
    // Without FACE_REMOVED nothing on the face itself hides it, so it must be gone from the nodes
    // after the fold.
    EXPECT_EQ(after.seen.count(big), 0u);
    for (DuFace* kid : {first.first, first.second, second.first, second.second})
        EXPECT_EQ(after.seen.count(kid), 1u);
}

TEST(TriangleTree3Test, QueryFromInsideACallbackDoesNothing) {
    ProjectedMesh m(RandomTriangles(200, 9));
    TriangleTree3 tree;
    tree.Init(m.points, m.triangles, &m.mesh, TPBBox<float>(), 0);
    TriangleTreeQuery3 query(tree);
    Collector plain;
    // The reference run uses the same tree and query, so the two collectors can differ only
    // through the nested calls.
    query.Query(FPoint(0, 0), FPoint(100, 100), &plain);
    Collector nesting;
    nesting.nested = &query;
    query.Query(FPoint(0, 0), FPoint(100, 100), &nesting);
    EXPECT_GT(nesting.nestedCalls, 0);
    // Comparing the maps compares the counts per face as well as the set of faces.
    EXPECT_EQ(nesting.seen, plain.seen); // nothing offered twice, nothing more
}

TEST(TriangleTree3Test, AllFacesAvoidedGiveAnEmptyRootLeaf) {
    ProjectedMesh m(RandomTriangles(20, 10));
    // The flags must be set before Init, which sorts the faces into the tree. With all of them
    // left out, a single empty leaf is expected and not a missing root.
    for (auto& [id, f] : m.byId)
        f->flags |= FACE_FLAG_16;
    TriangleTree3 tree;
    tree.Init(m.points, m.triangles, &m.mesh, TPBBox<float>(), 19);
    EXPECT_EQ(tree.GetNumLeafNodes(), 1);
    EXPECT_EQ(tree.GetTotalFaces(), 0);
    TriangleTreeQuery3 query(tree);
    Collector cb;
    query.Query(FPoint(0, 0), FPoint(100, 100), &cb);
    EXPECT_TRUE(cb.seen.empty());
}

TEST(TriangleTree3Test, SegmentOutsideTheBoxOffersNothing) {
    ProjectedMesh m(RandomTriangles(50, 11));
    TriangleTree3 tree;
    tree.Init(m.points, m.triangles, &m.mesh, TPBBox<float>(), 0);
    TriangleTreeQuery3 query(tree);
    Collector cb;
    // The stroke spans the box in x but stays below y = 0, while all triangles lie at y = 0 or
    // above.
    query.Query(FPoint(-50, -5), FPoint(150, -1), &cb);
    EXPECT_TRUE(cb.seen.empty());
}

// Two faces: [0, 4] and [6, 10] on x split at 6 (n = 2 passes the three-quarter rule); [0, 10] and
// [0, 5] would split at 0, a box side: refused.
struct SplitCase {
    const char* name;
    std::vector<std::array<FPoint, 3>> tris;
    bool split;
    // 0 for x and 1 for y; a refused split is expected as -1, and value is then not compared.
    int axis;
    float value;
};

// The test framework finds this by argument lookup and prints the case name; it has to stay in the
// namespace of SplitCase for that.
void PrintTo(const SplitCase& c, std::ostream* os) {
    *os << c.name;
}

class TriangleTreeSplitTest : public testing::TestWithParam<SplitCase> {};

TEST_P(TriangleTreeSplitTest, RootSplitIsAcceptedOrRefused) {
    const SplitCase& c = GetParam();
    ProjectedMesh m(c.tris);
    TriangleTree3 tree;
    tree.Init(m.points, m.triangles, &m.mesh, TPBBox<float>(), 0);
    TriangleTree3::Node* root = tree.GetRoot();
    ASSERT_NE(root, nullptr);
    // Init decides on the root at once, and the root counts as refined even when its split was
    // refused. Its children wait for a query to reach them.
    EXPECT_TRUE(root->refined);
    if (!c.split) {
        EXPECT_EQ(root->axis, -1);
        EXPECT_EQ(root->count, int(c.tris.size()));
        return;
    }
    EXPECT_EQ(root->axis, c.axis);
    EXPECT_EQ(root->split, c.value);
    ASSERT_NE(root->children, nullptr);
    // In the x case the second face starts exactly at the split value 6; if it were put on both
    // sides, one of the counts would be 2.
    EXPECT_EQ(root->children[0].count, 1);
    EXPECT_EQ(root->children[1].count, 1);
    EXPECT_FALSE(root->children[0].refined);
    // The root itself has depth 1.
    EXPECT_EQ(tree.GetMaxDepth(), 2);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TriangleTreeSplitTest,
    testing::Values(
        SplitCase{"TwoFacesSplitInsideTheBox",
                  {{FPoint(0, 0), FPoint(4, 0), FPoint(2, 3)}, {FPoint(6, 0), FPoint(10, 0), FPoint(8, 3)}},
                  true,
                  0,
                  6.0f},
        SplitCase{"TwoFacesSplitOnY",
                  {{FPoint(0, 0), FPoint(3, 0), FPoint(1, 4)}, {FPoint(0, 6), FPoint(3, 6), FPoint(1, 10)}},
                  true,
                  1,
                  6.0f},
        SplitCase{"ValueOnABoxSideRefused",
                  {{FPoint(0, 0), FPoint(10, 0), FPoint(5, 3)}, {FPoint(0, 1), FPoint(5, 1), FPoint(2, 3)}},
                  false,
                  -1,
                  0.0f},
        SplitCase{"OneFaceNeverSplit", {{FPoint(0, 0), FPoint(10, 0), FPoint(5, 3)}}, false, -1, 0.0f}),
    [](const testing::TestParamInfo<SplitCase>& i) { return std::string(i.param.name); });

TEST(TriangleTree3Test, FindNodeOnTheMaxCornerAndJustBeyond) {
    ProjectedMesh m(RandomTriangles(100, 12));
    TriangleTree3 tree;
    tree.Init(m.points, m.triangles, &m.mesh, TPBBox<float>(), 0);
    const TPBBox<float>& b = tree.GetBox();
    // The max sides belong to the box, so the corner itself must still lead to a leaf.
    TriangleTree3::Node* leaf = tree.FindNode(FPoint(b.maxx, b.maxy));
    ASSERT_NE(leaf, nullptr);
    EXPECT_EQ(leaf->axis, -1);
    EXPECT_NE(tree.FindNode(FPoint(b.minx, b.miny)), nullptr);
    // The next float above the side is the smallest possible step out of the box, so any tolerance
    // in the lookup would show here.
    EXPECT_EQ(tree.FindNode(FPoint(std::nextafter(b.maxx, 1e9f), b.maxy)), nullptr);
    EXPECT_EQ(tree.FindNode(FPoint(b.maxx, std::nextafter(b.maxy, 1e9f))), nullptr);
    // A tree without Init has no root, and the lookup must answer null for it.
    TriangleTree3 empty;
    EXPECT_EQ(empty.FindNode(FPoint(0, 0)), nullptr);
}

TEST(TriangleTree3Test, StatisticsTextOfARootLeaf) {
    ProjectedMesh m({{FPoint(0, 0), FPoint(4, 0), FPoint(2, 3)}});
    TriangleTree3 tree;
    tree.Init(m.points, m.triangles, &m.mesh, TPBBox<float>(), 0);
    cstring text;
    text << tree;
    const std::string s = text.c_str();
    const std::string head = "number of triangles in the tree: 1\r\n"
                             "number of leaf nodes: 1\r\n"
                             "max search depth: 1\r\n"
                             "avg. faces per node: 1\r\n"
                             "replacements: 0\r\n"
                             "facemgr: SerialAlloc: 1 live, ";
    // Only the start is compared, since the rest of the allocator line is not fixed by this test.
    EXPECT_EQ(s.substr(0, head.size()), head);
    EXPECT_EQ(s.substr(s.size() - 2), "\r\n");
    // Five lines in the expected head and the allocator line.
    EXPECT_EQ(std::count(s.begin(), s.end(), '\n'), 6);
}

TEST(TriangleTree3Test, DrawSplitsEmitsOneSegmentPerInnerNode) {
    ProjectedMesh two(
        {{FPoint(0, 0), FPoint(4, 0), FPoint(2, 3)}, {FPoint(6, 0), FPoint(10, 0), FPoint(8, 3)}});
    TriangleTree3 tree;
    tree.Init(two.points, two.triangles, &two.mesh, TPBBox<float>(), 0);
    RecordingRenderer r;
    tree.DrawSplits(r);
    ASSERT_EQ(r.Segments().size(), 1u);
    // The box runs from (0, 0) to (10, 3), so the split at x = 6 is drawn over the full height of
    // the root, from y = 0 to y = 3.
    EXPECT_EQ(r.Segments()[0].a, FVector(6, 0, 0));
    EXPECT_EQ(r.Segments()[0].b, FVector(6, 3, 0));
    EXPECT_EQ(r.Calls().front().kind, RecordingRenderer::CallKind::BeginLines);
    EXPECT_EQ(r.Calls().back().kind, RecordingRenderer::CallKind::EndLines);

    ProjectedMesh m(RandomTriangles(300, 13));
    TriangleTree3 deep;
    deep.Init(m.points, m.triangles, &m.mesh, TPBBox<float>(), 0);
    TriangleTreeQuery3 query(deep);
    Collector cb;
    // Without a query only the root could be split; the stroke refines the nodes along the
    // diagonal and so gives more segments to check.
    query.Query(FPoint(0, 0), FPoint(100, 100), &cb);
    RecordingRenderer r2;
    deep.DrawSplits(r2);
    // Each inner node has two children, so there is one inner node fewer than there are leaves.
    EXPECT_EQ(int(r2.Segments().size()), deep.GetNumLeafNodes() - 1);
    const TPBBox<float>& b = deep.GetBox();
    for (const auto& s : r2.Segments()) {
        for (const FVector& v : {s.a, s.b}) {
            EXPECT_GE(v.x, b.minx);
            EXPECT_LE(v.x, b.maxx);
            EXPECT_GE(v.y, b.miny);
            EXPECT_LE(v.y, b.maxy);
        }
        EXPECT_TRUE(s.a.x == s.b.x || s.a.y == s.b.y); // axis-parallel
    }
}

TEST(TriangleTree3Test, FlushEmptiesTheTree) {
    ProjectedMesh m(RandomTriangles(50, 14));
    TriangleTree3 tree;
    tree.Init(m.points, m.triangles, &m.mesh, TPBBox<float>(), 0);
    tree.Flush();
    // A flushed tree has no root at all, unlike the tree with every face avoided, which keeps one
    // empty leaf. A query on it must cope with that and offer nothing.
    EXPECT_EQ(tree.GetRoot(), nullptr);
    EXPECT_EQ(tree.GetNumLeafNodes(), 0);
    TriangleTreeQuery3 query(tree);
    Collector cb;
    query.Query(FPoint(0, 0), FPoint(100, 100), &cb);
    EXPECT_TRUE(cb.seen.empty());
}

} // namespace
} // namespace zel
