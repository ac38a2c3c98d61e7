// The multires generator: step-by-step collapses, Finish's relinking and renumbering, progress over
// lists, RemoveDownTo, RemovePair on dead vertices, shrinking, and the mended faults.

#include "TestGenerator.h"
#include "TestMeshes.h"

#include "framework/HostRegistries.h"
#include "framework/OrvExe.h"
#include "platform/core/Log.h"
#include "platform/core/RefCounted.h"
#include "platform/core/Timers.h"
#include "platform/core/mesh/MeshCheck.h"
#include "simplify/GenMultiresWithProgress.h"
#include "simplify/MultiresGeneratorImpl.h"
#include "simplify/QuadricMethod.h"
#include "tests/simplify/RecordingExe.h"
#include "tests/support/CaseNames.h"
#include "tests/support/TestSwitches.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

using namespace zel;

namespace {

using testmesh::NewGenerator;
using testmesh::NoMethod;

// Records every report.
class Reports : public DuMultiresProgress {
public:
    std::vector<std::pair<DuTrans*, float>> seen;
    int stopAfter = -1;
    bool EdgeReport(DuTrans* o, float f) override {
        seen.emplace_back(o, f);
        return stopAfter < 0 || int(seen.size()) < stopAfter;
    }
};

struct MeshCase {
    std::string name;
    std::function<std::unique_ptr<DuTrans>()> make;
};

void PrintTo(const MeshCase& c, std::ostream* os) {
    *os << c.name;
}

class OneCollapseAtATime : public ::testing::TestWithParam<MeshCase> {};

// k collapses, then Finish: the mesh holds every convention, and the history brings back the
// original face count; for every k from 1 until the candidates run out.
TEST_P(OneCollapseAtATime, EveryPrefixFinishesIntoAValidMesh) {
    const int faces0 = GetParam().make()->GetNumFaces();
    for (int k = 1;; k++) {
        std::unique_ptr<DuTrans> obj = GetParam().make();
        auto g = NewGenerator();
        g->Prepare(obj.get());
        int done = 0;
        while (done < k && g->RemoveBest())
            done++;
        const int remaining = g->NumRemainingFaces();
        g->Finish();
        ASSERT_EQ(CheckMeshMessage(*obj, CHECK_ALL), "") << "after " << done << " collapses";
        ASSERT_TRUE(obj->HasHistoryQ());
        EXPECT_EQ(obj->GetHistory()->GetMaxPos(), done);
        EXPECT_EQ(obj->GetNumFaces(), faces0);
        obj->SetPos(0);
        EXPECT_EQ(obj->GetNumFaces(), remaining);
        ASSERT_EQ(CheckMeshMessage(*obj, CHECK_ALL), "") << "coarse after " << done << " collapses";
        if (done < k) break; // candidates ran out
        if (k > 40) break;
    }
}

INSTANTIATE_TEST_SUITE_P(Meshes, OneCollapseAtATime,
                         ::testing::Values(MeshCase{"Grid", [] { return testmesh::Grid(3, 3); }},
                                           MeshCase{"Torus", [] { return testmesh::Torus(6, 4); }},
                                           MeshCase{"Textured", [] { return testmesh::TexturedGrid(4, 3); }},
                                           MeshCase{"Book", [] { return testmesh::Book(2, 2); }}),
                         zel::test::CaseName());

TEST(MultiresFinish, SurvivorsTakeTheLowestIdsThenTheLastRemovedFaces) {
    auto obj = testmesh::Grid(5, 4);
    auto g = NewGenerator();
    g->Prepare(obj.get());
    for (int i = 0; i < 6; i++)
        ASSERT_TRUE(g->RemoveBest());
    std::vector<DuFace*> removed(g->RemovedFaces().begin(), g->RemovedFaces().end());
    std::vector<DuVert*> removedV(g->RemovedVerts().begin(), g->RemovedVerts().end());
    const int remaining = g->NumRemainingFaces();
    const int remainingV = obj->GetNumVerts() - int(removedV.size());
    g->Finish();

    // Full resolution: every face in the list, ids 0..n-1 in list order.
    int i = 0;
    for (DuFace* f = obj->GetFaceList(); f; f = f->next)
        EXPECT_EQ(f->id, i++);
    EXPECT_EQ(i, obj->GetNumFaces());
    // The face removed last follows the survivors; the first removed has the highest id.
    EXPECT_EQ(removed.back()->id, remaining);
    EXPECT_EQ(removed.front()->id, obj->GetNumFaces() - 1);
    EXPECT_EQ(removedV.back()->id, remainingV);
    EXPECT_EQ(removedV.front()->id, obj->GetNumVerts() - 1);

    // Coarsest: the survivors in id order, the hidden ones chained after them.
    obj->SetPos(0);
    i = 0;
    for (DuFace* f = obj->GetFaceList(); f; f = f->next)
        EXPECT_EQ(f->id, i++);
    EXPECT_EQ(i, remaining);
    for (DuFace* f = obj->GetHistory()->GetFirstHiddenFace(); f; f = f->next) {
        EXPECT_EQ(f->id, i++);
        EXPECT_TRUE(f->flags & FACE_REMOVED);
    }
    EXPECT_EQ(i, obj->GetMaxFaces());
    i = 0;
    for (DuVert* v = obj->GetVertList(); v; v = v->next)
        EXPECT_EQ(v->id, i++);
    EXPECT_EQ(i, remainingV);
}

// Per-corner normal indices turn with the faces Finish turns, so every corner keeps its normal.
TEST(MultiresFinish, CornerNormalsStayWithTheirVertices) {
    auto obj = testmesh::Torus(8, 6);
    obj->norms.angle = 40.0f;
    obj->norms.ComputeNorms(false);
    using Key = std::array<float, 12>;
    auto key = [&](DuFace* f, int k) {
        std::array<std::array<float, 3>, 3> p;
        for (int i = 0; i < 3; i++)
            p[size_t(i)] = {obj->verts[f->v[i]->id].x, obj->verts[f->v[i]->id].y, obj->verts[f->v[i]->id].z};
        std::sort(p.begin(), p.end());
        const FVector& c = obj->verts[f->v[k]->id];
        return Key{p[0][0], p[0][1], p[0][2], p[1][0], p[1][1], p[1][2],
                   p[2][0], p[2][1], p[2][2], c.x,     c.y,     c.z};
    };
    std::map<Key, FVector> before;
    for (DuFace* f = obj->GetFaceList(); f; f = f->next)
        for (int k = 0; k < 3; k++)
            before[key(f, k)] = obj->norms.normals[obj->norms.normIdx[f->id][k]];
    testmesh::Simplify(*obj, 20);
    int turned = 0;
    for (DuFace* f = obj->GetFaceList(); f; f = f->next)
        for (int k = 0; k < 3; k++) {
            auto it = before.find(key(f, k));
            ASSERT_NE(it, before.end());
            EXPECT_EQ(obj->norms.normals[obj->norms.normIdx[f->id][k]], it->second) << f->id << " " << k;
            turned += obj->norms.normIdx[f->id][k] % 3 != k;
        }
    EXPECT_GT(turned, 0); // some faces were turned
}

// The stored normals the quadric method computes for its crease test are not left on an object
// that had none; an object that had them keeps them.
TEST(MultiresFinish, AnObjectWithoutStoredNormalsGetsNoneFromTheRun) {
    auto obj = testmesh::Torus(8, 6);
    ASSERT_TRUE(obj->norms.normIdx.EmptyQ());
    testmesh::Simplify(*obj, 20);
    EXPECT_FALSE(obj->norms.normalsValid);
    EXPECT_TRUE(obj->norms.normIdx.EmptyQ());
    EXPECT_TRUE(obj->norms.normals.EmptyQ());
    auto stored = testmesh::Torus(8, 6);
    stored->norms.ComputeNorms(false);
    testmesh::Simplify(*stored, 20);
    EXPECT_EQ(stored->norms.normIdx.Count(), stored->GetFIndSpan());
    EXPECT_FALSE(stored->norms.normals.EmptyQ());
}

TEST(MultiresFinish, WithoutHistoryTheMeshIsShrunkToTheSurvivors) {
    auto obj = testmesh::Torus(8, 5);
    auto g = NewGenerator();
    DuMultiresParams p;
    p.writeHistory = false;
    p.numFaces = 30;
    g->SetParams(p);
    g->Generate(obj.get(), nullptr);
    EXPECT_FALSE(obj->HasHistoryQ());
    EXPECT_LE(obj->GetNumFaces(), 30);
    EXPECT_EQ(obj->GetFIndSpan(), obj->GetNumFaces());
    EXPECT_EQ(obj->GetVIndSpan(), obj->GetNumVerts());
    EXPECT_EQ(obj->verts.Count(), obj->GetNumVerts());
    EXPECT_EQ(CheckMeshMessage(*obj, CHECK_ALL), "");
}

TEST(MultiresFinish, ARunWithoutCollapsesKeepsTheHistoryTheObjectCarries) {
    auto obj = testmesh::Grid(4, 4);
    auto g = NewGenerator();
    DuMultiresParams p;
    p.numFaces = 12;
    g->SetParams(p);
    g->Generate(obj.get(), nullptr);
    ASSERT_TRUE(obj->HasHistoryQ());
    VirtHistory* before = obj->GetHistory();
    obj->norms.ComputeFaceNorms(false); // as the next preparation computes them
    const auto snap = testmesh::Snapshot(*obj);

    // A method that proposes nothing: the run writes no update.
    NoMethod none;
    g->SetMethod(&none);
    g->Generate(obj.get(), nullptr);
    EXPECT_EQ(obj->GetHistory(), before);
    EXPECT_EQ(testmesh::FirstDifference(testmesh::Snapshot(*obj), snap), -1);
    obj->SetPos(0);
    EXPECT_LE(obj->GetNumFaces(), 12);
}

TEST(MultiresFinish, SimplifyingAnObjectWithAHistoryReplacesIt) {
    auto obj = testmesh::Torus(10, 6);
    auto g = NewGenerator();
    g->Generate(obj.get(), nullptr);
    const int firstMax = obj->GetHistory()->GetMaxPos();
    obj->SetPos(firstMax / 2);
    const int faces = obj->GetNumFaces();
    DuMultiresParams p;
    p.numFaces = faces / 2;
    g->SetParams(p);
    g->Generate(obj.get(), nullptr); // the single-object form does not skip it
    ASSERT_TRUE(obj->HasHistoryQ());
    ASSERT_EQ(CheckMeshMessage(*obj, CHECK_ALL), "");
    EXPECT_EQ(obj->GetNumFaces(), faces); // the new full resolution is the level it was at
    EXPECT_EQ(obj->GetFIndSpan(), faces); // the old hidden faces are gone
    obj->SetPos(0);
    EXPECT_LE(obj->GetNumFaces(), faces / 2);
    EXPECT_EQ(CheckMeshMessage(*obj, CHECK_ALL), "");
}

TEST(MultiresFinish, AnObjectWithoutFacesEndsWithoutHistoryAndOneReport) {
    DuTrans empty;
    auto g = NewGenerator();
    Reports r;
    g->Generate(&empty, &r);
    EXPECT_FALSE(empty.HasHistoryQ());
    ASSERT_EQ(r.seen.size(), 1u);
    EXPECT_EQ(r.seen[0].second, 1.0f);
}

TEST(MultiresGenerate, NumFacesAboveTheFaceCountStillCollapsesOnce) {
    auto obj = testmesh::Grid(3, 3);
    testmesh::Simplify(*obj, 1000);
    ASSERT_TRUE(obj->HasHistoryQ());
    EXPECT_EQ(obj->GetHistory()->GetMaxPos(), 1);
}

TEST(MultiresGenerate, AStoppingSinkEndsTheRunButFinishStillWrites) {
    test::ScopedTestClock clock(10.0);
    auto obj = testmesh::Torus(30, 20);
    auto g = NewGenerator();
    Reports r;
    r.stopAfter = 1; // the report after 256 collapses answers false
    g->Generate(obj.get(), &r);
    ASSERT_TRUE(obj->HasHistoryQ());
    EXPECT_EQ(obj->GetHistory()->GetMaxPos(), 256);
    EXPECT_EQ(r.seen.back().second, 1.0f);
}

TEST(MultiresGenerate, ListProgressRunsOverSharesAndSkipsObjectsWithHistory) {
    test::ScopedTestClock clock(5.0); // no time passes: reports only every 256 collapses and at each end
    auto a = testmesh::Torus(30, 20);
    auto b = testmesh::Grid(4, 4);
    auto c = testmesh::Torus(30, 20);
    {
        auto first = NewGenerator();
        first->Generate(b.get(), nullptr); // b carries a history now
    }
    ASSERT_TRUE(b->HasHistoryQ());
    VirtHistory* bHistory = b->GetHistory();
    DuTrans* list[3] = {a.get(), b.get(), c.get()};
    auto g = NewGenerator();
    Reports r;
    g->Generate(list, 3, &r);
    EXPECT_EQ(b->GetHistory(), bHistory);
    const float share = float(1.0 / (3.0 + 1.1754944e-38));
    float lastA = -1, lastC = -1;
    for (auto& [o, f] : r.seen) {
        EXPECT_NE(o, b.get());
        if (o == a.get()) {
            EXPECT_GE(f, 0.0f);
            EXPECT_LE(f, share);
            lastA = f;
        } else {
            EXPECT_GE(f, 2 * share);
            EXPECT_LE(f, 3 * share);
            lastC = f;
        }
    }
    EXPECT_EQ(lastA, share);
    EXPECT_EQ(lastC, 2 * share + share);
    EXPECT_GT(r.seen.size(), 4u); // the 256-collapse reports came too
}

TEST(MultiresGenerate, ProgressAlsoComesEveryHalfSecond) {
    test::ScopedTestClock clock(0.0);
    auto obj = testmesh::Grid(6, 6);
    auto g = NewGenerator();
    Reports r;
    // Every collapse "takes" 0.6 s: a method that advances the clock when told of a removal.
    struct Slow : DuQuadricMethod {
        void OnBeforeRemoval(DuVert* a, DuVert* b, aryptr<DuEFace*> f) override {
            AdvanceTestClock(0.6);
            DuQuadricMethod::OnBeforeRemoval(a, b, f);
        }
    } slow;
    g->SetMethod(&slow);
    g->Generate(obj.get(), &r);
    const int collapses = obj->GetHistory()->GetMaxPos();
    EXPECT_EQ(int(r.seen.size()), collapses + 1); // one per collapse, then the final one
}

TEST(ListGeneration, SimplifiesTheObjectsWithoutHistoryWithOneProgressObject) {
    auto a = testmesh::Grid(4, 4), b = testmesh::Grid(3, 3), c = testmesh::Torus(6, 4);
    {
        auto first = NewGenerator();
        first->Generate(b.get(), nullptr);
    }
    VirtHistory* bHistory = b->GetHistory();
    testmesh::RecordingExe exe;
    IOrvExe* before = GetOrvExe();
    SetOrvExe(&exe);
    test::ScopedTestClock clock(100.0); // the clock stands still: only the first report reaches the host
    DuTrans* list[3] = {a.get(), b.get(), c.get()};
    GenMultiresWithProgress(aryptr<DuTrans*>(list, 3));
    SetOrvExe(before);
    EXPECT_TRUE(a->HasHistoryQ());
    EXPECT_EQ(b->GetHistory(), bHistory);
    EXPECT_TRUE(c->HasHistoryQ());
    const float third = 1.0f / (3.0f + 1.1754944e-38f);
    EXPECT_EQ(exe.values, std::vector<float>{third}); // object 0's final report
    EXPECT_EQ(exe.released, 1);
}

// A host executable whose progress objects throw at the first value they are given.
struct ThrowingExe : IOrvExe {
    struct Progress : RefCounted<IProgress> {
        void SetValue(float) override { throw std::runtime_error("progress failed"); }
        void SetText(const char*) override {}
    };
    int AddRef() override { return 1; }
    int Release() override { return 1; }
    temp_refptr<IProgress> CreateProgress() override { return temp_refptr<IProgress>(new Progress); }
    void WaitCursor(int) override {}
};

TEST(ListGeneration, AGeneratorStoppedByAnExceptionIsReleased) {
    auto obj = testmesh::Grid(20, 20); // enough collapses for a report within the run (every 256)
    const uint32_t flagsBefore = obj->UsedFaceFlags();
    ThrowingExe exe;
    IOrvExe* before = GetOrvExe();
    SetOrvExe(&exe);
    SetTestClock(100.0);
    DuTrans* list[1] = {obj.get()};
    EXPECT_THROW(GenMultiresWithProgress(aryptr<DuTrans*>(list, 1)), std::runtime_error);
    ClearTestClock();
    SetOrvExe(before);
    // The generator holds face flag bits of the object during a run; deleting it mid-run gives them
    // back. A generator that was never released would still hold them.
    EXPECT_EQ(obj->UsedFaceFlags(), flagsBefore);
}

TEST(ListGeneration, TheReporterMapsIntoItsShareAndDropsReportsWithinAFiftiethOfASecond) {
    testmesh::RecordingExe exe;
    IOrvExe* before = GetOrvExe();
    SetOrvExe(&exe);
    test::ScopedTestClock clock(10.0);
    {
        MultiresListProgress r(0.25f);
        r.offset = 0.5f;
        EXPECT_TRUE(r.EdgeReport(nullptr, 0.5f));
        clock.Advance(0.04);
        EXPECT_TRUE(r.EdgeReport(nullptr, 0.6f)); // dropped
        clock.Advance(0.02);
        EXPECT_TRUE(r.EdgeReport(nullptr, 1.0f));
        EXPECT_EQ(exe.values, (std::vector<float>{0.5f + 0.5f * 0.25f, 0.5f + 1.0f * 0.25f}));
    }
    EXPECT_EQ(exe.released, 1);
    SetOrvExe(nullptr); // no host executable: nothing is reported
    {
        MultiresListProgress r(1.0f);
        clock.Advance(1.0);
        EXPECT_TRUE(r.EdgeReport(nullptr, 0.5f));
    }
    EXPECT_EQ(exe.values.size(), 2u);
    SetOrvExe(before);
}

TEST(MultiresRemoval, RemoveDownToAnswersTheRemainingCountOrZero) {
    auto obj = testmesh::Grid(4, 4);
    auto g = NewGenerator();
    g->Prepare(obj.get());
    EXPECT_EQ(g->RemoveDownTo(100), 32); // nothing to do
    int left = g->RemoveDownTo(20);
    EXPECT_LE(left, 20);
    EXPECT_GT(left, 0);
    EXPECT_EQ(left, g->NumRemainingFaces());
    EXPECT_EQ(g->RemoveDownTo(-1), 0); // the candidates run out first
    g->Finish();
    EXPECT_EQ(CheckMeshMessage(*obj, CHECK_ALL), "");
}

TEST(MultiresRemoval, RemovePairOnDeadVerticesLogsOneLineEach) {
    auto obj = testmesh::Grid(3, 3);
    auto g = NewGenerator();
    NoMethod none;
    g->SetMethod(&none);
    g->Prepare(obj.get());
    const std::vector<DuVert*> v = testmesh::VertsById(*obj);
    g->RemovePair(v[5], v[6], nullptr, 0); // an interior edge
    EXPECT_TRUE(v[5]->flags & VERT_REMOVED);
    int before = 0;
    {
        test::ScopedLog log;
        g->RemovePair(v[5], v[9], nullptr, 0);
        g->RemovePair(v[10], v[5], nullptr, 0);
        before = g->NumRemainingFaces();
        EXPECT_EQ(std::string(GetLogText().c_str()), "Cannot use dead 5\r\nCannot use dead 5\r\n");
    }
    g->RemovePair(v[5], v[5], nullptr, 0); // logging off: nothing
    EXPECT_EQ(std::string(GetLogText().c_str()), "");
    EXPECT_EQ(g->NumRemainingFaces(), before);
    g->Finish();
    EXPECT_EQ(obj->GetHistory()->GetMaxPos(), 1);
}

TEST(MultiresRemoval, APairWithoutACommonFaceMovesTheFacesToTheKeptVertex) {
    auto obj = testmesh::Grid(3, 3);
    auto g = NewGenerator();
    NoMethod none;
    g->SetMethod(&none);
    g->Prepare(obj.get());
    const std::vector<DuVert*> v = testmesh::VertsById(*obj);
    // Corner vertex 0 onto the far corner 15: no face holds both.
    g->RemovePair(v[0], v[15], nullptr, 0);
    EXPECT_EQ(g->NumRemainingFaces(), 18);
    int r = 0;
    const HXMWord* w = g->Writer().Record(0, r);
    EXPECT_EQ(w[0] & HXM_TWO_FACE, 0u);
    g->Finish();
    EXPECT_EQ(CheckMeshMessage(*obj, CHECK_ALL), "");
}

// A method that logs the generator's calls and prices every pair by the kept vertex's id.
class Recorder : public EdgeBasedMethod {
public:
    std::vector<std::string> calls;
    void Init(DuMultiresGenerator* g) override {
        calls.push_back("Init");
        EdgeBasedMethod::Init(g);
    }
    void SetParams(DuMultiresParams&) override { calls.push_back("SetParams"); }
    void OnBeforeRemoval(DuVert*, DuVert*, aryptr<DuEFace*>) override { calls.push_back("Before"); }
    void OnAfterRemoval(DuVert*, DuVert*, PtrTAry<DuVert>&) override { calls.push_back("After"); }
    void RemapProps(aryptr<int> v, aryptr<int> f) override {
        calls.push_back("Remap");
        remapSizes = {v.Count(), f.Count()};
    }
    void RecomputeVertices() override {
        calls.push_back("RecomputeAll");
        EdgeBasedMethod::RecomputeVertices();
    }
    void RecomputeVertex(DuVert* v) override {
        if (!calls.empty() && calls.back() != "Vertex" && calls.back() != "RecomputeAll")
            calls.push_back("Vertex");
        EdgeBasedMethod::RecomputeVertex(v);
    }
    bool VertsMovedQ() override {
        calls.push_back("Moved");
        return false;
    }
    VirtHistory* CreateCustomHistory(DuTrans*) override {
        calls.push_back("History");
        return nullptr;
    }
    double GetPenalty(DuVert*, DuVert* k) override { return double(k->id); }
    std::pair<int, int> remapSizes;
};

TEST(MultiresMethodCalls, ComeInTheGuaranteedOrder) {
    auto obj = testmesh::Grid(3, 3);
    auto g = NewGenerator();
    Recorder m;
    g->SetMethod(&m);
    DuMultiresParams p;
    g->SetParams(p); // no object yet: not forwarded
    EXPECT_TRUE(m.calls.empty());
    g->Prepare(obj.get());
    EXPECT_EQ(m.calls, (std::vector<std::string>{"SetParams", "Init", "History", "RecomputeAll"}));
    g->SetParams(p); // prepared: forwarded
    EXPECT_EQ(m.calls.back(), "SetParams");
    m.calls.clear();
    ASSERT_TRUE(g->RemoveBest());
    ASSERT_TRUE(g->RemoveBest());
    EXPECT_EQ(m.calls, (std::vector<std::string>{"Moved", "Before", "After", "Vertex", "Moved", "Before",
                                                 "After", "Vertex"}));
    m.calls.clear();
    g->Finish();
    EXPECT_EQ(m.calls, std::vector<std::string>{"Remap"});
    EXPECT_EQ(m.remapSizes, std::make_pair(16, 18));
}

TEST(MultiresRemoval, RemoveVertexCollapsesThatVertexOnly) {
    auto obj = testmesh::Grid(3, 3);
    auto g = NewGenerator();
    EXPECT_EQ(g->BestKey(), 0.0);
    EXPECT_EQ(g->NumCandidates(), 0);
    g->Prepare(obj.get());
    const std::vector<DuVert*> v = testmesh::VertsById(*obj);
    g->RemoveVertex(v[9]);
    EXPECT_TRUE(v[9]->flags & VERT_REMOVED);
    EXPECT_EQ(g->Writer().NumRecords(), 1);
    g->RemoveVertex(v[9]); // already removed: nothing
    EXPECT_EQ(g->Writer().NumRecords(), 1);
    EXPECT_GT(g->NumCandidates(), 0);
    EXPECT_GE(g->BestKey(), 0.0);
    g->Finish();
    EXPECT_EQ(CheckMeshMessage(*obj, CHECK_ALL), "");
}

// The spatial pairing distance: a fraction of the object's extent, or object units.
TEST(QuadricPairingDistance, AbsoluteDistancesAreConvertedToNormalisedUnits) {
    for (bool relative : {true, false}) {
        auto obj = testmesh::SplitGrid(4, 4);
        auto g = NewGenerator();
        DuQuadricMethod m;
        g->SetMethod(&m);
        DuMultiresParams p;
        p.spatialDist = relative ? 0.01 : 0.5;
        p.spatialDistRelative = relative;
        g->SetParams(p);
        g->Prepare(obj.get());
        const double scale = g->GetCoordScale();
        const double d = relative ? 0.01 * scale * 8.0 : 0.5 * scale; // the object is 8 units wide
        EXPECT_DOUBLE_EQ(m.DistLimit2(), d * d) << relative;
        g->Finish();
    }
}

TEST(QuadricPairingDistance, NearBordersArePairedOnlyWithinTheDistance) {
    for (double dist : {0.05, 2.0}) {
        auto obj = testmesh::SplitGrid(3, 3); // two grids whose facing borders coincide
        auto g = NewGenerator();
        DuQuadricMethod m;
        g->SetMethod(&m);
        DuMultiresParams p;
        p.spatialDist = dist;
        p.spatialDistRelative = false;
        g->SetParams(p);
        g->Prepare(obj.get());
        // Candidates between vertices of the two halves exist only through the pairing.
        auto crossPairs = [&] {
            int cross = 0;
            VertexRemoveInfoKeeper* k = g->GetKeeper();
            for (int i = 0; i < ~*k; i++) {
                VertexRemoveInfo* e = k->GetUnsorted(i);
                if ((e->removed->id < 16) != (e->kept->id < 16)) cross++;
            }
            return cross;
        };
        if (dist < 0.1) {
            // The first build meets each coincident pair once (the later vertex finds the earlier one);
            // a rebuild, with every border vertex already in the grid, proposes both directions.
            EXPECT_EQ(crossPairs(), 4);
            g->Recompute();
            EXPECT_EQ(crossPairs(), 8);
        } else {
            EXPECT_GT(crossPairs(), 4); // also the neighbours along the border
        }
        g->Finish();
    }
}

} // namespace
