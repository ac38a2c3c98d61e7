// Camera undo: an unchanged camera gives no record, undo and redo exchange the cameras through an
// animated transition, two undos return, and a record outlives its closed pane safely.

#include <gtest/gtest.h>

#include "platform/host/HostPane3D.h"
#include "platform/renderers/AnimHost.h"
#include "platform/renderers/CamAnimator.h"
#include "undo/CameraUndo.h"

namespace zel {
namespace {

// Tests the record that swaps a pane's camera with the one it holds. A record is made while the
// camera is at kBefore, the test moves the camera to kAfter, and Undo or Redo then starts a
// transition on the global animation host. Nothing moves until that host is stepped, so Finish
// must run before the final position is read.
class CameraUndoTest : public testing::Test {
protected:
    CameraUndoTest() : pane_(new host::HostPane3D) { pane_->Camera().xform.trans = kBefore; }
    // Runs while pane_ is still held, and checks that no test leaves an animation on the shared
    // host, where it would disturb the next one.
    ~CameraUndoTest() override { EXPECT_EQ(GetGlobalAnimHost()->ClientCount(), 0); }

    // Steps the host through one full transition by hand, so the tests need no timer.
    static void Finish() {
        for (int i = 0; i < kCamAnimSteps; ++i)
            GetGlobalAnimHost()->Step();
    }
    FVector Where() { return pane_->Camera().xform.trans; }

    static constexpr FVector kBefore{1, 0, 0};
    static constexpr FVector kAfter{0, 5, 0};
    refptr<host::HostPane3D> pane_;
};

TEST_F(CameraUndoTest, UnchangedCameraGivesNoRecord) {
    refptr<CameraUndo> rec(CreateCameraUndo(pane_));
    // ChangedQ looks at the pane's present camera, so the same record answers differently once the
    // camera moves below.
    EXPECT_FALSE(rec->ChangedQ());
    EXPECT_EQ(rec->RemoveUnchanged().get(), nullptr);
    pane_->Camera().xform.trans = kAfter;
    EXPECT_TRUE(rec->ChangedQ());
    temp_refptr<CameraUndo> kept = rec->RemoveUnchanged();
    EXPECT_EQ(kept.get(), rec.get());
}

TEST_F(CameraUndoTest, UndoThenRedoMovesTheCameraBackAndForthAnimated) {
    refptr<CameraUndo> rec(CreateCameraUndo(pane_));
    pane_->Camera().xform.trans = kAfter;
    rec->Undo();
    EXPECT_EQ(pane_->AnimClientCount(), 1); // animated, not at once
    EXPECT_EQ(Where(), kAfter);
    Finish();
    EXPECT_EQ(Where(), kBefore);
    rec->Redo();
    EXPECT_EQ(pane_->AnimClientCount(), 1);
    Finish();
    EXPECT_EQ(Where(), kAfter);
}

TEST_F(CameraUndoTest, TwoUndosInARowReturnToTheCameraBeforeTheFirst) {
    refptr<CameraUndo> rec(CreateCameraUndo(pane_));
    pane_->Camera().xform.trans = kAfter;
    rec->Undo();
    Finish();
    // Undo exchanges the cameras instead of restoring a fixed one: the first puts kBefore in the
    // pane and keeps kAfter, which the second brings back.
    rec->Undo();
    Finish();
    EXPECT_EQ(Where(), kAfter);
}

TEST_F(CameraUndoTest, RecordWithoutAPaneDoesNothing) {
    refptr<CameraUndo> rec(CreateCameraUndo(nullptr));
    EXPECT_FALSE(rec->ChangedQ());
    EXPECT_EQ(rec->RemoveUnchanged().get(), nullptr);
    rec->Undo();
    rec->Redo();
    EXPECT_EQ(GetGlobalAnimHost()->ClientCount(), 0);
    EXPECT_EQ(UndoCastTo(rec, GUID{}), nullptr);
}

TEST_F(CameraUndoTest, RecordKeepsItsClosedPaneAlive) {
    refptr<CameraUndo> rec(CreateCameraUndo(pane_));
    // The raw pointer adds no reference, so the count of 1 below is the record's own. It stays
    // valid as long as rec lives.
    host::HostPane3D* pane = pane_.get();
    pane->Camera().xform.trans = kAfter;
    pane_ = nullptr; // the host closed the pane: only the record holds it
    EXPECT_EQ(pane->RefCount(), 1);
    rec->Undo();
    Finish();
    EXPECT_EQ(pane->Camera().xform.trans, kBefore);
    rec->Redo();
    Finish();
    EXPECT_EQ(pane->Camera().xform.trans, kAfter);
}

} // namespace
} // namespace zel
