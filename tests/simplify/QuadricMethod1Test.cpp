// The vertex-moving quadric method: its solver (Cholesky optimum, edge search, clamping), its
// quadrics and its penalties (tie-break, weight 0, distance limit, flip refusal).

#include "TestGenerator.h"
#include "TestMeshes.h"
#include "TestWeights.h"

#include "platform/core/mesh/MeshTopology.h"
#include "simplify/MultiresGeneratorImpl.h"
#include "simplify/Quadric.h"
#include "simplify/QuadricMethod1.h"
#include "tests/support/CaseNames.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <functional>
#include <limits>
#include <string>

using namespace zel;

namespace {

using testmesh::NewGenerator;

Quadric PlaneThrough(double a, double b, double c, double x, double y, double z) {
    const double l = std::sqrt(a * a + b * b + c * c);
    a /= l, b /= l, c /= l;
    return Quadric::Plane(a, b, c, -(a * x + b * y + c * z));
}

TEST(QuadricMethod1Solver, FindsTheCornerOfThreePlanes) {
    // x = 0.25, y = z and x + y + z = 1 meet at (0.25, 0.375, 0.375) (by hand: 0.25 + 2y = 1).
    Quadric q =
        PlaneThrough(1, 0, 0, 0.25, 0, 0) + PlaneThrough(0, 1, -1, 0, 0, 0) + PlaneThrough(1, 1, 1, 1, 0, 0);
    FVector x = DuQuadricMethod1::OptimalPosition(q, FVector(0, 0, 0), FVector(1, 1, 1));
    EXPECT_NEAR(x.x, 0.25, 1e-6);
    EXPECT_NEAR(x.y, 0.375, 1e-6);
    EXPECT_NEAR(x.z, 0.375, 1e-6);
    EXPECT_NEAR(q.Eval(x.x, x.y, x.z), 0.0, 1e-12);
}

// A quadric without a unique minimum: the edge search decides. `q` is built by hand where the
// branch needs a linear term that no sum of planes has.
struct EdgeCase {
    std::string name;
    Quadric q;
    FVector p, k, expected;
};

void PrintTo(const EdgeCase& c, std::ostream* os) {
    *os << c.name;
}

Quadric Raw(std::initializer_list<std::pair<int, double>> terms) {
    Quadric q;
    for (auto [i, v] : terms)
        q.q[i] = v;
    return q;
}

class QuadricMethod1EdgeSearch : public ::testing::TestWithParam<EdgeCase> {};

TEST_P(QuadricMethod1EdgeSearch, PicksThePointOfTheSegment) {
    const EdgeCase& c = GetParam();
    FVector x = DuQuadricMethod1::OptimalPosition(c.q, c.p, c.k);
    EXPECT_FLOAT_EQ(x.x, c.expected.x);
    EXPECT_FLOAT_EQ(x.y, c.expected.y);
    EXPECT_FLOAT_EQ(x.z, c.expected.z);
}

// One plane x = 0.5: the optimum along an edge across it is where the edge meets it.
const Quadric kPlaneX = PlaneThrough(1, 0, 0, 0.5, 0, 0);

INSTANTIATE_TEST_SUITE_P(
    Branches, QuadricMethod1EdgeSearch,
    ::testing::Values(
        // t = -beta / 2a = 0.5: inside the segment.
        EdgeCase{"MinimumInside", kPlaneX, {0, 0, 0}, {1, 0, 0}, {0.5f, 0, 0}},
        // t < 0: the removed vertex's place.
        EdgeCase{"MinimumBeforeStartGivesRemoved", kPlaneX, {0.7f, 0, 0}, {1, 0, 0}, {0.7f, 0, 0}},
        // t = 1.67 > 1 - FLT_EPSILON: the kept vertex's place.
        EdgeCase{"MinimumPastEndGivesKept", kPlaneX, {0, 0, 0}, {0.3f, 0, 0}, {0.3f, 0, 0}},
        // Constant along the edge: its midpoint, not snapped.
        EdgeCase{"FlatAlongEdgeGivesMidpoint", kPlaneX, {0.2f, 0, 0}, {0.2f, 1, 0}, {0.2f, 0.5f, 0}},
        // Q = x^2 + y: no curvature along y, rising: t = 0.
        EdgeCase{"RisingLineGivesRemoved", Raw({{0, 1.0}, {6, 1.0}}), {0, 0, 0}, {0, 1, 0}, {0, 0, 0}},
        // Q = x^2 - y: falling: t = 1.
        EdgeCase{"FallingLineGivesKept", Raw({{0, 1.0}, {6, -1.0}}), {0, 0, 0}, {0, 1, 0}, {0, 1, 0}}),
    test::CaseName());

TEST(QuadricMethod1Solver, TheSolvedPointIsClampedToTheUnitCubeAndNaNGivesZero) {
    // Planes x = 1.5, y = -0.5, z = 0.5: the optimum lies outside the cube.
    Quadric q = PlaneThrough(1, 0, 0, 1.5, 0, 0) + PlaneThrough(0, 1, 0, 0, -0.5, 0) +
                PlaneThrough(0, 0, 1, 0, 0, 0.5);
    FVector raw = DuQuadricMethod1::OptimalPosition(q, FVector(0, 0, 0), FVector(1, 1, 1));
    EXPECT_NEAR(raw.x, 1.5, 1e-6);
    EXPECT_NEAR(raw.y, -0.5, 1e-6);
    FVector x = DuQuadricMethod1::ClampedPosition(q, FVector(0, 0, 0), FVector(1, 1, 1));
    EXPECT_EQ(x.x, 1.0f);
    EXPECT_EQ(x.y, 0.0f);
    EXPECT_NEAR(x.z, 0.5, 1e-6);
    Quadric nan;
    for (double& v : nan.q)
        v = std::numeric_limits<double>::quiet_NaN();
    FVector n = DuQuadricMethod1::ClampedPosition(nan, FVector(0, 0, 0), FVector(1, 1, 1));
    EXPECT_EQ(n.x, 0.0f);
    EXPECT_EQ(n.y, 0.0f);
    EXPECT_EQ(n.z, 0.0f);
}

// ---- The method on a prepared generator ----

struct Prepared {
    std::unique_ptr<DuTrans> obj;
    refptr<MultiresGeneratorImpl> g = NewGenerator();
    DuQuadricMethod1 method;
    DuMultiresParams params;

