// Contour selection over flat grids seen from +z: the even-odd inside test (nested and
// self-crossing contours), MarkFacesToAvoid as a table, the three ways with add and remove, enclosed
// regions behind the camera, empty contour lists and a contour that encloses no point.

#include "tests/meshedit/FreezerScene.h"
#include "tests/meshedit/TopViewCache.h"

#include "meshedit/ContourSelectionModifier3.h"
#include "platform/core/camera/GenProjCache.h"
#include "tests/meshedit/TopViewCache.h"
#include "tests/support/CaseNames.h"
#include "tests/support/ContourInside.h"
#include "tests/support/PlaneTriangCheck.h"

#include <random>
#include <vector>

namespace zel::test {
namespace {

TAry<FPoint> Square(float x0, float y0, float x1, float y1) {
    return TAry<FPoint>{FPoint(x0, y0), FPoint(x1, y0), FPoint(x1, y1), FPoint(x0, y1)};
}

// ---- the inside test ---------------------------------------------------------------------------

struct InsideRow {
    const char* name;
    FPoint p;
    bool inside;
};

void PrintTo(const InsideRow& r, std::ostream* os) {
    *os << r.name;
}

// A ring (the square 0..4 with the square 1..3 inside it) and a bow-tie (0,10)-(4,14)-(4,10)-(0,14),
// whose two lobes meet at (2, 12).
class ContourInsideTable : public ::testing::TestWithParam<InsideRow> {};

TEST_P(ContourInsideTable, FollowsTheEvenOddRule) {
    TAry<TAry<FPoint>> contours;
    contours.Add(Square(0, 0, 4, 4));
    contours.Add(Square(1, 1, 3, 3));
    contours.Add(TAry<FPoint>{FPoint(0, 10), FPoint(4, 14), FPoint(4, 10), FPoint(0, 14)});
    contours.Add(TAry<FPoint>{FPoint(20, 20), FPoint(21, 21)}); // two points enclose nothing
    const ContourInside in(contours);
    EXPECT_EQ(in.Inside(GetParam().p), GetParam().inside);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ContourInsideTable,
    ::testing::Values(
        InsideRow{"RingBand", FPoint(0.5f, 2), true}, InsideRow{"RingHole", FPoint(2, 2), false},
        InsideRow{"BeyondRing", FPoint(5, 2), false}, InsideRow{"LeftLobe", FPoint(0.5f, 12), true},
        InsideRow{"RightLobe", FPoint(3.5f, 12), true}, InsideRow{"AboveWaist", FPoint(2, 13.5f), false},
        InsideRow{"BelowWaist", FPoint(2, 10.5f), false}, InsideRow{"Line", FPoint(20.5f, 20.5f), false},
        InsideRow{"NotANumber", FPoint(std::numeric_limits<float>::quiet_NaN(), 2), false}),
    test::CaseName());

// ---- the modifier over a grid ---------------------------------------------------------------------

struct Scene : FreezerTest {
    void Make(int nx, int ny) {
        obj = MakeGrid(nx, ny);
        FillTopViewCache(obj.get(), cache);
    }
    std::vector<int> Selected() const {
        std::vector<int> ids;
        for (DuFace* f = obj->GetFaceList(); f; f = f->next)
            if (f->flags & uint32_t(FACE_SELECTED)) ids.push_back(f->id);
        return ids;
    }
    TAry<FPoint> Centroids() const {
        TAry<FPoint> c(obj->GetFIndSpan());
        for (DuFace* f = obj->GetFaceList(); f; f = f->next) {
            FPoint s;
            for (int i = 0; i < 3; ++i)
                s = s + FPoint(obj->verts[f->v[i]->id].x, obj->verts[f->v[i]->id].y);
            c[f->id] = s * (1.0f / 3.0f);
        }
        return c;
    }
    std::unique_ptr<DuTrans> obj;
    GenProjCache cache;
    ContourSelectionModifier3 mod;
};

struct AvoidRow {
    const char* name;
    bool add, useVisibility, selected, hidden;
    bool avoided;
};

void PrintTo(const AvoidRow& r, std::ostream* os) {
    *os << r.name;
}

class MarkFacesToAvoid : public Scene, public ::testing::WithParamInterface<AvoidRow> {};

TEST_P(MarkFacesToAvoid, FlagsExactlyTheFacesToLeaveAlone) {
    const AvoidRow& r = GetParam();
    Make(1, 1);
    constexpr int kFlag = 1 << 20;
    DuFace* f = FaceById(obj.get(), 0);
    DuFace* other = FaceById(obj.get(), 1);
    if (r.selected) f->flags |= uint32_t(FACE_SELECTED);
    if (r.hidden) f->flags |= FACE_HIDDEN;
    other->flags |= uint32_t(kFlag); // cleared unless avoided for its own state
    if (r.add) other->flags |= uint32_t(FACE_SELECTED);
    mod.add = r.add;
    mod.useVisibility = r.useVisibility;
    mod.MarkFacesToAvoid(obj.get(), kFlag);
    EXPECT_EQ((f->flags & uint32_t(kFlag)) != 0, r.avoided);
    EXPECT_NE(other->flags & uint32_t(kFlag), 0u); // its state is the target already
}

INSTANTIATE_TEST_SUITE_P(Table, MarkFacesToAvoid,
                         ::testing::Values(AvoidRow{"AddSelected", true, false, true, false, true},
                                           AvoidRow{"AddUnselected", true, false, false, false, false},
                                           AvoidRow{"RemoveSelected", false, false, true, false, false},
                                           AvoidRow{"RemoveUnselected", false, false, false, false, true},
                                           AvoidRow{"HiddenWithoutVisibility", true, false, false, true,
                                                    false},
                                           AvoidRow{"HiddenWithVisibility", true, true, false, true, true}),
                         test::CaseName());

TEST_F(Scene, FullTrianglesAddThenRemove) {
    Make(4, 4);
    TAry<TAry<FPoint>> c;
    c.Add(Square(-0.5f, -0.5f, 2.5f, 1.5f)); // holds the cells (0..1, 0): faces 0..3
    mod.SelectFullTriangles(obj.get(), c, cache, 0);
    EXPECT_EQ(Selected(), std::vector<int>({0, 1, 2, 3}));
    mod.add = false;
    TAry<TAry<FPoint>> c2;
    c2.Add(Square(-0.5f, -0.5f, 1.5f, 1.5f)); // holds faces 0, 1 fully; face 2 has corner (2, 0) out
    mod.SelectFullTriangles(obj.get(), c2, cache, 0);
    EXPECT_EQ(Selected(), std::vector<int>({2, 3}));
}

TEST_F(Scene, FullTrianglesSkipCornersBehindTheCamera) {
    Make(2, 1);
    cache.withDepths = true;
    cache.points[0].z = 0.0f; // vertex 0 at the camera
    TAry<TAry<FPoint>> c;
    c.Add(Square(-1, -1, 3, 2));
    mod.SelectFullTriangles(obj.get(), c, cache, 0);
    EXPECT_EQ(Selected(), std::vector<int>({2, 3})); // faces 0 and 1 use vertex 0
}

TEST_F(Scene, EmptyContoursAndAContourAroundNoPointChangeNothing) {
    Make(2, 2);
    const TAry<FPoint> cent = Centroids();
    mod.SelectTriangles(obj.get(), TAry<TAry<FPoint>>(), cent, 0, 0);
    mod.SelectFullTriangles(obj.get(), TAry<TAry<FPoint>>(), cache, 0);
    TAry<TAry<FPoint>> far;
    far.Add(Square(10, 10, 11, 11));
    mod.SelectTriangles(obj.get(), far, cent, 0, 0);
    mod.SelectFullTriangles(obj.get(), far, cache, 0);
    EXPECT_TRUE(Selected().empty());
}

TEST_F(Scene, TrianglesFillAnEnclosedRegionBehindTheCamera) {
    // The vertex (2, 2) of a 4 x 4 grid is behind the camera: its six faces are skipped by the
    // centroid pass and then filled, as every face around them was selected.
    Make(4, 4);
    constexpr int kBehind = 1 << 3;
    VertById(obj.get(), 2 * 5 + 2)->flags |= kBehind;
    TAry<TAry<FPoint>> c;
    c.Add(Square(-1, -1, 5, 5));
    mod.SelectTriangles(obj.get(), c, Centroids(), kBehind, 0);
    EXPECT_EQ(int(Selected().size()), 32);
}

TEST_F(Scene, TrianglesDoNotFillARegionReachingOutside) {
    // The contour holds the left half only: the unselected right half touches selected faces but
    // its centroids are outside, so it stays unselected.
    Make(4, 2);
    TAry<TAry<FPoint>> c;
    c.Add(Square(-1, -1, 2, 3));
    mod.SelectTriangles(obj.get(), c, Centroids(), 0, 0);
    EXPECT_EQ(int(Selected().size()), 8);
    EXPECT_TRUE(AnyVertsSelectedQ(obj.get()));
}

TEST_F(Scene, VerticesCreateASelectionAndRemove) {
    Make(2, 1);
    TAry<TAry<FPoint>> c;
    c.Add(Square(-0.5f, -0.5f, 1.5f, 1.5f)); // vertices (0,0), (1,0), (0,1), (1,1): ids 0, 1, 3, 4
    mod.SelectVertices(obj.get(), c, cache, 0);
    EXPECT_EQ(RawWeights(obj.get()), std::vector<float>({1, 1, 0, 1, 1, 0}));
    mod.add = false;
    TAry<TAry<FPoint>> c2;
    c2.Add(Square(0.5f, -0.5f, 1.5f, 0.5f)); // vertex 1 only
    mod.SelectVertices(obj.get(), c2, cache, 0);
    EXPECT_EQ(RawWeights(obj.get()), std::vector<float>({1, 0, 0, 1, 1, 0}));
}

// Vertices of a 20 x 20 grid under random self-crossing contours: each vertex off the lines is
// selected exactly when the even-odd rule puts it inside.
TEST_F(Scene, VerticesFollowTheEvenOddRuleOverSelfCrossingContours) {
    constexpr int kCells = 20;
    constexpr double kOffLine = 1e-3;
    Make(kCells, kCells);
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> u(-2.0f, float(kCells) + 2.0f);
    for (int round = 0; round < 5; ++round) {
        TAry<TAry<FPoint>> c;
        for (int k = 0; k < 2; ++k) {
            TAry<FPoint> line;
            for (int i = 0; i < 12; ++i)
                line.Add(FPoint(u(rng), u(rng)));
            c.Add(line);
        }
        TAry<float>& weights = CreateVertSel(obj.get())->GetWeights();
        for (int i = 0; i < weights.Count(); ++i)
            weights[i] = 0.0f;
        mod.SelectVertices(obj.get(), c, cache, 0);
        const std::vector<float> w = RawWeights(obj.get());
        const ContourInside oracle(c);
        int checked = 0;
        for (DuVert* v = obj->GetVertList(); v; v = v->next) {
            const FPoint p(obj->verts[v->id].x, obj->verts[v->id].y);
            if (DistanceToLines(c, p) < kOffLine) continue;
            ++checked;
            EXPECT_EQ(w[std::size_t(v->id)] == 1.0f, oracle.Inside(p))
                << "round " << round << " vertex " << v->id;
        }
        EXPECT_GT(checked, 400);
    }
}

} // namespace
} // namespace zel::test
