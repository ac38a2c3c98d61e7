// Contour insertion over hand-built meshes seen from +z (projected point = (x, y)): GetInsideCode as
// a table, the splits of single segments (on an edge, inside a face, shorter than the tolerance,
// near a corner, the two-edge split's diagonal both ways), avoided faces, back-projection, and
// random strokes over grids, tori and spheres keeping the mesh closed and undoable.

#include "tests/meshedit/FreezerScene.h"
#include "tests/meshedit/TopViewCache.h"

#include "meshedit/InsertContour3.h"
#include "platform/core/camera/GenProjCache.h"
#include "tests/meshedit/TopViewCache.h"
#include "tests/simplify/TestMeshes.h"
#include "tests/support/CaseNames.h"
#include "tools/meshgen/MeshGen.h"
#include "undo/ObjActionRecorderImpl.h"

#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <vector>

namespace zel::test {
namespace {

// ---- GetInsideCode --------------------------------------------------------------------------------

struct InsideRow {
    const char* name;
    FPoint p;
    int code;
    FPoint onEdge; // checked for codes 0..2
};

void PrintTo(const InsideRow& r, std::ostream* os) {
    *os << r.name;
}

class InsideCode : public ::testing::TestWithParam<InsideRow> {};

// The triangle (0,0), (4,0), (0,4) with tolerance 0.1 (squared 0.01).
TEST_P(InsideCode, ClassifiesAgainstTheTriangle) {
    const InsideRow& r = GetParam();
    FPoint q(-99, -99);
    const int code = GetInsideCode(nullptr, FPoint(0, 0), FPoint(4, 0), FPoint(0, 4), r.p, 0.01f, q);
    EXPECT_EQ(code, r.code);
    if (code >= 0 && code <= 2) {
        EXPECT_NEAR(q.x, r.onEdge.x, 1e-5f);
        EXPECT_NEAR(q.y, r.onEdge.y, 1e-5f);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, InsideCode,
    ::testing::Values(InsideRow{"Centroid", FPoint(4.0f / 3, 4.0f / 3), 3, {}},
                      InsideRow{"BeyondEdgeAB", FPoint(2, -0.5f), -1, {}},
                      InsideRow{"BeyondHypotenuse", FPoint(3, 3), -1, {}},
                      // near a-b only: projected onto y = 0; the edge opposite c is 2
                      InsideRow{"NearAB", FPoint(2, 0.05f), 2, FPoint(2, 0)},
                      // near c-a only (x = 0): opposite b is 1
                      InsideRow{"NearCA", FPoint(0.05f, 2), 1, FPoint(0, 2)},
                      // near b-c (x + y = 4): distance 0.05 / sqrt(2) inside; onto (2, 2)
                      InsideRow{"NearBC", FPoint(1.975f, 1.975f), 0, FPoint(2, 2)},
                      InsideRow{"NearCornerA", FPoint(0.05f, 0.05f), -1, {}},
                      InsideRow{"OnCornerB", FPoint(4, 0), -1, {}},
                      InsideRow{"JustBeyondTolerance", FPoint(2, 0.2f), 3, {}}),
    CaseName());

// ---- a scene: mesh, projection from +z, recorder, inserter ----------------------------------------

struct Cut {
    explicit Cut(std::unique_ptr<DuTrans> o, double tol = 0.01, int avoid = 0) : obj(std::move(o)) {
        FillTopViewCache(obj.get(), cache);
        for (DuFace* f = obj->GetFaceList(); f; f = f->next) {
            // Faces seen from behind (clockwise in the plane) are left alone, as hidden ones would be.
            const FVector &a = obj->verts[f->v[0]->id], &b = obj->verts[f->v[1]->id],
                          &c = obj->verts[f->v[2]->id];
            const float area = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
            if (area <= 0.0f) f->flags |= FACE_AVOIDED;
        }
        for (DuFace* f = obj->GetFaceList(); f; f = f->next)
            if (avoid && f->id % avoid == 0) f->flags |= FACE_AVOIDED;
        rec.Init(obj.get());
        ins.Init(obj.get(), nullptr, &rec);
        ins.tolerance = tol;
        ins.tolerance2 = tol * tol;
        TPBBox<float> box;
        ins.InitTriangleTree(nullptr, cache, box);
    }

    std::unique_ptr<DuTrans> obj;
    GenProjCache cache;
    ObjActionRecorderImpl rec;
    InsertContour3 ins;
};

int LiveFaces(const DuTrans* o) {
    int n = 0;
    for (DuFace* f = o->GetFaceList(); f; f = f->next)
        if (!(f->flags & FACE_REMOVED)) ++n;
    return n;
}

// Slots of live faces that do not point back and are not on the border of the flat unit-square
// grid of size w x h: a T-junction left by a cut shows up here.
int OpenInnerSlots(const DuTrans* o, const std::function<bool(const FVector&)>& onBorder) {
    int n = 0;
    for (DuFace* f = o->GetFaceList(); f; f = f->next) {
        if (f->flags & FACE_REMOVED) continue;
        for (int k = 0; k < 3; ++k) {
            if (MutualNeighQ(f, k)) continue;
            const FVector& a = o->verts[f->v[Next3(k)]->id];
            const FVector& b = o->verts[f->v[Prev3(k)]->id];
            if (!onBorder(a) || !onBorder(b)) ++n;
        }
    }
    return n;
}

class InsertContour : public FreezerTest {};

TEST_F(InsertContour, SegmentEndingOnTheDiagonalSplitsBothFacesAtOneVertex) {
    // The unit square: face 0 (0,0),(1,0),(1,1), face 1 (0,0),(1,1),(0,1). The segment starts on the
    // diagonal and leaves face 0 through x = 1: face 1 is split in two at the start point, face 0 in
    // three (the diagonal and the border edge).
    Cut cut(MakeGrid(1, 1));
    cut.ins.InsertSegment(FPoint(0.5f, 0.5f), FPoint(2.0f, 0.25f));
    EXPECT_EQ(LiveFaces(cut.obj.get()), 5);
    cut.ins.Finish(false);
    EXPECT_EQ(cut.obj->GetNumFaces(), 5);
    EXPECT_EQ(cut.obj->GetNumVerts(), 6); // one shared vertex on the diagonal, one on x = 1
    EXPECT_TRUE(cut.obj->Invariant(true)) << cut.obj->InvariantMessage(true);
    auto unitBorder = [](const FVector& p) { return p.x == 0 || p.y == 0 || p.x == 1 || p.y == 1; };
    EXPECT_EQ(OpenInnerSlots(cut.obj.get(), unitBorder), 0);
    int onDiagonal = 0;
    for (const FVector& p : cut.obj->verts)
        if (std::fabs(p.x - 0.5f) < 1e-6f && std::fabs(p.y - 0.5f) < 1e-6f) ++onDiagonal;
    EXPECT_EQ(onDiagonal, 1);
}

struct SplitRow {
    const char* name;
    FPoint from, to;
    int faces; // live faces of the unit square after the segment
    int verts;
};

void PrintTo(const SplitRow& r, std::ostream* os) {
    *os << r.name;
}

class InsertOneSegment : public FreezerTest, public ::testing::WithParamInterface<SplitRow> {};

TEST_P(InsertOneSegment, SplitsAsTheRulesSay) {
    const SplitRow& r = GetParam();
    Cut cut(MakeGrid(1, 1), 0.01);
    cut.ins.InsertSegment(r.from, r.to);
    EXPECT_EQ(LiveFaces(cut.obj.get()), r.faces);
    cut.ins.Finish(false);
    EXPECT_EQ(cut.obj->GetNumVerts(), r.verts);
    EXPECT_TRUE(cut.obj->Invariant(true)) << cut.obj->InvariantMessage(true);
    auto unitBorder = [](const FVector& p) { return p.x == 0 || p.y == 0 || p.x == 1 || p.y == 1; };
    EXPECT_EQ(OpenInnerSlots(cut.obj.get(), unitBorder), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, InsertOneSegment,
    ::testing::Values(
        // both ends strictly inside face 0, longer than the tolerance: 3 + 2 children, face 1 kept
        SplitRow{"InsideOneFace", FPoint(0.6f, 0.2f), FPoint(0.8f, 0.3f), 6, 6},
        // shorter than the tolerance: split in three at the start only
        SplitRow{"ShorterThanTolerance", FPoint(0.6f, 0.2f), FPoint(0.605f, 0.2f), 4, 5},
        // from outside through face 1's left edge into face 1 and ending there
        SplitRow{"EndsInside", FPoint(-0.5f, 0.75f), FPoint(0.2f, 0.75f), 5, 6},
        // right across the square, both ends outside: both faces cut at the diagonal
        SplitRow{"Across", FPoint(-0.5f, 0.3f), FPoint(1.5f, 0.3f), 6, 7},
        SplitRow{"NotANumber", FPoint(std::numeric_limits<float>::quiet_NaN(), 0.3f), FPoint(0.5f, 0.3f), 2,
                 4},
        SplitRow{"Infinite", FPoint(0.5f, 0.3f), FPoint(std::numeric_limits<float>::infinity(), 0.3f), 2, 4},
        SplitRow{"Degenerate", FPoint(0.7f, 0.2f), FPoint(0.7f, 0.2f), 4, 5}),
    CaseName());

// The segment crosses the top edge, the diagonal and x = 1 within the tolerance (0.05) of (1, 1).
TEST_F(InsertContour, CrossingWithinTheToleranceOfACornerSplitsNothing) {
    Cut cut(MakeGrid(1, 1), 0.05);
    cut.ins.InsertSegment(FPoint(0.97f, 1.02f), FPoint(1.02f, 0.97f));
    EXPECT_EQ(LiveFaces(cut.obj.get()), 2);
}

struct DiagonalRow {
    const char* name;
    float a, b;    // the segment crosses y = 0 at (a, 0) and x = 0 at (0, b)
    int farCorner; // the corner that the diagonal of the quadrilateral reaches: 2 for u-(0,1), 1 for w-(1,0)
};

void PrintTo(const DiagonalRow& r, std::ostream* os) {
    *os << r.name;
}

class TwoEdgeSplit : public FreezerTest, public ::testing::WithParamInterface<DiagonalRow> {};

// One triangle (0,0), (1,0), (0,1); the segment cuts off corner 0: u = (a, 0), w = (0, b). The
// quadrilateral u, (1,0), (0,1), w is split along the shorter diagonal: u-(0,1) when a < b.
TEST_P(TwoEdgeSplit, TakesTheShorterDiagonal) {
    const DiagonalRow& r = GetParam();
    Cut cut(testmesh::FromTriangles({FVector(0, 0, 0), FVector(1, 0, 0), FVector(0, 1, 0)}, {0, 1, 2}));
    const FPoint u(r.a, 0), w(0, r.b), d = w - u;
    cut.ins.InsertSegment(u - d * 0.5f, u + d * 1.5f);
    cut.ins.Finish(false);
    ASSERT_EQ(cut.obj->GetNumFaces(), 3);
    ASSERT_TRUE(cut.obj->Invariant(true)) << cut.obj->InvariantMessage(true);
    bool found = false;
    for (DuFace* f = cut.obj->GetFaceList(); f; f = f->next)
        if (f->CornerOfVert(VertById(cut.obj.get(), r.farCorner)) >= 0) {
            for (int i = 0; i < 3; ++i) {
                const FVector& p = cut.obj->verts[f->v[i]->id];
                const FPoint q = r.farCorner == 2 ? u : w;
                if (std::fabs(p.x - q.x) < 1e-6f && std::fabs(p.y - q.y) < 1e-6f) found = true;
            }
        }
    EXPECT_TRUE(found);
}

INSTANTIATE_TEST_SUITE_P(Cases, TwoEdgeSplit,
                         ::testing::Values(DiagonalRow{"ShortOnX", 0.2f, 0.6f, 2},
                                           DiagonalRow{"ShortOnY", 0.6f, 0.2f, 1}),
                         CaseName());

// ---- random strokes -------------------------------------------------------------------------------

struct StrokeRow {
    const char* name;
    int shape; // 0 grid, 1 torus, 2 sphere
    int avoidEvery;
    bool depthsAndBack;
};

void PrintTo(const StrokeRow& r, std::ostream* os) {
    *os << r.name;
}

// Maps (x, y, depth) back onto the plane z = -1 - depth (the projection of the tests).
class PlaneBack final : public GenBackProjection {
public:
    void BackProject(FVector& p) override { p = FVector(p.x, p.y, -1.0f - p.z); }
};

std::unique_ptr<DuTrans> Shape(int shape) {
    if (shape == 0) return MakeGrid(6, 4);
    if (shape == 1) return testmesh::Torus(12, 8);
    const meshgen::TriMesh m = meshgen::MakeBumpySphere(2);
    std::vector<FVector> p;
    for (std::size_t i = 0; i < m.VertexCount(); ++i)
        p.push_back(FVector(m.positions[3 * i], m.positions[3 * i + 1], m.positions[3 * i + 2]));
    return testmesh::FromTriangles(p, m.indices);
}

class RandomStrokes : public FreezerTest, public ::testing::WithParamInterface<StrokeRow> {};

TEST_P(RandomStrokes, KeepTheMeshClosedAndUndoable) {
    const StrokeRow& r = GetParam();
    std::mt19937 rng(1234);
    int grown = 0; // rounds in which the stroke cut anything
    for (int round = 0; round < 6; ++round) {
        auto obj = Shape(r.shape);
        auto cut = std::make_unique<Cut>(std::move(obj), 0.002, r.avoidEvery);
        TPBBox<float> box;
        for (const FVector& p : cut->obj->verts)
            box.Add(p.x, p.y);
        if (r.depthsAndBack) {
            cut->cache.withDepths = true;
            cut->cache.back = new PlaneBack;
            cut->ins.Init(cut->obj.get(), nullptr, &cut->rec);
            cut->ins.tolerance = 0.002;
            cut->ins.tolerance2 = 0.002 * 0.002;
            TPBBox<float> none;
            cut->ins.InitTriangleTree(nullptr, cut->cache, none);
        }
        const std::vector<double> before = FullSnapshot(cut->obj.get());
        const int facesBefore = cut->obj->GetNumFaces();
        std::uniform_real_distribution<float> ux(box.minx - 0.2f, box.maxx + 0.2f);
        std::uniform_real_distribution<float> uy(box.miny - 0.2f, box.maxy + 0.2f);
        std::uniform_real_distribution<float> step(-0.3f, 0.3f);
        // Strokes start at a vertex (or anywhere around the mesh) and wander from there.
        std::uniform_int_distribution<int> pick(0, cut->obj->verts.Count() - 1);
        const FVector& start = cut->obj->verts[pick(rng)];
        FPoint p = round % 2 ? FPoint(ux(rng), uy(rng)) : FPoint(start.x + 0.01f, start.y + 0.02f);
        auto border = [&](const FVector& q) {
            return r.shape == 0 && (q.x == 0 || q.y == 0 || q.x == 6 || q.y == 4);
        };
        for (int s = 0; s < 25; ++s) {
            const FPoint q(p.x + step(rng), p.y + step(rng));
            cut->ins.InsertSegment(p, q);
            ASSERT_EQ(OpenInnerSlots(cut->obj.get(), border), 0) << "round " << round << " segment " << s;
            p = q;
        }
        cut->ins.Finish(false);
        ASSERT_TRUE(cut->obj->Invariant(true)) << cut->obj->InvariantMessage(true);
        if (cut->obj->GetNumFaces() > facesBefore) ++grown;
        cut->rec.Undo();
        EXPECT_EQ(FullSnapshot(cut->obj.get()), before) << round;
        EXPECT_TRUE(cut->obj->Invariant(true)) << cut->obj->InvariantMessage(true);
    }
    EXPECT_GE(grown, 4);
}

INSTANTIATE_TEST_SUITE_P(Shapes, RandomStrokes,
                         ::testing::Values(StrokeRow{"Strip", 0, 0, false}, StrokeRow{"Torus", 1, 0, false},
                                           StrokeRow{"Sphere", 2, 0, false},
                                           StrokeRow{"StripWithAvoided", 0, 3, false},
                                           StrokeRow{"TorusWithAvoided", 1, 4, false},
                                           StrokeRow{"StripBackProjected", 0, 0, true}),
                         CaseName());

TEST_F(InsertContour, AvoidedFacesOnlyTakeHandedVertices) {
    // Every third face avoided; after a stroke, no new vertex lies strictly inside an avoided
    // face's original triangle.
    auto obj = MakeGrid(6, 4);
    std::vector<std::array<FVector, 3>> avoided;
    for (DuFace* f = obj->GetFaceList(); f; f = f->next)
        if (f->id % 3 == 0)
            avoided.push_back({obj->verts[f->v[0]->id], obj->verts[f->v[1]->id], obj->verts[f->v[2]->id]});
    const int oldVerts = obj->GetVIndSpan();
    Cut cut(std::move(obj), 0.002, 3);
    std::mt19937 rng(77);
    std::uniform_real_distribution<float> u(-0.5f, 6.5f);
    for (int s = 0; s < 30; ++s)
        cut.ins.InsertSegment(FPoint(u(rng), u(rng) * 0.6f), FPoint(u(rng), u(rng) * 0.6f));
    cut.ins.Finish(false);
    ASSERT_TRUE(cut.obj->Invariant(true)) << cut.obj->InvariantMessage(true);
    ASSERT_GT(cut.obj->GetVIndSpan(), oldVerts);
    for (int id = oldVerts; id < cut.obj->verts.Count(); ++id) {
        const FVector& p = cut.obj->verts[id];
        for (const auto& t : avoided) {
            auto cross = [](const FVector& o, const FVector& a, const FVector& b) {
                return double(a.x - o.x) * (b.y - o.y) - double(a.y - o.y) * (b.x - o.x);
            };
            const bool strictlyInside =
                cross(t[0], t[1], p) > 1e-5 && cross(t[1], t[2], p) > 1e-5 && cross(t[2], t[0], p) > 1e-5;
            EXPECT_FALSE(strictlyInside) << "vertex " << id;
        }
    }
}

TEST_F(InsertContour, FaceCountCallbackOnlyCounts) {
    Cut cut(MakeGrid(2, 2));
    cut.ins.PrimeSegment(FPoint(-1, 0.5f), FPoint(3, 0.5f));
    EXPECT_EQ(LiveFaces(cut.obj.get()), 8);
    EXPECT_EQ(cut.rec.GetChannels().Value(), 0u);
}

TEST_F(InsertContour, CentroidsAndBehindCameraFlag) {
    Cut cut(MakeGrid(1, 1));
    TAry<FPoint> c;
    cut.ins.GetFaceCentroids(c);
    ASSERT_EQ(c.Count(), 2);
    // the mean of (0,0), (1,0), (1,1), each sum times 0.33333334
    EXPECT_FLOAT_EQ(c[0].x, 2.0f * 0.33333334f);
    EXPECT_FLOAT_EQ(c[0].y, 1.0f * 0.33333334f);
    EXPECT_EQ(cut.ins.MarkBehindCamera(), 0); // no vertex flag
    cut.ins.vertFlag = 8;
    EXPECT_EQ(cut.ins.MarkBehindCamera(), 8);
}

} // namespace
} // namespace zel::test
