// The replace record (finalising, swapping object groups, ownership) and the fit-to-screen record.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "tests/undo/ChannelScene.h"
#include "undo/ReplaceUndo.h"
#include "undo/UndoRegistry.h"

namespace zel::test {
namespace {

// An object that notes its deletion in a flag the test owns.
class TracedObj final : public DuTrans {
public:
    explicit TracedObj(bool* deleted) : deleted_(deleted) {}
    ~TracedObj() override { *deleted_ = true; }

private:
    bool* deleted_;
};

class ReplaceUndoTest : public ChannelScene {
protected:
    // A, B, C in the scene; D made but not in it. The test decides who deletes what: an object
    // that ends up owned by a record is released from `held`.
    void SetUp() override {
        ChannelScene::SetUp();
        for (int i = 0; i < 4; ++i)
            held.emplace_back(new TracedObj(&deleted[i]));
        for (int i = 0; i < 3; ++i)
            scene.AddObject(held[i].get());
    }
    void TearDown() override {
        held.clear();
        ChannelScene::TearDown();
    }
    DuTrans* Obj(int i) { return ptr[i] ? ptr[i] : (ptr[i] = held[i].get()); }
    // Replaces B by D in the scene, as an operation of the host would.
    void ReplaceBByD() {
        DuTrans* b = Obj(1);
        DuTrans* d = Obj(3);
        scene.ReplaceSceneObjs(aryptr<DuTrans*>(&b, 1), aryptr<DuTrans*>(&d, 1));
    }
    bool InScene(int i) {
        auto now = scene.Objects();
        return std::find(now.begin(), now.end(), Obj(i)) != now.end();
    }
    // Hands object i over to whoever owns it now (the record): the fixture no longer deletes it.
    void GiveAway(int i) {
        Obj(i);
        (void)held[i].release();
    }

