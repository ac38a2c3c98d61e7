// The non-manifold collapse method: weight factors, crowded vertices, flops, the flat-region and
// border costs, its diagnostics counters, the 1e-16 edge test, and runs that stay valid with a
// history that round-trips after every collapse.

#include "TestGenerator.h"
#include "TestMeshes.h"
#include "TestWeights.h"

#include "platform/core/geom/Geometry.h"
#include "platform/core/mesh/MeshCheck.h"
#include "platform/core/mesh/MeshTopology.h"
#include "simplify/MultiresGeneratorImpl.h"
#include "simplify/VertexRemoveInfoKeeper.h"
#include "simplify/ZELMethod.h"
#include "tests/support/CaseNames.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <functional>
#include <iostream>
#include <map>
#include <string>
#include <vector>

using namespace zel;

namespace {

using testmesh::NewGenerator;

struct Prepared {
    std::unique_ptr<DuTrans> obj;
    refptr<MultiresGeneratorImpl> g = NewGenerator();
    DuZELMethod method;
    DuMultiresParams params;

    explicit Prepared(std::unique_ptr<DuTrans> o, TAry<float>* weights = nullptr) : obj(std::move(o)) {
        params.vertWeights = weights;
        params.spatialDist = 0; // no spatial pairs: the method proposes every candidate itself
        g->SetMethod(&method);
        g->SetParams(params);
        g->Prepare(obj.get());
    }
    ~Prepared() { g->Finish(); }
    DuVert* V(int id) { return testmesh::VertsById(*obj)[size_t(id)]; }
    // The key of the vertex's candidate, or -1 when it has none.
    double Key(int id) {
        VertexRemoveInfo* e = g->GetKeeper()->GetEntry(id);
        return e ? e->key : -1.0;
    }
};

// A cone of n faces around an apex (vertex 0) at `height` over a unit circle of rim vertices.
std::unique_ptr<DuTrans> Cone(int n, float height) {
    std::vector<FVector> p{{0, 0, height}};
    std::vector<uint32_t> idx;
    for (int i = 0; i < n; i++) {
        const float a = 2.0f * 3.14159265f * float(i) / float(n);
        p.emplace_back(std::cos(a), std::sin(a), 0.0f);
        idx.insert(idx.end(), {0u, uint32_t(1 + i), uint32_t(1 + (i + 1) % n)});
    }
    return testmesh::FromTriangles(p, idx);
}

TEST(ZELMethod, WeightZeroGivesNoCandidateAndHalfMultipliesTheBestPenaltyByFifty) {
    auto grid = testmesh::Grid(4, 4);
    TAry<float> weights = testmesh::UniformWeights(*grid, 1.0f);
    weights[12] = 0.5f;
    weights[6] = 0.0f;
    Prepared weighted(std::move(grid), &weights);
    Prepared plain(testmesh::Grid(4, 4));
    ASSERT_GT(plain.Key(12), 0.0);
    EXPECT_DOUBLE_EQ(weighted.Key(12), 50.0 * plain.Key(12)); // int(100 - 99 * 0.5) = 50
    EXPECT_EQ(weighted.Key(6), -1.0);
    EXPECT_DOUBLE_EQ(weighted.Key(7), plain.Key(7)); // weight 1: factor 1
}

// Steep cones refuse every flop (the new rim face stands more than 80 degrees off the sides).
struct CrowdCase {
    std::string name;
    int n;
    double factor;
};

void PrintTo(const CrowdCase& c, std::ostream* os) {
    *os << c.name;
}

class ZELMethodCrowd : public ::testing::TestWithParam<CrowdCase> {};

TEST_P(ZELMethodCrowd, MoreThanEighteenNeighboursMultiplyTheBestPenalty) {
    const CrowdCase& c = GetParam();
    Prepared p(Cone(c.n, 10.0f));
    DuVert* apex = p.V(0);
    p.method.RecomputeVertex(apex);
    EXPECT_EQ(p.method.LastFlopCount(), 0);
    PtrTAry<DuVert> neighbours;
    GetSpotVerts(p.g->GetVertCorners()[0], neighbours);
    ASSERT_EQ(neighbours.Count(), c.n);
    double best = DBL_MAX;
    for (DuVert* u : neighbours)
        best = std::min(best, p.method.GetPenalty(apex, u));
    EXPECT_DOUBLE_EQ(p.Key(0), best * c.factor);
}

INSTANTIATE_TEST_SUITE_P(Cones, ZELMethodCrowd,
                         ::testing::Values(CrowdCase{"EighteenNeighbours", 18, 1.0},
                                           CrowdCase{"NineteenNeighbours", 19, 1e8}),
                         test::CaseName());

class ZELMethodFlops : public ::testing::TestWithParam<int> {};

TEST_P(ZELMethodFlops, AVertexOfNFacesIsFloppedAtMostNMinusThreeTimes) {
    const int n = GetParam();
    Prepared p(Cone(n, 0.0f)); // a flat disc: the rim lies on one circle, every flop qualifies
    const std::vector<int64_t> before = testmesh::Snapshot(*p.obj);
    p.method.RecomputeVertex(p.V(0));
    EXPECT_LE(p.method.LastFlopCount(), std::max(n - 3, 0));
    if (n == 3) {
        EXPECT_EQ(p.method.LastFlopCount(), 0);
    }
    if (n > 4) {
        EXPECT_GT(p.method.LastFlopCount(), 0);
    }
    // Evaluating changes nothing: the flops are undone and the memories restored.
    EXPECT_EQ(testmesh::FirstDifference(before, testmesh::Snapshot(*p.obj)), -1);
    VertexRemoveInfo* e = p.g->GetKeeper()->GetEntry(0);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(int(e->flops.size()), p.method.LastFlopCount());
}

INSTANTIATE_TEST_SUITE_P(FanSizes, ZELMethodFlops, ::testing::Values(3, 4, 5, 6, 8, 10),
                         [](const ::testing::TestParamInfo<int>& i) {
                             return "Faces" + std::to_string(i.param);
                         });

TEST(ZELMethod, CollapsingInsideAFlatRegionCostsTheFaceWeightTimesTheNormalLengths) {
    Prepared p(testmesh::FlatGrid(4, 4));
    // Vertex 12 is the centre: none of its faces has a border edge, and nothing is creased.
    TAry<DuEFace*> spot;
    GetSpotFaces(p.g->GetVertCorners()[12], spot);
    double sum = 0;
    for (DuEFace* e : spot)
        sum += p.method.Memory(FaceOf(e)->id).normalLength;
    // Within float rounding: the heirs' unit normals are single precision.
    EXPECT_NEAR(p.Key(12), double(p.method.faceWeight) * sum, 1e-5 * double(p.method.faceWeight) * sum);
}

// r (0) on the border line y = 0 between a (2) and b (3); k (1) at (1, 1) and c (4) at (0, 1).
// Faces M = (a, r, c) moves, V1 = (r, k, c) and V2 = (r, b, k) vanish.
std::unique_ptr<DuTrans> BorderFan() {
    return testmesh::FromTriangles({{0, 0, 0}, {1, 1, 0}, {-1, 0, 0}, {1, 0, 0}, {0, 1, 0}},
                                   {2, 0, 4, 0, 1, 4, 0, 3, 1});
}

TEST(ZELMethod, MovingABorderVertexOffItsLineCostsTheEdgeWeightTimesOneMinusCos) {
    Prepared p(BorderFan());
    const DuZELMethod::FaceMemory& m = p.method.Memory(0);
    // M's border edge a-r lies opposite corner 2 (c); it carries 4.2 times M's normal length unless
    // its direction failed the 1e-16 test.
    const double w = m.constraintWeight[2];
    if (w != 0.0) {
        EXPECT_NEAR(w, 4.2 * m.normalLength, 1e-6 * w);
    }
    p.method.RecomputeVertex(p.V(0)); // three faces: no flops; collects r's spot
    const double faces = m.normalLength + p.method.Memory(1).normalLength + p.method.Memory(2).normalLength;
    // The edge a-r turns into a-k: from (1, 0) to (2, 1), cos phi = 2 / sqrt 5.
    const double expected = double(p.method.faceWeight) * faces + w * (1.0 - 2.0 / std::sqrt(5.0));
    const int missingBefore = p.method.missingSuccessors;
    EXPECT_NEAR(p.method.GetPenalty(p.V(0), p.V(1)), expected, 1e-6 * expected);
    // V2's two border edges have no surviving face to pass their constraints to: each one that
    // carries a constraint is a failed successor search.
    const DuZELMethod::FaceMemory& v2 = p.method.Memory(2);
    const int weighted = (v2.constraintWeight[0] >= 1e-10) + (v2.constraintWeight[1] >= 1e-10);
    EXPECT_EQ(p.method.missingSuccessors - missingBefore, weighted);
    EXPECT_GT(weighted, 0);
}

TEST(ZELMethod, ALoneTriangleHasNoHeir) {
    Prepared p(testmesh::FromTriangles({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 2}));
    p.method.RecomputeVertex(p.V(0));
    const int before = p.method.missingHeirs;
    p.method.GetPenalty(p.V(0), p.V(1));
    EXPECT_EQ(p.method.missingHeirs - before, 1);
}

// The border edges whose normalised direction passed the 1e-16 test, counted independently of
// the method and compared with the terms it added. Printed: the test drops most of them.
TEST(ZELMethod, BorderEdgesTakeAConstraintOnlyWhenTheirDirectionSquaresToOne) {
    for (auto make :
         {std::function<std::unique_ptr<DuTrans>()>([] { return testmesh::Grid(12, 9); }),
          std::function<std::unique_ptr<DuTrans>()>([] { return testmesh::TexturedGrid(10, 8); })}) {
        Prepared p(make());
        aryptr<FVector> c = p.g->GetNormalizedCoords();
        int border = 0, passing = 0, constrained = 0;
        for (DuFace* f = p.obj->GetFaceList(); f; f = f->next)
            for (int i = 0; i < 3; i++) {
                if (MutualNeighQ(f, i)) continue;
                border++;
                const FVector& a = c[f->v[Next3(i)]->id];
                const FVector& b = c[f->v[Prev3(i)]->id];
                const double dx = double(b.x) - a.x, dy = double(b.y) - a.y, dz = double(b.z) - a.z;
                const double s = std::sqrt(1.0 / (dx * dx + dy * dy + dz * dz + DBL_MIN));
                const double ex = dx * s, ey = dy * s, ez = dz * s;
                passing += std::fabs(ex * ex + ey * ey + ez * ez - 1.0) < 1e-16;
                constrained += p.method.Memory(f->id).constraintWeight[i] > 0.0;
            }
        EXPECT_EQ(constrained, passing);
        std::cout << "border edges constrained: " << constrained << " of " << border << "\n";
        ::testing::Test::RecordProperty("borderEdges", border);
        ::testing::Test::RecordProperty("borderEdgesConstrained", constrained);
    }
}

// ---- Runs ----

struct RunCase {
    std::string name;
    std::function<std::unique_ptr<DuTrans>()> make;
};

void PrintTo(const RunCase& c, std::ostream* os) {
    *os << c.name;
}

class ZELMethodRun : public ::testing::TestWithParam<RunCase> {};

// Counts the flops the generator is asked to perform.
struct CountingZELMethod : DuZELMethod {
    int flops = 0;
    void OnBeforeRemoval(DuVert* r, DuVert* k, aryptr<DuEFace*> f) override {
        flops += f.Count();
        DuZELMethod::OnBeforeRemoval(r, k, f);
    }
};

// A flat grid of 10 x 10 unit cells, a size at which every border edge's normalised direction squares
// to exactly 1, so every border edge takes a constraint (asserted). Half the faces go, with flops on
// the way; no border vertex leaves the outline (a border vertex moving inwards turns a constrained
// edge). Border edges that fail the 1e-16 test carry nothing, and there the outline can move.
TEST(ZELMethod, WhenEveryBorderEdgeIsConstrainedTheOutlineStays) {
    constexpr int kCells = 10;
    auto obj = testmesh::FlatGrid(kCells, kCells);
    int border = 0, constrained = 0;
    {
        Prepared p(testmesh::FlatGrid(kCells, kCells));
        for (DuFace* f = p.obj->GetFaceList(); f; f = f->next)
            for (int i = 0; i < 3; i++)
                if (!MutualNeighQ(f, i)) {
                    border++;
                    constrained += p.method.Memory(f->id).constraintWeight[i] > 0.0;
                }
    }
    ASSERT_EQ(border, 4 * kCells);
    ASSERT_EQ(constrained, border);

    CountingZELMethod m;
    testmesh::Simplify(*obj, kCells * kCells, &m, false);
    EXPECT_GT(m.flops, 0);
    int faces = 0, off = 0;
    for (DuFace* f = obj->GetFaceList(); f; f = f->next) {
        faces++;
        for (int i = 0; i < 3; i++) {
            if (MutualNeighQ(f, i)) continue;
            for (DuVert* v : {f->v[Next3(i)], f->v[Prev3(i)]}) {
                const FVector& q = obj->verts[v->id];
                const float inside = std::min(std::min(q.x, kCells - q.x), std::min(q.y, kCells - q.y));
                off += inside > 1e-6f;
            }
        }
    }
    EXPECT_LE(faces, kCells * kCells); // half of the 2 * kCells * kCells faces
    EXPECT_GE(faces, kCells * kCells - 2);
    EXPECT_EQ(off, 0) << "border vertex ends off the outline";
}

// A flat regular hexagon around its centre (vertex 0): the six rim edges are border edges, nothing
// else is constrained. Only the centre may go (the rim has weight 0); flops reduce it to three faces
// first. Each rim edge that took a constraint in Init must still carry exactly that constraint,
// at rest (its in-plane normal along the constraint), and no interior edge may carry one.
TEST(ZELMethod, AFlopMovesEachEdgeConstraintWithItsEdge) {
    auto obj = Cone(6, 0.0f);
    TAry<float> weights = testmesh::UniformWeights(*obj, 0.0f);
    weights[0] = 1.0f;
    CountingZELMethod m;
    refptr<MultiresGeneratorImpl> g = NewGenerator();
    DuMultiresParams params;
    params.spatialDist = 0;
    params.vertWeights = &weights;
    g->SetMethod(&m);
    g->SetParams(params);
    g->Prepare(obj.get());
    aryptr<FVector> c = g->GetNormalizedCoords();
    auto rimKey = [](const DuFace* f, int i) {
        const int a = f->v[Next3(i)]->id, b = f->v[Prev3(i)]->id;
        return std::min(a, b) * 100 + std::max(a, b);
    };
    std::map<int, double> rim; // rim edge -> its constraint weight after Init
    for (DuFace* f = obj->GetFaceList(); f; f = f->next)
        for (int i = 0; i < 3; i++)
            if (!MutualNeighQ(f, i)) rim[rimKey(f, i)] = m.Memory(f->id).constraintWeight[i];
    ASSERT_EQ(rim.size(), 6u);
    int constrained = 0;
    for (const auto& r : rim)
        constrained += r.second > 0.0;
    ASSERT_GT(constrained, 0);

    DuVert* centre = testmesh::VertsById(*obj)[0];
    ASSERT_TRUE(g->RemoveBest());
    ASSERT_TRUE(centre->flags & VERT_REMOVED);
    EXPECT_GT(m.flops, 0);
    for (DuFace* f = obj->GetFaceList(); f; f = f->next) {
        if (f->flags & FACE_REMOVED) continue;
        const DuZELMethod::FaceMemory& mem = m.Memory(f->id);
        for (int i = 0; i < 3; i++) {
            const double w = mem.constraintWeight[i];
            if (MutualNeighQ(f, i)) {
                EXPECT_EQ(w, 0.0) << "interior edge of face " << f->id << " slot " << i;
                continue;
            }
            EXPECT_NEAR(w, rim[rimKey(f, i)], 1e-12) << "rim edge of face " << f->id << " slot " << i;
            if (w == 0.0) continue;
            // At rest the edge's unit in-plane normal meets the constraint at its full weight.
            const FVector& a = c[f->v[Next3(i)]->id];
            const FVector& b = c[f->v[Prev3(i)]->id];
            const FVector n = Normal(c[f->v[0]->id], c[f->v[1]->id], c[f->v[2]->id]);
            const double ex = double(b.x) - a.x, ey = double(b.y) - a.y, ez = double(b.z) - a.z;
            double ux = ey * n.z - ez * n.y, uy = ez * n.x - ex * n.z, uz = ex * n.y - ey * n.x;
            const double len = std::sqrt(ux * ux + uy * uy + uz * uz);
            ux /= len, uy /= len, uz /= len;
            const double* d = mem.constraintDir[i];
            EXPECT_NEAR(ux * d[0] + uy * d[1] + uz * d[2], w, 1e-6 * w);
        }
    }
    g->Finish();
}

TEST_P(ZELMethodRun, TheMeshStaysValidAndTheHistoryRoundTripsAfterEveryCollapse) {
    int maxCollapses = 0;
    {
        auto obj = GetParam().make();
        CountingZELMethod m;
        testmesh::Simplify(*obj, 0, &m, true);
        ASSERT_TRUE(obj->HasHistoryQ());
        maxCollapses = obj->GetHistory()->GetMaxPos();
        EXPECT_GT(m.flops, 0); // the runs below exercise flops in the history
    }
    ASSERT_GT(maxCollapses, 3);
    for (int n = 1; n <= maxCollapses; n++) {
        auto obj = GetParam().make();
        DuZELMethod m;
        refptr<MultiresGeneratorImpl> g = NewGenerator();
        g->SetMethod(&m);
        g->Prepare(obj.get());
        for (int i = 0; i < n; i++) {
            ASSERT_TRUE(g->RemoveBest()) << "collapse " << i;
        }
        g->Finish();
        ASSERT_EQ(CheckMeshMessage(*obj, CHECK_ALL), "") << "after " << n << " collapses";
        ASSERT_TRUE(obj->Invariant(true));
        const std::vector<int64_t> full = testmesh::Snapshot(*obj);
        const int max = obj->GetHistory()->GetMaxPos();
        ASSERT_EQ(max, n);
        obj->SetPos(0);
        ASSERT_EQ(CheckMeshMessage(*obj, CHECK_ALL), "") << "coarsest after " << n << " collapses";
        obj->SetPos(max);
        ASSERT_EQ(testmesh::FirstDifference(full, testmesh::Snapshot(*obj)), -1)
            << "after " << n << " collapses";
    }
}

INSTANTIATE_TEST_SUITE_P(Meshes, ZELMethodRun,
                         ::testing::Values(RunCase{"WavyGrid", [] { return testmesh::Grid(4, 4); }},
                                           RunCase{"FlatGrid", [] { return testmesh::FlatGrid(4, 3); }},
                                           RunCase{"Torus", [] { return testmesh::Torus(6, 4); }},
                                           RunCase{"TexturedGrid",
                                                   [] { return testmesh::TexturedGrid(4, 3); }},
                                           RunCase{"NonManifoldBook", [] { return testmesh::Book(3, 2); }}),
                         test::CaseName());

} // namespace
