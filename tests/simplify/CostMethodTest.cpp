// The quadric error method (plane values, border, seam and crease planes), the normal-flip veto
// and the edge-based proposal rules.

#include "TestGenerator.h"
#include "TestMeshes.h"

#include "platform/core/mesh/MeshTopology.h"
#include "simplify/MultiresGeneratorImpl.h"
#include "simplify/NormalFlipHeuristic.h"
#include "simplify/Quadric.h"
#include "simplify/QuadricMethod.h"
#include "tests/support/CaseNames.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

using namespace zel;

namespace {

using testmesh::NewGenerator;
using testmesh::NoMethod;

// ---- Quadric values ----

struct PlaneCase {
    std::string name;
    double a, b, c, d; // unit normal and offset
    double x, y, z;
};

void PrintTo(const PlaneCase& c, std::ostream* os) {
    *os << c.name;
}

class QuadricPlane : public ::testing::TestWithParam<PlaneCase> {};

TEST_P(QuadricPlane, ValueIsTheSquaredDistanceFromThePlane) {
    const PlaneCase& p = GetParam();
    Quadric q = Quadric::Plane(p.a, p.b, p.c, p.d);
    double dist = p.a * p.x + p.b * p.y + p.c * p.z + p.d;
    EXPECT_NEAR(q.Eval(p.x, p.y, p.z), dist * dist, 1e-12);
    // Adding a plane to itself doubles the value; a weighted addition scales it.
    Quadric twice = q + q;
    EXPECT_NEAR(twice.Eval(p.x, p.y, p.z), 2 * dist * dist, 1e-12);
    Quadric w;
    w.AddWeighted(q, 0.25);
    EXPECT_NEAR(w.Eval(p.x, p.y, p.z), 0.25 * dist * dist, 1e-12);
}

const double kInvSqrt3 = 1.0 / std::sqrt(3.0);
INSTANTIATE_TEST_SUITE_P(
    Planes, QuadricPlane,
    ::testing::Values(PlaneCase{"HorizontalAbove", 0, 0, 1, -0.5, 0.3, 0.7, 0.9},
                      PlaneCase{"HorizontalOn", 0, 0, 1, -0.5, -4, 2, 0.5},
                      PlaneCase{"Diagonal", kInvSqrt3, kInvSqrt3, kInvSqrt3, -kInvSqrt3, 1, 1, 1},
                      PlaneCase{"DiagonalOrigin", kInvSqrt3, kInvSqrt3, kInvSqrt3, -kInvSqrt3, 0, 0, 0},
                      PlaneCase{"VerticalX", 1, 0, 0, 0.25, -1, 3, 7}),
    zel::test::CaseName());

// The quadric method prepared on an object with the given weights.
struct Prepared {
    std::unique_ptr<DuTrans> obj;
    refptr<MultiresGeneratorImpl> g = NewGenerator();
    DuQuadricMethod m;
    Prepared(std::unique_ptr<DuTrans> o, double border, double seam, double crease) : obj(std::move(o)) {
        m.borderWeight = border;
        m.seamWeight = seam;
        m.creaseWeight = crease;
        g->SetMethod(&m);
        g->Prepare(obj.get());
    }
    ~Prepared() { g->Finish(); }
    FVector At(int v) { return g->GetNormalizedCoords()[v]; }
    // The vertex's quadric at its own normalised position moved by (dx, dy, dz).
    double Moved(int v, float dx, float dy, float dz) {
        FVector p = At(v);
        return m.QuadricValue(v, FVector(p.x + dx, p.y + dy, p.z + dz));
    }
};

TEST(QuadricMethod, FlatInteriorVertexCostsOnlyOffThePlane) {
    Prepared p(testmesh::FlatGrid(4, 4), 3.0, 0.6, 0.01);
    const int v = 12; // (2, 2), interior
    EXPECT_NEAR(p.Moved(v, 0.05f, -0.03f, 0), 0.0, 1e-15);
    EXPECT_GT(p.Moved(v, 0, 0, 0.05f), 1e-6);
    EXPECT_NEAR(p.Moved(v, 0, 0, 0.1f) / p.Moved(v, 0, 0, 0.05f), 4.0, 1e-4); // quadratic
}

TEST(QuadricMethod, BorderPlanesHoldBorderVerticesOnTheirBorder) {
    const int v = 2; // (2, 0), on the lower border
    Prepared a(testmesh::FlatGrid(4, 4), 3.0, 0.6, 0.01);
    Prepared b(testmesh::FlatGrid(4, 4), 6.0, 0.6, 0.01);
    EXPECT_NEAR(a.Moved(v, 0.05f, 0, 0), 0.0, 1e-15); // along the border
    double across = a.Moved(v, 0, 0.05f, 0);
    EXPECT_GT(across, 1e-6);
    EXPECT_NEAR(b.Moved(v, 0, 0.05f, 0) / across, 2.0, 1e-9);
    Prepared none(testmesh::FlatGrid(4, 4), 0.0, 0.6, 0.01);
    EXPECT_NEAR(none.Moved(v, 0, 0.05f, 0), 0.0, 1e-15);
}

// Seam and crease planes along the middle column x = 2 of a flat 4 x 4 grid.
std::unique_ptr<DuTrans> SeamGrid() {
    return testmesh::TexturedGrid(4, 4, 0.0f, false);
}
std::unique_ptr<DuTrans> CreaseGrid() {
    auto o = testmesh::FlatGrid(4, 4);
    o->norms.smoothIds.SetCount(o->GetFIndSpan());
    for (DuFace* f = o->GetFaceList(); f; f = f->next) {
        float cx = (o->verts[f->v[0]->id].x + o->verts[f->v[1]->id].x + o->verts[f->v[2]->id].x) / 3;
        o->norms.smoothIds[f->id] = cx < 2.0f ? 1u : 2u;
    }
    return o;
}
std::unique_ptr<DuTrans> SeamCreaseGrid() {
    auto o = SeamGrid();
    auto c = CreaseGrid();
    o->norms.smoothIds = c->norms.smoothIds;
    return o;
}

struct EdgeCase {
    std::string name;
    std::function<std::unique_ptr<DuTrans>()> make;
    double seam, crease;
    bool costs; // moving the middle vertex across the line costs
};

void PrintTo(const EdgeCase& c, std::ostream* os) {
    *os << c.name;
}

class ConstraintPlanes : public ::testing::TestWithParam<EdgeCase> {};

TEST_P(ConstraintPlanes, HoldTheLineAndScaleWithTheirWeight) {
    const EdgeCase& c = GetParam();
    const int middle = 12; // (2, 2), on the line x = 2
    Prepared p(c.make(), 3.0, c.seam, c.crease);
    double across = p.Moved(middle, 0.05f, 0, 0);
    EXPECT_NEAR(p.Moved(middle, 0, 0.05f, 0), 0.0, 1e-15); // along the line
    if (!c.costs) {
        EXPECT_NEAR(across, 0.0, 1e-15);
        return;
    }
    EXPECT_GT(across, 1e-9);
    Prepared doubled(c.make(), 3.0, 2 * c.seam, 2 * c.crease);
    EXPECT_NEAR(doubled.Moved(middle, 0.05f, 0, 0) / across, 2.0, 1e-9);
    // A vertex away from the line feels nothing in the plane.
    EXPECT_NEAR(p.Moved(11, 0.05f, 0, 0), 0.0, 1e-15);
}

INSTANTIATE_TEST_SUITE_P(Lines, ConstraintPlanes,
                         ::testing::Values(EdgeCase{"Seam", SeamGrid, 0.6, 0.01, true},
                                           EdgeCase{"SeamWithoutWeight", SeamGrid, 0.0, 0.01, false},
                                           EdgeCase{"Crease", CreaseGrid, 0.6, 0.01, true},
                                           EdgeCase{"CreaseWithoutWeight", CreaseGrid, 0.6, 0.0, false},
                                           EdgeCase{"SeamAndCrease", SeamCreaseGrid, 0.6, 0.01, true}),
                         zel::test::CaseName());

TEST(QuadricMethod, ASeamThatIsAlsoACreaseGetsBothPlanes) {
    const int middle = 12;
    Prepared seam(SeamGrid(), 3.0, 0.6, 0.0);
    Prepared crease(CreaseGrid(), 3.0, 0.0, 0.01);
    Prepared both(SeamCreaseGrid(), 3.0, 0.6, 0.01);
    double s = seam.Moved(middle, 0.05f, 0, 0), c = crease.Moved(middle, 0.05f, 0, 0);
    EXPECT_GT(c, 0.0);
    EXPECT_NEAR(both.Moved(middle, 0.05f, 0, 0), s + c, 1e-12 * (s + c));
}

// An object without normals at all (smoothing angle 0, no ids) has no creases: its prices are those
// of a crease weight of 0. The same object with per-face normals stored is creased.
TEST(QuadricMethod, AnObjectWithoutNormalsHasNoCreases) {
    auto stored = testmesh::Torus(8, 6);
    stored->norms.ComputeNorms(false); // one normal per face, named by index triples
    Prepared bare(testmesh::Torus(8, 6), 3.0, 0.6, 0.01);
    Prepared creased(std::move(stored), 3.0, 0.6, 0.01);
    Prepared none(testmesh::Torus(8, 6), 3.0, 0.6, 0.0);
    EXPECT_TRUE(bare.obj->norms.normIdx.EmptyQ()); // nothing stored for the test
    bool differs = false;
    for (int v = 0; v < bare.obj->GetVIndSpan(); v++) {
        EXPECT_EQ(bare.Moved(v, 0.01f, -0.02f, 0.03f), none.Moved(v, 0.01f, -0.02f, 0.03f)) << v;
        differs |= creased.Moved(v, 0.01f, -0.02f, 0.03f) != none.Moved(v, 0.01f, -0.02f, 0.03f);
    }
    EXPECT_TRUE(differs);
}

// With a negative smoothing angle every corner takes its face's normal: the creases read from the
// face normals are those read from the stored normals, and nothing is left stored.
TEST(QuadricMethod, CreasesFromFaceNormalsEqualCreasesFromStoredNormals) {
    auto bare = testmesh::Torus(8, 6);
    bare->norms.angle = -1.0f;
    auto stored = testmesh::Torus(8, 6);
    stored->norms.angle = -1.0f;
    stored->norms.ComputeNorms(false);
    Prepared a(std::move(bare), 3.0, 0.6, 0.01);
    Prepared b(std::move(stored), 3.0, 0.6, 0.01);
    Prepared none(testmesh::Torus(8, 6), 3.0, 0.6, 0.0);
    EXPECT_TRUE(a.obj->norms.normIdx.EmptyQ());
    bool creased = false;
    for (int v = 0; v < a.obj->GetVIndSpan(); v++) {
        EXPECT_EQ(a.Moved(v, 0.01f, -0.02f, 0.03f), b.Moved(v, 0.01f, -0.02f, 0.03f)) << v;
        creased |= a.Moved(v, 0.01f, -0.02f, 0.03f) != none.Moved(v, 0.01f, -0.02f, 0.03f);
    }
    EXPECT_TRUE(creased);
}

// The jitter only breaks ties: on a box fine enough that every corner's real penalty is below 1e-9
// (cells of 1/192 of the largest side in normalised units), the corners, the costliest vertices
// of all, still survive a run down to 2% of the faces (782 of 39168). A jitter of 1e-9 in absolute
// terms scrambled the collapse order there and took two corners off.
TEST(QuadricMethod, TheJitterNeverOutweighsRealPenaltiesOnDenseMeshes) {
    auto box = testmesh::Box(192, 24, 24, 1.0f, 0.125f, 0.125f);
    const int target = box->GetNumFaces() * 2 / 100;
    std::vector<FVector> corners;
    for (int c = 0; c < 8; c++)
        corners.emplace_back(c & 1 ? 1.0f : 0.0f, c & 2 ? 0.125f : 0.0f, c & 4 ? 0.125f : 0.0f);
    testmesh::Simplify(*box, target, nullptr, false);
    ASSERT_LE(box->GetNumFaces(), target);
    for (const FVector& c : corners) {
        bool found = false;
        for (DuVert* v = box->GetVertList(); v && !found; v = v->next)
            found = box->verts[v->id] == c;
        EXPECT_TRUE(found) << "corner " << c.x << " " << c.y << " " << c.z << " was collapsed";
    }
}

TEST(QuadricMethod, AZeroAreaFaceAddsNothing) {
    Prepared p(testmesh::FromTriangles({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, {0, 1, 2}), 3.0, 0.6, 0.01);
    for (int v = 0; v < 3; v++)
        EXPECT_EQ(p.Moved(v, 0.1f, 0.2f, 0.3f), 0.0);
}

TEST(QuadricMethod, AWeightOfZeroKeepsAVertexFromEdgeCollapses) {
    auto obj = testmesh::Grid(4, 4);
    TAry<float> weights(obj->GetVIndSpan());
    for (float& w : weights)
        w = 1.0f;
    weights[12] = 0.0f;
    auto g = NewGenerator();
    DuQuadricMethod m;
    g->SetMethod(&m);
    DuMultiresParams params;
    params.vertWeights = &weights;
    params.spatialDist = 0; // no spatial pairs
    g->SetParams(params);
    g->Prepare(obj.get());
    EXPECT_EQ(g->GetKeeper()->GetNumEntries(obj->GetVertList()->next), 1); // others propose
    DuVert* v12 = nullptr;
    for (DuVert* v = obj->GetVertList(); v; v = v->next)
        if (v->id == 12) v12 = v;
    EXPECT_EQ(g->GetKeeper()->GetNumEntries(v12), 0);
    EXPECT_EQ(m.GetPenalty(v12, obj->GetVertList()), DBL_MAX);
    while (g->NumRemainingFaces() > 12 && g->RemoveBest())
        EXPECT_FALSE(v12->flags & VERT_REMOVED);
    g->Finish();
}

TEST(QuadricMethod, OnlyZeroErrorCollapsesWhenAsked) {
    for (bool flat : {true, false}) {
        auto obj = flat ? testmesh::FlatGrid(4, 4) : testmesh::Torus(8, 6);
        auto g = NewGenerator();
        DuQuadricMethod m;
        m.zeroErrorOnly = true;
        g->SetMethod(&m);
        g->Prepare(obj.get());
        int finite = 0;
        for (int i = 0; i < g->NumCandidates(); i++)
            finite += g->GetKeeper()->GetUnsorted(i)->key < 1.0;
        if (flat)
            EXPECT_GT(finite, 0); // the coplanar patch still collapses
        else
            EXPECT_EQ(finite, 0); // every collapse of the curved torus has an error
        g->Finish();
    }
}

// ---- Normal-flip veto ----

// A flat fan around vertex 0: X (1, -0.1), Y (1, 0.1), K (3, 2), Z (-1, 1), W (-1, -1). Collapsing
// 0 into K turns the face (0, X, Y) over; collapsing it into Z does not.
std::unique_ptr<DuTrans> FlipFan() {
    return testmesh::FromTriangles(
        {{0, 0, 0}, {1, -0.1f, 0}, {1, 0.1f, 0}, {3, 2, 0}, {-1, 1, 0}, {-1, -1, 0}},
        {0, 1, 2, 0, 2, 3, 0, 3, 4, 0, 4, 5, 0, 5, 1});
}
// A flat fan whose face (0, X, Y) is degenerate before any collapse.
std::unique_ptr<DuTrans> DegenerateFan() {
    return testmesh::FromTriangles({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, -1, 0}},
                                   {0, 1, 2, 0, 2, 3, 0, 3, 4, 0, 4, 5, 0, 5, 1});
}
// A flat wheel of n faces around vertex 0.
std::unique_ptr<DuTrans> Wheel(int n) {
    std::vector<FVector> p{{0, 0, 0}};
    std::vector<uint32_t> idx;
    for (int i = 0; i < n; i++) {
        float a = 6.2831853f * float(i) / float(n);
        p.emplace_back(std::cos(a), std::sin(a), 0.0f);
        idx.insert(idx.end(), {0u, uint32_t(1 + i), uint32_t(1 + (i + 1) % n)});
    }
    return testmesh::FromTriangles(p, idx);
}

struct VetoCase {
    std::string name;
    std::function<std::unique_ptr<DuTrans>()> make;
    int removed, kept;
    bool good;       // the overload with the kept vertex's place
    bool goodAtKept; // the overload with an explicit position (no face limit)
};

void PrintTo(const VetoCase& c, std::ostream* os) {
    *os << c.name;
}

class FlipVeto : public ::testing::TestWithParam<VetoCase> {};

TEST_P(FlipVeto, RefusesTurnedAndDegenerateFaces) {
    const VetoCase& c = GetParam();
    auto obj = c.make();
    auto g = NewGenerator();
    NoMethod none;
    g->SetMethod(&none);
    g->Prepare(obj.get());
    const std::vector<DuVert*> v = testmesh::VertsById(*obj);
    NormalFlipHeuristic veto;
    veto.Init(g.get());
    DuEFace* start = g->GetVertCorners()[c.removed];
    EXPECT_EQ(veto.GoodCollapseQ(v[c.removed], v[c.kept], start), c.good);
    EXPECT_EQ(veto.GoodCollapseQ(v[c.removed], v[c.kept], g->GetNormalizedCoords()[c.kept], start),
              c.goodAtKept);
    g->Finish();
}

INSTANTIATE_TEST_SUITE_P(
    Fans, FlipVeto,
    ::testing::Values(VetoCase{"TurnsAFaceOver", FlipFan, 0, 3, false, false},
                      VetoCase{"KeepsEveryFaceUp", FlipFan, 0, 4, true, true},
                      VetoCase{"DegenerateBeforeDoesNotCount", DegenerateFan, 0, 3, true, true},
                      // 16 + 2 faces in the two fans are allowed, 17 + 2 are not.
                      VetoCase{"EighteenFaces", [] { return Wheel(16); }, 0, 1, true, true},
                      VetoCase{"NineteenFaces", [] { return Wheel(17); }, 0, 1, false, true}),
    zel::test::CaseName());

// ---- Edge-based proposals ----

// Penalties from a table: the first listed neighbour wins ties; DBL_MAX and NaN never win.
class TablePenalty : public EdgeBasedMethod {
public:
    std::function<double(DuVert*, DuVert*)> price;
    double GetPenalty(DuVert* r, DuVert* k) override { return price(r, k); }
};

TEST(EdgeBasedMethod, ProposesTheCheapestNeighbourAndTheFirstOnTies) {
    auto obj = Wheel(6);
    auto g = NewGenerator();
    TablePenalty m;
    m.price = [](DuVert* r, DuVert* k) { return r->id == 0 ? 1.0 : (k->id == 0 ? 2.0 : 3.0); };
    g->SetMethod(&m);
    g->Prepare(obj.get());
    DuVert* centre = obj->GetVertList();
    ASSERT_EQ(centre->id, 0);
    PtrTAry<DuVert> ring;
    GetSpotVerts(g->GetVertCorners()[0], ring);
    VertexRemoveInfo* e = g->GetKeeper()->GetEntry(0);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->kept, ring[0]); // every neighbour costs 1: the first listed one
    // Every rim vertex proposes the centre (2 is below its rim neighbours' 3).
    for (DuVert* w : ring)
        EXPECT_EQ(g->GetKeeper()->GetEntry(w->id)->kept, centre);
    g->Finish();
}

TEST(EdgeBasedMethod, NeverAndNaNPenaltiesProposeNothing) {
    for (double never : {DBL_MAX, std::nan("")}) {
        auto obj = Wheel(5);
        auto g = NewGenerator();
        TablePenalty m;
        m.price = [never](DuVert*, DuVert*) { return never; };
        g->SetMethod(&m);
        g->Generate(obj.get(), nullptr);
        EXPECT_FALSE(obj->HasHistoryQ());
    }
}

TEST(EdgeBasedMethod, APlainMethodRemovesNothing) {
    auto obj = testmesh::Grid(3, 3);
    auto g = NewGenerator();
    NoMethod none;
    g->SetMethod(&none);
    g->Generate(obj.get(), nullptr);
    EXPECT_FALSE(obj->HasHistoryQ());
    EXPECT_EQ(obj->GetNumFaces(), 18);
}

} // namespace