    bool deleted[4] = {false, false, false, false};
    std::vector<std::unique_ptr<DuTrans>> held;
    DuTrans* ptr[4] = {nullptr, nullptr, nullptr, nullptr};
};

TEST_F(ReplaceUndoTest, SwapsTheChangedObjectsAndOwnsTheGroupOutside) {
    temp_refptr<ObjUndo> made = CreateSmartUndo(&scene, aryptr<DuTrans*>(), OBJ_REPLACE);
    auto* rec = dynamic_cast<ObjReplaceUndo*>(made.get());
    ASSERT_NE(rec, nullptr);
    refptr<ObjUndo> hold(std::move(made));
    ReplaceBByD();
    GiveAway(1); // B is out of the scene: the record owns it from finalising on
    ASSERT_TRUE(rec->RemoveUnchanged());
    ASSERT_EQ(rec->GetBefore().Count(), 1);
    EXPECT_EQ(rec->GetBefore()[0], Obj(1));
    ASSERT_EQ(rec->GetAfter().Count(), 1);
    EXPECT_EQ(rec->GetAfter()[0], Obj(3));

    scene.ClearRecords();
    rec->Undo(false);
    EXPECT_TRUE(scene.ChannelRequests().empty());
    EXPECT_TRUE(InScene(1));
    EXPECT_FALSE(InScene(3));
    rec->Redo(true);
    ASSERT_EQ(scene.ChannelRequests().size(), 1u);
    EXPECT_EQ(scene.ChannelRequests()[0].channels, OBJ_REPLACE);
    EXPECT_FALSE(InScene(1));
    EXPECT_TRUE(InScene(3));
    rec->Undo(true);
    EXPECT_EQ(scene.ChannelRequests().size(), 2u);

    // Undone, the record owns D: destroying it deletes D and leaves B to the scene.
    held[1].reset(Obj(1));
    GiveAway(3);
    hold = nullptr;
    EXPECT_TRUE(deleted[3]);
    EXPECT_FALSE(deleted[1]);
    EXPECT_FALSE(deleted[0] || deleted[2]);
}

TEST_F(ReplaceUndoTest, FiledThroughTheUndoHost) {
    {
        temp_refptr<ObjUndo> rec = CreateSmartUndo(&scene, aryptr<DuTrans*>(), OBJ_REPLACE);
        ReplaceBByD();
        GiveAway(1);
        ASSERT_TRUE(rec->AddIt(true, 9));
    }
    ASSERT_EQ(undoHost->GetNumUndos(), 1);
    EXPECT_TRUE(undoHost->Undo());
    EXPECT_TRUE(InScene(1));
    EXPECT_FALSE(InScene(3));
    EXPECT_TRUE(undoHost->Redo());
    EXPECT_TRUE(InScene(3));
    // Clearing the list drops the record, which owns B while the change is in effect.
    undoHost->Clear();
    EXPECT_TRUE(deleted[1]);
    EXPECT_FALSE(deleted[3]);
}

TEST_F(ReplaceUndoTest, NothingReplacedPrunesToNull) {
    refptr<ObjUndo> rec(CreateObjReplaceUndo(&scene));
    EXPECT_FALSE(rec->RemoveUnchanged());
    refptr<ObjUndo> filed(CreateObjReplaceUndo(&scene));
    EXPECT_FALSE(filed->AddIt(true, 1));
    EXPECT_EQ(undoHost->GetNumUndos(), 0);
}

TEST_F(ReplaceUndoTest, UndoFinalisesFirst) {
    refptr<ObjReplaceUndo> rec(static_cast<ObjReplaceUndo*>(CreateObjReplaceUndo(&scene)));
    scene.ClearRecords();
    rec->Undo(true); // nothing changed: finalised, nothing else
    EXPECT_TRUE(rec->FinalizedQ());
    EXPECT_TRUE(scene.ChannelRequests().empty());

    refptr<ObjReplaceUndo> changed(static_cast<ObjReplaceUndo*>(CreateObjReplaceUndo(&scene)));
    ReplaceBByD();
    GiveAway(3); // undone at once, the record owns D
    changed->Undo(true);
    EXPECT_TRUE(InScene(1));
    EXPECT_FALSE(InScene(3));
    // Restore on an undone record does nothing.
    changed->Restore(true);
    EXPECT_TRUE(InScene(1));
    changed = nullptr;
    EXPECT_TRUE(deleted[3]);
}

// A redo before finalising must not take the scene out.
TEST_F(ReplaceUndoTest, RedoBeforeFinalisingChangesNothing) {
    refptr<ObjReplaceUndo> rec(static_cast<ObjReplaceUndo*>(CreateObjReplaceUndo(&scene)));
    scene.ClearRecords();
    rec->Redo(true);
    EXPECT_TRUE(scene.Calls().empty());
    EXPECT_TRUE(InScene(0) && InScene(1) && InScene(2));
    EXPECT_FALSE(rec->FinalizedQ());
}

TEST_F(ReplaceUndoTest, DestroyedBeforeFinalisingDeletesNothing) {
    refptr<ObjReplaceUndo> rec = static_cast<ObjReplaceUndo*>(CreateObjReplaceUndo(&scene));
    DuTrans* d = Obj(3);
    rec->AddObjs(&d, 1); // changes nothing: the record covers the whole scene
    EXPECT_EQ(rec->GetBefore().Count(), 3);
    EXPECT_EQ(rec->GetBefore().Find(d), -1);
    EXPECT_EQ(rec->GetAfter().Count(), 0);
    rec = nullptr;
    EXPECT_FALSE(deleted[0] || deleted[1] || deleted[2] || deleted[3]);
}

TEST_F(ReplaceUndoTest, FlushesTexturesOnlyTheRemovedObjectsUsed) {
    TxtInfo* onlyB = NewTxt("onlyB");
    TxtInfo* both = NewTxt("both");
    Obj(1)->parts.AddPart().SetTexture(onlyB);
    Obj(1)->parts.AddPart().SetTexture(both);
    Obj(3)->parts.AddPart().SetTexture(both);
    refptr<ObjUndo> rec(CreateObjReplaceUndo(&scene));
    ReplaceBByD();
    GiveAway(1);
    ASSERT_TRUE(rec->RemoveUnchanged());
    EXPECT_EQ(onlyB->flushCount_, 1);
    EXPECT_EQ(both->flushCount_, 0);
    rec->Undo(false); // D leaves: its textures are all still used by B
    EXPECT_EQ(both->flushCount_, 0);
    rec->Redo(false);
    EXPECT_EQ(onlyB->flushCount_, 2);
}

TEST_F(ReplaceUndoTest, CountsTheObjectsItOwns) {
    refptr<ObjUndo> rec(CreateObjReplaceUndo(&scene));
    double used0 = 0, allocated0 = 0, blocks0 = 0;
    rec->AddMemUsage(used0, allocated0, blocks0);
    ReplaceBByD();
    GiveAway(1);
    ASSERT_TRUE(rec->RemoveUnchanged());
    double used = 0, allocated = 0, blocks = 0;
    rec->AddMemUsage(used, allocated, blocks);
    double objUsed = 0, objAllocated = 0, objBlocks = 0;
    Obj(1)->AddMemUsage(objUsed, objAllocated, objBlocks);
    EXPECT_DOUBLE_EQ(used, 2 * sizeof(DuTrans*) + objUsed);
    EXPECT_DOUBLE_EQ(blocks, 2 + objBlocks);
}

TEST_F(ReplaceUndoTest, FitToScreenAnnouncesAndIsAlwaysFiled) {
    temp_refptr<ObjUndo> rec = CreateSmartUndo(&scene, aryptr<DuTrans*>(), GetFitToScreenChannel());
    ASSERT_NE(dynamic_cast<FitToScreenUndo*>(rec.get()), nullptr);
    EXPECT_EQ(rec->GetChannels(), GetFitToScreenChannel());
    scene.ClearRecords();
    ASSERT_TRUE(rec->AddIt(false, 3));
    EXPECT_EQ(undoHost->GetNumUndos(), 1);
    EXPECT_TRUE(scene.SceneChanges().empty());
    undoHost->Undo();
    ASSERT_EQ(scene.SceneChanges().size(), 1u);
    EXPECT_EQ(scene.SceneChanges()[0], GetFitToScreenChannel());
    rec->Undo(false);
    rec->Restore(true);
    EXPECT_EQ(scene.SceneChanges().size(), 2u);
    EXPECT_EQ(scene.Objects().size(), 3u);
}

} // namespace
} // namespace zel::test