    void Prepare(std::unique_ptr<DuTrans> o) {
        obj = std::move(o);
        g->SetMethod(&method);
        g->SetParams(params);
        g->Prepare(obj.get());
    }
    DuVert* V(int id) { return testmesh::VertsById(*obj)[size_t(id)]; }
    double D2(int a, int b) {
        aryptr<FVector> c = g->GetNormalizedCoords();
        const double dx = double(c[a].x) - c[b].x, dy = double(c[a].y) - c[b].y, dz = double(c[a].z) - c[b].z;
        return dx * dx + dy * dy + dz * dz;
    }
};

TEST(QuadricMethod1, TwoInteriorVerticesOfAPlaneCostOnlyTheTieBreak) {
    Prepared p;
    p.Prepare(testmesh::FlatGrid(4, 4));
    // Vertices 6 and 7 (row 1, columns 1 and 2) are interior: only the plane z = 0 acts on them,
    // so the pair goes to the midpoint at no error.
    const double penalty = p.method.GetPenalty(p.V(6), p.V(7));
    EXPECT_DOUBLE_EQ(penalty, 1e-9 * p.D2(6, 7));
}

TEST(QuadricMethod1, AZeroWeightVertexIsNeverRemoved) {
    Prepared p;
    auto grid = testmesh::FlatGrid(4, 4);
    TAry<float> weights = testmesh::UniformWeights(*grid, 1.0f);
    weights[6] = 0.0f;
    p.params.vertWeights = &weights;
    p.Prepare(std::move(grid));
    EXPECT_EQ(p.method.GetPenalty(p.V(6), p.V(7)), DBL_MAX);
    EXPECT_LT(p.method.GetPenalty(p.V(7), p.V(6)), DBL_MAX);
    // Simplified to the end, vertex 6 is still live (as a kept vertex it may have moved).
    DuVert* six = p.V(6);
    int collapses = 0;
    // (At the very end a vertex may be lost with its last face; stop before that.)
    while (p.g->NumRemainingFaces() > 2 && p.g->RemoveBest())
        collapses++;
    EXPECT_GT(collapses, 10);
    EXPECT_FALSE(six->flags & VERT_REMOVED);
    p.g->Finish();
}

TEST(QuadricMethod1, ADegenerateFaceAddsNeitherItsPlaneNorItsEdges) {
    Prepared p;
    // Face 0 is a line (zero area), face 1 a proper triangle on other vertices.
    p.Prepare(testmesh::FromTriangles({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 1, 1}, {1, 1, 1}, {0, 2, 1}},
                                      {0, 1, 2, 3, 4, 5}));
    const Quadric& q = p.method.QuadricOf(0);
    for (double v : q.q)
        EXPECT_EQ(v, 0.0);
    double sum = 0;
    for (double v : p.method.QuadricOf(3).q)
        sum += std::fabs(v);
    EXPECT_GT(sum, 0.0);
}

