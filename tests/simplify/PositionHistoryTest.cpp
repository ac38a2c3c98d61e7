// The position-keeping history of the vertex-moving quadric method: stepping it restores positions
// bit for bit, the original positions at full resolution, its tags, clones, transforms and crops.

#include "TestGenerator.h"
#include "TestMeshes.h"

#include "platform/core/mesh/MeshCopy.h"
#include "simplify/HXMPositionHistory.h"
#include "simplify/QuadricMethod1.h"
#include "tests/support/CaseNames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace zel;

namespace {

using testmesh::Simplify;

// The positions of the live vertices, sorted (ids are renumbered by a run).
std::vector<FVector> LivePositions(const DuTrans& o) {
    // The list of live vertices decides what is included, while the coordinates come from the
    // object's array by vertex id. The result no longer says which vertex a position belongs to,
    // so it suits comparing whole sets across renumbering or between two objects.
    std::vector<FVector> out;
    for (const DuVert* v = o.GetVertList(); v; v = v->next)
        out.push_back(o.verts[v->id]);
    // Orders by x, then y, then z. The stepping test searches this result with the same comparison
    // written out again, and the transform test sorts its expected list with it, so all three must
    // change together.
    std::sort(out.begin(), out.end(), [](const FVector& a, const FVector& b) {
        return a.x != b.x ? a.x < b.x : a.y != b.y ? a.y < b.y : a.z < b.z;
    });
    return out;
}

// Compares raw bytes, so 0.0 and -0.0 count as different although == would accept them. The size
// test comes first because memcmp reads a.size() elements from both arrays.
bool SameBits(const std::vector<FVector>& a, const std::vector<FVector>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(FVector)) == 0;
}

// Each test starts from a grid simplified with its history kept and shown at full resolution. The
// history pointer is borrowed from obj and is never freed here.
class PositionHistory : public ::testing::Test {
protected:
    void SetUp() override {
        obj = testmesh::Grid(6, 5);
        // Must be taken before the run, which moves vertices; afterwards there would be nothing
        // independent to compare with.
        original = LivePositions(*obj);
        // The last argument turns history writing on; the shrinking test at the end passes false
        // and gets no history. The 8 is the face target that position 0 is later checked against.
        Simplify(*obj, 8, &method, true);
        ASSERT_TRUE(obj->HasHistoryQ());
        // The cast gives null for a history of another class. The assertion then fails fatally in
        // SetUp, and gtest skips the test body, so the tests can use the pointer without checking
        // it.
        history = dynamic_cast<HXMPositionHistory*>(obj->GetHistory());
        ASSERT_NE(history, nullptr);
    }
    std::unique_ptr<DuTrans> obj;
    std::vector<FVector> original;
    DuQuadricMethod1 method;
    HXMPositionHistory* history = nullptr;
};

TEST_F(PositionHistory, TheFinishedObjectShowsTheOriginalPositions) {
    EXPECT_EQ(obj->GetPos(), history->GetMaxPos());
    EXPECT_TRUE(SameBits(LivePositions(*obj), original));
    EXPECT_EQ(history->Records().Count(), history->GetMaxPos()); // one record per collapse
}

TEST_F(PositionHistory, SteppingDownToZeroAndBackRestoresEveryPositionBitForBit) {
    const std::vector<int64_t> full = testmesh::Snapshot(*obj);
    // Copies the whole vertex array in index order, not only the sorted live positions, so the
    // final check also notices two vertices that have exchanged places.
    const std::vector<FVector> allBefore(obj->verts.begin(), obj->verts.end());
    obj->SetPos(0);
    EXPECT_LE(obj->GetNumFaces(), 8);
    // The coarse level shows moved positions: not all of them are original ones.
    std::vector<FVector> coarse = LivePositions(*obj);
    // One position missing from the original set is enough. Without this check the round trip
    // would also pass for a method that only removes vertices and never moves them.
    bool moved = false;
    for (const FVector& p : coarse)
        moved |=
            !std::binary_search(original.begin(), original.end(), p, [](const FVector& a, const FVector& b) {
                return a.x != b.x ? a.x < b.x : a.y != b.y ? a.y < b.y : a.z < b.z;
            });
    EXPECT_TRUE(moved);
    obj->SetPos(history->GetMaxPos());
    EXPECT_EQ(testmesh::FirstDifference(full, testmesh::Snapshot(*obj)), -1);
    const std::vector<FVector> allAfter(obj->verts.begin(), obj->verts.end());
    EXPECT_TRUE(SameBits(allBefore, allAfter));
}

TEST_F(PositionHistory, TheTagIsOrderedAfterTheRunAndTheMethodLetsGo) {
    EXPECT_EQ(history->GetHistoryType(), kHXMPositionHistoryType);
    EXPECT_EQ(kHXMPositionHistoryType, kHXMHistoryType + 9);
    EXPECT_TRUE(history->HistoryOrderedQ());
    // The method no longer refers to the history after the run, so the one reached through the
    // object is the only one the test goes on using.
    EXPECT_EQ(method.History(), nullptr);
    // A fresh history answers 'hxmh', so the history writer adopts it.
    HXMPositionHistory fresh(obj.get());
    EXPECT_EQ(fresh.GetHistoryType(), kHXMHistoryType);
}

