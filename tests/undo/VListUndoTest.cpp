// The vertex-list record: the one-second glide of a move on the settable clock, the immediate undo
// when a vertex count changed, GeometryChanged at every step, pruning (0 against -0), the saved-list
// view (an object added twice, an unknown object) and the interface id.

#include <gtest/gtest.h>

#include <vector>

#include "platform/renderers/AnimHost.h"
#include "tests/support/TestClockScope.h"
#include "tests/undo/SelectionScene.h"
#include "undo/TxtCoordsUndo.h"
#include "undo/UndoRegistry.h"
#include "undo/VListUndo.h"

namespace zel::test {
namespace {

// Collects x alone, in vertex order. The result has one entry per vertex, so comparing two of
// these lists also compares the vertex counts.
std::vector<float> Xs(DuTrans* o) {
    std::vector<float> out;
    for (const FVector& p : o->verts)
        out.push_back(p.x);
    return out;
}

// Writes the vertices in place and notifies nobody, so the record has to find the move by
// comparing values.
void ShiftX(DuTrans* o, float dx) {
    for (FVector& p : o->verts)
        p.x += dx;
}

class VListUndoTest : public ChannelScene {
protected:
    void SetUp() override {
        InitSelectionOnce();
        ChannelScene::SetUp();
        a = AddQuad();
        orig = Xs(a);
    }
    // The client count is checked while rec still holds its reference, so a glide left running
    // shows up here. rec was made for scene, so it is dropped before the base class tears down.
    void TearDown() override {
        EXPECT_EQ(GetGlobalAnimHost()->ClientCount(), 0);
        rec = nullptr;
        ChannelScene::TearDown();
    }
    // Has to run before the test edits the vertices, because AddIt compares the mesh with the
    // state taken here.
    void Capture() {
        DuTrans* one[1] = {a};
        rec = CreateSmartUndo(&scene, aryptr<DuTrans*>(one, 1), OBJ_GEOMETRY);
        ASSERT_TRUE(rec);
    }
    // The clock is set before the step, so the step works with time t.
    void StepAt(double t) {
        clock.Set(t);
        GetGlobalAnimHost()->Step();
    }
    std::vector<float> Shifted(float dx) {
        std::vector<float> out = orig;
        for (float& x : out)
            x += dx;
        return out;
    }

    TestClockScope clock{10.0};
    DuTrans* a = nullptr;
    std::vector<float> orig;
    refptr<ObjUndo> rec;
};

// The undo starts at 10.0 and glides linearly from a shift of 4 to 0. At 10.25 a quarter is done,
// leaving 4 * 0.75 = 3, at 10.5 it is 2, and at 11.0 the glide ends. The redo starts at 11.0, so
// 12.5 is past its end and must give exactly 4, not overshoot.
TEST_F(VListUndoTest, MoveGlidesAndCallsGeometryChangedAtEveryStep) {
    Capture();
    ShiftX(a, 4);
    ASSERT_TRUE(rec->AddIt(true, 5));
    ASSERT_TRUE(undoHost->Undo());
    // Fills the bounding box cache, so that finding it invalid after the next step proves that
    // this step reported the change.
    a->GetBBox();
    ASSERT_TRUE(a->bboxValid);
    StepAt(10.25);
    EXPECT_EQ(Xs(a), Shifted(3));
    EXPECT_FALSE(a->bboxValid);
    a->GetBBox();
    StepAt(10.5);
    EXPECT_EQ(Xs(a), Shifted(2));
    EXPECT_FALSE(a->bboxValid);
    StepAt(11.0);
    EXPECT_EQ(Xs(a), orig);
    ASSERT_TRUE(undoHost->Redo());
    StepAt(12.5);
    EXPECT_EQ(Xs(a), Shifted(4));
}

TEST_F(VListUndoTest, ChangedVertexCountUndoesAtOnce) {
    Capture();
    ShiftX(a, 4);
    a->verts.Add(FVector(9, 9, 9));
    ASSERT_TRUE(rec->AddIt(true, 5));
    ASSERT_TRUE(undoHost->Undo());
    EXPECT_EQ(GetGlobalAnimHost()->ClientCount(), 0);
    EXPECT_EQ(Xs(a), orig);
}

// The two zeros compare equal as floats though their bits differ. Nothing is left to undo, so
// AddIt answers false.
TEST_F(VListUndoTest, MinusZeroIsNoChange) {
    a->verts[0] = FVector(0, 0, 0);
    Capture();
    a->verts[0] = FVector(-0.0f, 0, -0.0f);
    EXPECT_FALSE(rec->AddIt(true, 5));
}

TEST_F(VListUndoTest, SavedListOfAnObjectAddedTwice) {
    refptr<ObjUndo> made(CreateVListUndo(&scene));
    auto* vl = static_cast<VListUndo*>(made->CastTo(kVListUndoIID));
    ASSERT_NE(vl, nullptr);
    DuTrans* twice[2] = {a, a};
    made->AddObjs(twice, 2);
    ShiftX(a, 1);
    aryptr<FVector> saved = vl->GetSavedVList(a);
    ASSERT_EQ(saved.Count(), int(orig.size()));
    for (int i = 0; i < saved.Count(); ++i)
        EXPECT_EQ(saved[i].x, orig[size_t(i)]);
    // Pruned and undone, the view shows what the next redo restores.
    ASSERT_TRUE(made->RemoveUnchanged());
    // Undo swaps the two states: the mesh gets orig back and the record now holds the shifted
    // values, hence orig[0] + 1 below.
    made->Undo(false);
    saved = vl->GetSavedVList(a);
    ASSERT_EQ(saved.Count(), int(orig.size()));
    EXPECT_EQ(saved[0].x, orig[0] + 1);
    EXPECT_EQ(Xs(a), orig);
    auto other = MakeGrid(1, 1);
    EXPECT_EQ(vl->GetSavedVList(other.get()).Count(), 0);
    EXPECT_EQ(vl->GetSavedVList(other.get()).Items(), nullptr);
}

TEST_F(VListUndoTest, InterfaceIdReachesOnlyTheVertexListRecord) {
    refptr<ObjUndo> v(CreateVListUndo(nullptr));
    EXPECT_EQ(v->CastTo(kVListUndoIID), static_cast<VListUndo*>(v.get()));
    const GUID copy = kVListUndoIID; // by value, not by address
    EXPECT_EQ(v->CastTo(copy), static_cast<VListUndo*>(v.get()));
    EXPECT_EQ(v->CastTo(GUID{}), nullptr);
    refptr<ObjUndo> t(CreateTxtCoordUndo(nullptr));
    EXPECT_EQ(t->CastTo(kVListUndoIID), nullptr);
    refptr<ObjUndo> s(CreateVertSelUndo(nullptr, true));
    EXPECT_EQ(s->CastTo(kVListUndoIID), nullptr);
}

} // namespace
} // namespace zel::test
