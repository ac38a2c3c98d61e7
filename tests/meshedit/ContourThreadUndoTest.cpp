// The contour undo record over real cuts: undo, redo and Restore give the meshes back, removing
// unchanged objects keeps every object (also one whose recorder recorded nothing), the channels are
// the union of the recorders', the memory counts the recorders, and CastTo answers nothing.

#include "tests/meshedit/FreezerScene.h"
#include "tests/meshedit/TopViewCache.h"

#include "meshedit/ContourThreadUndo.h"
#include "meshedit/InsertContour3.h"
#include "platform/core/Guid.h"
#include "platform/core/camera/GenProjCache.h"
#include "tests/meshedit/TopViewCache.h"

#include <vector>

namespace zel::test {
namespace {

// Cuts `obj` (a flat grid seen from +z) along one segment, recorded in a new recorder.
ObjActionRecorderImpl* CutOnce(DuTrans* obj, FPoint from, FPoint to) {
    GenProjCache cache;
    FillTopViewCache(obj, cache);
    auto* rec = new ObjActionRecorderImpl;
    rec->Init(obj);
    InsertContour3 ins;
    ins.Init(obj, nullptr, rec);
    ins.tolerance = 0.01;
    ins.tolerance2 = 0.0001;
    TPBBox<float> box;
    ins.InitTriangleTree(nullptr, cache, box);
    ins.InsertSegment(from, to);
    ins.Finish(false);
    return rec;
}

class ContourUndo : public FreezerTest {};

TEST_F(ContourUndo, UndoRedoAndRestoreGiveTheMeshesBack) {
    auto a = MakeGrid(3, 2), b = MakeGrid(2, 2);
    const std::vector<double> beforeA = FullSnapshot(a.get()), beforeB = FullSnapshot(b.get());
    refptr<ContourThreadUndo> u(new ContourThreadUndo(nullptr));
    u->Append(a.get(), CutOnce(a.get(), FPoint(-1, 0.5f), FPoint(4, 1.5f)));
    u->Append(b.get(), CutOnce(b.get(), FPoint(0.3f, -1), FPoint(0.6f, 3)));
    u->MarkDone();
    const std::vector<double> afterA = FullSnapshot(a.get()), afterB = FullSnapshot(b.get());
    ASSERT_NE(afterA, beforeA);
    ASSERT_NE(afterB, beforeB);
    EXPECT_TRUE((u->GetChannels() & OBJ_TOPOLOGY).Value() != 0);
    EXPECT_EQ(u->CastTo(GUID{}), nullptr);

    u->Undo(false);
    EXPECT_EQ(FullSnapshot(a.get()), beforeA);
    EXPECT_EQ(FullSnapshot(b.get()), beforeB);
    u->Redo(false);
    EXPECT_EQ(FullSnapshot(a.get()), afterA);
    EXPECT_EQ(FullSnapshot(b.get()), afterB);
    u->Restore(false); // done: every recorder is undone
    EXPECT_EQ(FullSnapshot(a.get()), beforeA);
    EXPECT_TRUE(u->DoneQ());
    u->Redo(false); // already done: nothing
    EXPECT_EQ(FullSnapshot(a.get()), beforeA);
    EXPECT_TRUE(a->Invariant(true)) << a->InvariantMessage(true);
    u = nullptr; // the undone recordings give their new faces and vertices back
}

TEST_F(ContourUndo, RemovingUnchangedObjectsKeepsEveryObject) {
    auto a = MakeGrid(1, 1);
    auto* empty = new ObjActionRecorderImpl;
    empty->Init(a.get());
    refptr<ContourThreadUndo> u(new ContourThreadUndo(nullptr));
    u->Append(a.get(), empty);
    u->MarkDone();
    temp_refptr<ObjUndo> kept = u->RemoveUnchanged();
    EXPECT_EQ(kept.get(), u.get());
    refptr<ObjUndo> hold(std::move(kept));
    EXPECT_EQ(u->GetObjs().Count(), 1);
    EXPECT_EQ(u->GetChannels().Value(), 0u);
    u->Undo(false);
    EXPECT_FALSE(empty->DoneQ()); // the empty recorder is undone too
}

TEST_F(ContourUndo, MemoryCountsTheListsAndTheRecorders) {
    auto a = MakeGrid(2, 1);
    ObjActionRecorderImpl* rec = CutOnce(a.get(), FPoint(-1, 0.5f), FPoint(3, 0.5f));
    double recUsed = 0, recAlloc = 0, recBlocks = 0;
    rec->AddMemUsage(recUsed, recAlloc, recBlocks);
    refptr<ContourThreadUndo> u(new ContourThreadUndo(nullptr));
    u->Append(a.get(), rec);
    u->MarkDone();
    double used = 0, alloc = 0, blocks = 0;
    u->AddMemUsage(used, alloc, blocks);
    // two lists of one entry each, the recorder object, and the recorder's own memory
    EXPECT_GE(used, recUsed + double(sizeof(ObjActionRecorderImpl) + sizeof(DuTrans*) +
                                     sizeof(ObjActionRecorderImpl*)));
    EXPECT_EQ(blocks, recBlocks + 1.0 + 2.0);
}

} // namespace
} // namespace zel::test
