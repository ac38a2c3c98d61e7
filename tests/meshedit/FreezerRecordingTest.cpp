// The freezer's recording: with the caller's recorder and shrink cleared, Finish then undo gives the
// mesh back exactly and redo brings the split back; with none, nothing is recorded and the object's
// history is dropped. The recorded history deletion puts the same history back on undo, and every
// position of it restores the mesh as before.

#include "tests/meshedit/FreezerScene.h"

#include "platform/core/mesh/MeshCheck.h"
#include "tests/simplify/TestGenerator.h"
#include "tests/simplify/TestMeshes.h"
#include "undo/ObjActionRecorderImpl.h"

#include <vector>

namespace zel::test {
namespace {

// The quad with every attribute and a vertex selection, split as a contour cut would: both faces
// at the diagonal (one shared vertex), then one of the new faces again at level 2.
struct RecordedSplit : FreezerTest {
    void Split(DuFreezer& fz) {
        SplitEdge(fz, FaceById(obj.get(), 0), 2, 1);
        const EdgeSplit s1 = SplitEdge(fz, FaceById(obj.get(), 1), 0, 1);
        SplitEdge(fz, s1.child[1], 0, 2, 0.25f); // a face made in this session, replaced again
    }
    void SetUp() override {
        FreezerTest::SetUp();
        obj = RichQuad();
        SetWeights(obj.get(), {1, 0.5f, 0, 1});
        rec.Init(obj.get());
    }
    std::unique_ptr<DuTrans> obj;
    ObjActionRecorderImpl rec;
};

TEST_F(RecordedSplit, UndoRestoresTheMeshExactlyAndRedoBringsTheSplitBack) {
    ASSERT_TRUE(obj->Invariant(true)) << obj->InvariantMessage(true);
    const std::vector<double> before = FullSnapshot(obj.get());
    {
        DuFreezer fz;
        fz.Init(obj.get(), &rec);
        EXPECT_FALSE(fz.OwnRecorderQ());
        EXPECT_EQ(fz.GetRecorder(), &rec);
        fz.shrink = false; // as the contour inserter does
        Split(fz);
        fz.Finish(false);
    }
    EXPECT_EQ(obj->GetNumFaces(), 5);
    EXPECT_EQ(obj->GetNumVerts(), 6);
    const std::vector<double> split = FullSnapshot(obj.get());
    for (int round = 0; round < 2; round++) {
        rec.Undo();
        EXPECT_EQ(FullSnapshot(obj.get()), before) << round;
        EXPECT_EQ(FaceIds(obj.get()), std::vector<int>({0, 1})) << round; // expunged faces back in order
        EXPECT_TRUE(obj->Invariant(true)) << obj->InvariantMessage(true);
        EXPECT_EQ(CheckMeshMessage(*obj, CHECK_ALL), "");
        rec.Redo();
        EXPECT_EQ(FullSnapshot(obj.get()), split) << round;
    }
}

TEST_F(RecordedSplit, AfterTheUndoTheNextFreezerStartsAtTheArraysEnds) {
    {
        DuFreezer fz;
        fz.Init(obj.get(), &rec);
        fz.shrink = false;
        Split(fz);
        fz.Finish(false);
    }
    rec.Undo();
    DuFreezer again;
    ObjActionRecorderImpl rec2;
    rec2.Init(obj.get());
    again.Init(obj.get(), &rec2);
    EXPECT_EQ(again.GetNextVertId(), obj->verts.Count());
    EXPECT_EQ(again.GetNextFaceId(), obj->tcIdx.Count());
    EXPECT_EQ(again.GetNextTxtIdx(), obj->tcoords.Count());
    again.shrink = false;
    const EdgeSplit s = SplitEdge(again, FaceById(obj.get(), 0), 0, 1);
    EXPECT_EQ(s.mid.vert->id, 4);
    EXPECT_EQ(obj->verts[4], FVector(0.5f, 0, 0));
    again.Finish(false);
    rec2.Undo();
    EXPECT_TRUE(obj->Invariant(true)) << obj->InvariantMessage(true);
}

TEST_F(RecordedSplit, EveryChangeGoesThroughTheCallersRecorder) {
    DuFreezer fz;
    fz.Init(obj.get(), &rec);
    const int start = rec.NumActions();
    FrVert v;
    v.position = FVector(3, 3, 3);
    fz.AddVert(v); // vertex, per-corner texture coordinate, position, weight, colour
    EXPECT_EQ(rec.NumActions() - start, 5);
    EXPECT_EQ(v.txtIdx, 4);
    rec.Undo();
    EXPECT_EQ(obj->verts.Count(), 4);
    EXPECT_EQ(obj->tcoords.Count(), 4);
    EXPECT_EQ(obj->vertColors.Count(), 4);
    EXPECT_EQ(RawWeights(obj.get()).size(), 4u);
    EXPECT_EQ(obj->GetNumVerts(), 4);
}

// ---- the own recorder and the history -----------------------------------------------------------

// A grid simplified to a progressive history, held at a middle position.
std::unique_ptr<DuTrans> GridWithHistory() {
    auto o = testmesh::Grid(4, 4);
    testmesh::Simplify(*o, 8);
    return o;
}

TEST_F(FreezerTest, WithoutRecorderNothingIsRecordedAndTheHistoryIsDropped) {
    auto o = GridWithHistory();
    ASSERT_NE(o->GetHistory(), nullptr);
    o->SetPos(o->GetHistory()->GetMaxPos());
    DuFreezer fz;
    fz.Init(o.get(), nullptr);
    EXPECT_EQ(o->GetHistory(), nullptr);
    ASSERT_TRUE(fz.OwnRecorderQ());
    EXPECT_FALSE(fz.GetRecorder()->recording);
    EXPECT_TRUE(fz.GetRecorder()->DoneQ());
    SplitEdge(fz, o->GetFaceList(), 0, 1);
    fz.Finish(true);
    EXPECT_EQ(fz.GetRecorder()->NumActions(), 0);
    EXPECT_TRUE(o->Invariant(true)) << o->InvariantMessage(true);
}

TEST_F(FreezerTest, WithTheCallersRecorderTheHistoryStays) {
    auto o = GridWithHistory();
    VirtHistory* h = o->GetHistory();
    ObjActionRecorderImpl rec;
    rec.Init(o.get());
    DuFreezer fz;
    fz.Init(o.get(), &rec);
    EXPECT_EQ(o->GetHistory(), h);
    EXPECT_EQ(rec.NumActions(), 0);
}

// Snapshots of the mesh at every position of its history, ending at `end`.
std::vector<std::vector<int64_t>> EveryPosition(DuTrans& o, int end) {
    std::vector<std::vector<int64_t>> s;
    for (int p = 0; p <= o.GetHistory()->GetMaxPos(); p++) {
        o.SetPos(p);
        s.push_back(testmesh::Snapshot(o));
    }
    o.SetPos(end);
    return s;
}

void ExpectEveryPosition(DuTrans& o, const std::vector<std::vector<int64_t>>& s) {
    ASSERT_NE(o.GetHistory(), nullptr);
    ASSERT_EQ(o.GetHistory()->GetMaxPos() + 1, int(s.size()));
    for (int p = 0; p < int(s.size()); p++) {
        o.SetPos(p);
        ASSERT_EQ(testmesh::FirstDifference(testmesh::Snapshot(o), s[size_t(p)]), -1) << "position " << p;
        ASSERT_TRUE(o.Invariant(false)) << o.InvariantMessage(false);
    }
}

TEST_F(FreezerTest, RecordedHistoryDeletionUndoneRestoresEveryPosition) {
    auto o = GridWithHistory();
    VirtHistory* h = o->GetHistory();
    ASSERT_NE(h, nullptr);
    const int mid = h->GetMaxPos() / 2;
    ASSERT_GT(mid, 0);
    const auto positions = EveryPosition(*o, mid);
    const std::vector<int64_t> atMid = testmesh::Snapshot(*o);
    ObjActionRecorderImpl rec;
    rec.Init(o.get());
    o->DeleteHistory(&rec);
    EXPECT_EQ(o->GetHistory(), nullptr);
    const std::vector<int64_t> gone = testmesh::Snapshot(*o);
    EXPECT_TRUE(rec.GetChannels().AnyQ(OBJ_TOPOLOGY));
    EXPECT_TRUE(rec.GetChannels().AnyQ(OBJ_RESOLUTION));
    rec.Undo();
    ASSERT_EQ(o->GetHistory(), h);
    EXPECT_EQ(o->GetPos(), mid);
    EXPECT_EQ(testmesh::FirstDifference(testmesh::Snapshot(*o), atMid), -1);
    ExpectEveryPosition(*o, positions);
    o->SetPos(mid);
    rec.Redo();
    EXPECT_EQ(o->GetHistory(), nullptr);
    EXPECT_EQ(testmesh::FirstDifference(testmesh::Snapshot(*o), gone), -1);
    rec.Undo();
    ExpectEveryPosition(*o, positions);
}

TEST_F(FreezerTest, ADoneHistoryDeletionOwnsTheHistory) {
    auto o = GridWithHistory();
    {
        ObjActionRecorderImpl rec;
        rec.Init(o.get());
        o->DeleteHistory(&rec);
        double used = 0, allocated = 0, blocks = 0;
        rec.AddMemUsage(used, allocated, blocks);
        EXPECT_GT(used, 0.0);
    } // the recorder deletes the history it holds (the sanitizer build checks for the leak)
    EXPECT_EQ(o->GetHistory(), nullptr);
    EXPECT_TRUE(o->Invariant(false)) << o->InvariantMessage(false);
}

TEST_F(FreezerTest, UnrecordedHistoryDeletionLeavesTheRecorderEmpty) {
    auto o = GridWithHistory();
    ObjActionRecorderImpl rec;
    rec.Init(o.get());
    o->DeleteHistory(nullptr);
    EXPECT_EQ(o->GetHistory(), nullptr);
    EXPECT_EQ(rec.NumActions(), 0);
    rec.Undo();
    EXPECT_EQ(o->GetHistory(), nullptr);
}

} // namespace
} // namespace zel::test