TEST_F(PositionHistory, ACloneForNoTargetIsNull) {
    EXPECT_EQ(history->Clone(nullptr, nullptr, nullptr, nullptr), nullptr);
}

TEST_F(PositionHistory, ACopyOfTheObjectGetsAHistoryOfTheCopysVertices) {
    // Copying from a level inside the history, not from an end, makes the copy carry steps on both
    // sides of the current position.
    obj->SetPos(3);
    DupTrans dup;
    std::unique_ptr<DuTrans> copy(dup.DoCopy(obj.get(), {}));
    auto* h = dynamic_cast<HXMPositionHistory*>(copy->GetHistory());
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->GetHistoryType(), history->GetHistoryType());
    ASSERT_EQ(h->Records().Count(), history->Records().Count());
    for (int i = 0; i < h->Records().Count(); i++) {
        const PositionRecord& a = history->Records()[i];
        const PositionRecord& b = h->Records()[i];
        // Equal ids with different pointers show that each record was redirected to the matching
        // vertex of the copy. A record still pointing into the source would make stepping the copy
        // write to the wrong object.
        EXPECT_EQ(b.vertex->id, a.vertex->id);
        EXPECT_NE(b.vertex, a.vertex);
        EXPECT_TRUE(std::memcmp(&a.position, &b.position, sizeof(FVector)) == 0);
    }
    // Both refine to the same original positions.
    copy->SetPos(h->GetMaxPos());
    EXPECT_TRUE(SameBits(LivePositions(*copy), original));
}

TEST_F(PositionHistory, StoredPositionsFollowATransform) {
    // The transform is applied at the coarsest level, while the finer positions exist only in the
    // records. If those were left alone, refining would bring back untransformed coordinates.
    obj->SetPos(0);
    CTransform t;
    t.scale = 2.0f;
    t.trans = FVector(1, -2, 3);
    obj->ApplyXForm(t);
    obj->SetPos(history->GetMaxPos());
    std::vector<FVector> expected;
    for (const FVector& p : original)
        expected.push_back(t.Apply(p));
    // This transform keeps the order, but one with a negative scale or a rotation would not.
    // Sorting again lets the two lists be compared index by index.
    std::sort(expected.begin(), expected.end(), [](const FVector& a, const FVector& b) {
        return a.x != b.x ? a.x < b.x : a.y != b.y ? a.y < b.y : a.z < b.z;
    });
    const std::vector<FVector> got = LivePositions(*obj);
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); i++) {
        // A tolerance replaces the bitwise check because the stored and the expected values may be
        // rounded differently on their way through the transform.
        EXPECT_NEAR(got[i].x, expected[i].x, 1e-5);
        EXPECT_NEAR(got[i].y, expected[i].y, 1e-5);
        EXPECT_NEAR(got[i].z, expected[i].z, 1e-5);
    }
}

TEST_F(PositionHistory, CropRightKeepsOneRecordPerRemainingStep) {
    // Three steps below the top, cropping discards the finer ones, and the level shown becomes the
    // new maximum. The snapshot taken after the crop must therefore come back when stepping to
    // GetMaxPos().
    obj->SetPos(history->GetMaxPos() - 3);
    history->CropRight();
    EXPECT_EQ(history->Records().Count(), history->GetMaxPos());
    const std::vector<int64_t> here = testmesh::Snapshot(*obj);
    obj->SetPos(0);
    obj->SetPos(history->GetMaxPos());
    EXPECT_EQ(testmesh::FirstDifference(here, testmesh::Snapshot(*obj)), -1);
}

TEST_F(PositionHistory, CropLeftDropsTheRecordsOfTheDroppedSteps) {
    const int max = history->GetMaxPos();
    // Taken by value, since the crop changes the record array and a reference could end up on
    // another record. With 20 steps, for example, 17 remain and old record 3 becomes record 0.
    const PositionRecord third = history->Records()[3];
    obj->SetPos(3);
    history->CropLeft();
    EXPECT_EQ(history->GetMaxPos(), max - 3);
    ASSERT_EQ(history->Records().Count(), max - 3);
    EXPECT_EQ(history->Records()[0].vertex, third.vertex); // record i is still step i's
    // The coarsest level is now the old level 3; refining restores the original positions.
    obj->SetPos(history->GetMaxPos());
    EXPECT_TRUE(SameBits(LivePositions(*obj), original));
    const std::vector<int64_t> full = testmesh::Snapshot(*obj);
    // A second round trip, now wholly inside the cropped history, shows that the remaining records
    // still match their steps in both directions.
    obj->SetPos(0);
    obj->SetPos(history->GetMaxPos());
    EXPECT_EQ(testmesh::FirstDifference(full, testmesh::Snapshot(*obj)), -1);
}