TEST(QuadricMethod1, DistanceLimitedRefusesFarPairsAndBuildsNoConstraints) {
    Prepared p;
    p.method.distanceLimited = true;
    p.params.spatialDist = 0.3; // of the largest extent
    p.Prepare(testmesh::FlatGrid(4, 4));
    // Border vertex 0: without constraint planes its quadric is the plane z = 0 alone, which is 0 in
    // the plane at any point.
    EXPECT_NEAR(p.method.QuadricValue(0, FVector(0.9f, 0.9f, p.g->GetNormalizedCoords()[0].z)), 0.0, 1e-12);
    EXPECT_LT(p.method.GetPenalty(p.V(0), p.V(1)), DBL_MAX);  // a quarter of the extent apart
    EXPECT_EQ(p.method.GetPenalty(p.V(0), p.V(24)), DBL_MAX); // the opposite corner
}

TEST(QuadricMethod1, TheSpatialDistanceIsRelativeToTheLargestExtentOrInObjectUnits) {
    Prepared relative;
    relative.params.spatialDist = 0.1;
    relative.Prepare(testmesh::FlatGrid(4, 2)); // extents 4 by 2
    const double r = 0.1 * double(relative.g->GetCoordScale()) * 4.0;
    EXPECT_NEAR(relative.method.DistLimit2(), r * r, 1e-12);
    Prepared absolute;
    absolute.params.spatialDist = 0.5;
    absolute.params.spatialDistRelative = false;
    absolute.Prepare(testmesh::FlatGrid(4, 2));
    const double a = 0.5 * double(absolute.g->GetCoordScale()); // half a unit, in normalised units
    EXPECT_NEAR(absolute.method.DistLimit2(), a * a, 1e-12);
}

TEST(QuadricMethod1, BordersAreProtectedWithoutTheDistanceLimit) {
    Prepared p;
    p.Prepare(testmesh::FlatGrid(4, 4));
    const FVector c0 = p.g->GetNormalizedCoords()[0];
    // The border planes of corner 0 make a point away from it cost something.
    EXPECT_GT(p.method.QuadricValue(0, FVector(c0.x + 0.5f, c0.y + 0.5f, c0.z)), 0.0);
}

// An object without normals at all has no creases: its quadrics are those of a crease weight of 0.
// With one normal per face stored, every edge between faces of different normals is creased.
TEST(QuadricMethod1, AnObjectWithoutNormalsHasNoCreases) {
    Prepared bare, none, creased;
    none.method.creaseWeight = 0.0;
    bare.Prepare(testmesh::Torus(8, 6));
    none.Prepare(testmesh::Torus(8, 6));
    auto stored = testmesh::Torus(8, 6);
    stored->norms.ComputeNorms(false);
    creased.Prepare(std::move(stored));
    bool differs = false;
    for (int v = 0; v < bare.obj->GetVIndSpan(); v++) {
        const FVector c = bare.g->GetNormalizedCoords()[v];
        const FVector off(c.x + 0.01f, c.y - 0.02f, c.z + 0.03f);
        EXPECT_EQ(bare.method.QuadricValue(v, off), none.method.QuadricValue(v, off)) << v;
        differs |= creased.method.QuadricValue(v, off) != none.method.QuadricValue(v, off);
    }
    EXPECT_TRUE(differs);
}

// r at the origin, k at (1, 0); the face (a, k, b) lies on the side of the line x = 0.8 where k
// is. Moving k to the midpoint of r-k turns that face over.
std::unique_ptr<DuTrans> FlipMesh() {
    return testmesh::FromTriangles({{0, 0, 0}, {1, 0, 0}, {0.8f, -1, 0}, {0.8f, 1, 0}},
                                   {0, 1, 3, 2, 1, 0, 2, 1, 3});
}

TEST(QuadricMethod1, ACollapseThatFlipsAFaceAroundEitherEndIsRefused) {
    Prepared p;
    p.method.distanceLimited = true; // only the plane z = 0: the optimum is the edge's midpoint
    p.params.spatialDist = 10.0;
    p.Prepare(FlipMesh());
    EXPECT_EQ(p.method.GetPenalty(p.V(0), p.V(1)), DBL_MAX); // the face turns around the kept end
    EXPECT_EQ(p.method.GetPenalty(p.V(1), p.V(0)), DBL_MAX); // the face turns around the removed end
}

TEST(QuadricMethod1, ASpatialPairThatCostsDBLMaxDoesNotEnterTheHeap) {
    Prepared p;
    auto split = testmesh::SplitGrid(2, 2);
    TAry<float> weights = testmesh::UniformWeights(*split, 0.0f); // nothing may be removed
    p.params.vertWeights = &weights;
    p.Prepare(std::move(split));
    EXPECT_EQ(p.g->NumCandidates(), 0);
    EXPECT_FALSE(p.g->RemoveBest());
    p.g->Finish();
}

// ---- The candidate search against GetPenalty ----

// RecomputeVertex keeps shortcuts of its own (penalties kept per edge within a pass, the veto asked
// only as far as needed); its answer must be EdgeBasedMethod's with GetPenalty: the cheapest
// neighbour, the earlier on ties, none when all cost DBL_MAX.
struct SearchCase {
    std::string name;
    std::function<std::unique_ptr<DuTrans>()> mesh;
    bool distanceLimited;
    double spatialDist;
    bool someZeroWeights;
};

void PrintTo(const SearchCase& c, std::ostream* os) {
    *os << c.name;
}

class QuadricMethod1Search : public ::testing::TestWithParam<SearchCase> {};

// Every live vertex's entry after RecomputeVertex against the minimum of GetPenalty.
void ExpectSearchMatchesPenalties(Prepared& p, int& checked, int& refused) {
    PtrTAry<DuVert> neighbours;
    for (DuVert* v = p.obj->GetVertList(); v; v = v->next) {
        if (v->flags & VERT_REMOVED) continue;
        GetSpotVerts(p.g->GetVertCorners()[v->id], neighbours);
        double best = DBL_MAX;
        DuVert* winner = nullptr;
        for (DuVert* w : neighbours) {
            const double x = p.method.GetPenalty(v, w);
            if (x == DBL_MAX) refused++;
            if (x < best) {
                best = x;
                winner = w;
            }
        }
        p.g->GetKeeper()->RemoveAll(v);
        p.method.RecomputeVertex(v);
        VertexRemoveInfo* e = p.g->GetKeeper()->GetEntry(v->id);
        if (!winner) {
            EXPECT_EQ(e, nullptr) << "vertex " << v->id;
            continue;
        }
        ASSERT_NE(e, nullptr) << "vertex " << v->id;
        EXPECT_EQ(e->kept, winner) << "vertex " << v->id;
        EXPECT_EQ(e->key, best) << "vertex " << v->id; // bit for bit
        checked++;
    }
}

TEST_P(QuadricMethod1Search, RecomputeVertexFindsWhatGetPenaltyFinds) {
    const SearchCase& c = GetParam();
    Prepared p;
    p.method.distanceLimited = c.distanceLimited;
    p.params.spatialDist = c.spatialDist;
    auto mesh = c.mesh();
    TAry<float> weights = testmesh::UniformWeights(*mesh, 1.0f);
    for (int i = 0; i < weights.Count(); i += 7)
        weights[i] = 0.0f;
    if (c.someZeroWeights) p.params.vertWeights = &weights;
    p.Prepare(std::move(mesh));
    int checked = 0, refused = 0, rounds = 0;
    const int start = p.g->NumRemainingFaces();
    // At the start, then every few collapses down to a tenth of the faces.
    while (p.g->NumRemainingFaces() > start / 10) {
        ExpectSearchMatchesPenalties(p, checked, refused);
        if (HasFailure()) break;
        rounds++;
        int collapses = 0;
        while (collapses < 15 && p.g->RemoveBest())
            collapses++;
        if (collapses == 0) break;
    }
    p.g->Finish();
    EXPECT_GT(rounds, 3);
    EXPECT_GT(checked, 100);
    if (c.distanceLimited || c.someZeroWeights) {
        EXPECT_GT(refused, 0); // the refusals were met
    }
}

INSTANTIATE_TEST_SUITE_P(
    Meshes, QuadricMethod1Search,
    ::testing::Values(
        // Curved: the Cholesky solve, penalties kept per edge.
        SearchCase{"WavyGrid", [] { return testmesh::Grid(14, 12, 0.3f); }, false, 1e-4, false},
        SearchCase{"Torus", [] { return testmesh::Torus(16, 10); }, false, 1e-4, false},
        // Flat: the edge search, direction-dependent, never kept.
        SearchCase{"FlatGrid", [] { return testmesh::FlatGrid(12, 10); }, false, 1e-4, false},
        // Sharp edges and borders of several parts.
        SearchCase{"Box", [] { return testmesh::Box(4, 3, 5, 1.0f, 2.0f, 0.5f); }, false, 1e-4, false},
        SearchCase{"TexturedGrid", [] { return testmesh::TexturedGrid(12, 10); }, false, 1e-4, false},
        // Refusals before the veto: weight 0 (one end only) and the distance limit.
        SearchCase{"ZeroWeights", [] { return testmesh::Torus(16, 10); }, false, 1e-4, true},
        SearchCase{"DistanceLimited", [] { return testmesh::Grid(14, 12, 0.3f); }, true, 0.08, false}),
    test::CaseName());

} // namespace