TEST_F(PositionHistory, MemoryUseCountsTheRecords) {
    double used = 0, reserved = 0, count = 0;
    // AddMemUsage adds to the counters it is given. The qualified call below runs the base class
    // version alone, so the differences are the share of the position records.
    history->AddMemUsage(used, reserved, count);
    double baseUsed = 0, baseReserved = 0, baseCount = 0;
    history->HXMHistory::AddMemUsage(baseUsed, baseReserved, baseCount);
    EXPECT_EQ(used - baseUsed, double(history->Records().Count()) * sizeof(PositionRecord));
    EXPECT_GE(reserved - baseReserved, used - baseUsed);
    EXPECT_EQ(count, baseCount + 1);
    history->Compact();
    double u2 = 0, r2 = 0, c2 = 0;
    history->AddMemUsage(u2, r2, c2);
    // The base share is measured again because Compact may have changed it too; the figures from
    // before would not be comparable.
    double b2u = 0, b2r = 0, b2c = 0;
    history->HXMHistory::AddMemUsage(b2u, b2r, b2c);
    EXPECT_EQ(r2 - b2r, u2 - b2u); // compacted: capacity equals the count
}

// Every level of a run over other meshes (closed, textured with seams, with spatial pairs) comes
// back bit for bit, and full resolution shows the original positions.
struct MeshCase {
    std::string name;
    // A factory rather than a mesh, so each test builds its own object when it runs and can modify
    // it freely.
    std::function<std::unique_ptr<DuTrans>()> make;
};

// gtest finds this by argument-dependent lookup, so it has to stay in the namespace of MeshCase;
// otherwise failures print the raw bytes of the parameter.
void PrintTo(const MeshCase& c, std::ostream* os) {
    *os << c.name;
}

class PositionHistoryMeshes : public ::testing::TestWithParam<MeshCase> {};

TEST_P(PositionHistoryMeshes, EveryLevelComesBackBitForBit) {
    auto obj = GetParam().make();
    const std::vector<FVector> original = LivePositions(*obj);
    DuQuadricMethod1 method;
    // A target of 0 faces lets the run go as far as the method can, which gives a long history to
    // step through.
    Simplify(*obj, 0, &method, true);
    ASSERT_TRUE(obj->HasHistoryQ());
    const int max = obj->GetHistory()->GetMaxPos();
    // With no steps both loops below would be skipped and the test would pass without checking
    // anything.
    ASSERT_GT(max, 0);
    EXPECT_TRUE(SameBits(LivePositions(*obj), original));
    // Positions run from 0 to max inclusive, hence the extra slot. With max = 3 the first loop
    // stores levels 2, 1 and 0 after level 3, and the second compares 1, 2 and 3 on the way up.
    std::vector<std::vector<int64_t>> down(size_t(max) + 1);
    down[size_t(max)] = testmesh::Snapshot(*obj);
    for (int pos = max - 1; pos >= 0; pos--) {
        ASSERT_EQ(obj->SetPos(pos), pos);
        down[size_t(pos)] = testmesh::Snapshot(*obj);
    }
    for (int pos = 1; pos <= max; pos++) {
        ASSERT_EQ(obj->SetPos(pos), pos);
        // Stops at the first level that differs, since later levels build on it and would only
        // repeat the failure.
        ASSERT_EQ(testmesh::FirstDifference(testmesh::Snapshot(*obj), down[size_t(pos)]), -1) << "at " << pos;
    }
    EXPECT_TRUE(obj->Invariant(true));
}

INSTANTIATE_TEST_SUITE_P(Meshes, PositionHistoryMeshes,
                         ::testing::Values(MeshCase{"Torus", [] { return testmesh::Torus(8, 5); }},
                                           MeshCase{"TexturedGrid",
                                                    [] { return testmesh::TexturedGrid(5, 4); }},
                                           MeshCase{"SplitGrid", [] { return testmesh::SplitGrid(3, 3); }},
                                           MeshCase{"Book", [] { return testmesh::Book(3, 2); }}),
                         test::CaseName());

// The counterpart of the fixture: with no history to step back through, the object stays at the
// simplified level, and at least one live vertex lies where no original vertex did.
TEST(PositionHistoryShrinking, WithoutHistoryWritingTheOptimisedPositionsStay) {
    auto obj = testmesh::Grid(6, 5);
    const std::vector<FVector> original = LivePositions(*obj);
    DuQuadricMethod1 method;
    Simplify(*obj, 8, &method, false);
    EXPECT_FALSE(obj->HasHistoryQ());
    EXPECT_EQ(method.History(), nullptr);
    int moved = 0;
    for (const FVector& p : LivePositions(*obj))
        moved += std::find(original.begin(), original.end(), p) == original.end();
    EXPECT_GT(moved, 0);
}

} // namespace
