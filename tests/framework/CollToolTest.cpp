// Borrowing tools on the headless host: the refusals of Run and CanRun, one-shot work on copies
// (dropping, closing up, full resolution), keep and cancel with and without an undo record, an
// error while borrowing, and drawing, bounds and picking through the decoration.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "framework/CollTool.h"
#include "framework/DrawOpts.h"
#include "framework/ToolRunEvent.h"
#include "meshedit/BoundsInfo.h"
#include "platform/core/ErrorX.h"
#include "platform/core/EventDispatcher.h"
#include "platform/core/Subsystem.h"
#include "platform/core/mesh/DuTrans.h"
#include "platform/core/mesh/VirtHistory.h"
#include "platform/host/HostDecorations.h"
#include "platform/host/HostScene.h"
#include "platform/host/RecordingPicker.h"
#include "tests/framework/CommandTestSupport.h"
#include "tests/support/RegistryScope.h"
#include "tests/support/SmallMeshes.h"
#include "undo/IUndoHost.h"

namespace zel {
namespace {

// A history that only counts positions 0..max (it hides nothing) and logs its moves as
// "<tag> insert" / "<tag> remove"; copies get a clone with the same log.
class PosHistory final : public VirtHistory {
public:
    // The log is borrowed and may be null. It must outlive this history and its clones, which is
    // why the tests declare it as a local or member outside the tool's work.
    PosHistory(int pos, int max, int tag, std::vector<std::string>* log)
        : pos_(pos), max_(max), tag_(tag), log_(log) {}
    uint32_t GetHistoryType() const override { return 0x706F7368; }
    int GetPos() const override { return pos_; }
    int GetMaxPos() const override { return max_; }
    // Moves the position without checking it against max_, so the caller must stop there. The null
    // return fits a history that has no geometry to bring back.
    DuEFace* Insert() override {
        ++pos_;
        Note("insert");
        return nullptr;
    }
    void Remove() override {
        --pos_;
        Note("remove");
    }
    // The clone starts at the current position and writes to the same log under the same tag, so
    // moves made on a tool's copy can be read from the log of the original. The mapping arguments
    // are unused because there are no hidden faces or vertices to remap.
    VirtHistory* Clone(DuFace* const*, DuVert* const*, void*, DuTrans*) override {
        return new PosHistory(pos_, max_, tag_, log_);
    }
    int GetHiddenFaces() const override { return 0; }
    DuFace* GetFirstHiddenFace() const override { return nullptr; }
    int GetHiddenVerts() const override { return 0; }
    DuVert* GetFirstHiddenVert() const override { return nullptr; }

private:
    void Note(const char* what) {
        if (log_) log_->push_back(std::to_string(tag_) + " " + what);
    }
    int pos_, max_, tag_;
    std::vector<std::string>* log_;
};

// What the test tool does; set by each test before its tool is made.
struct CollScript {
    // Left unset, the copy is answered with CT_KEEP.
    std::function<OneShotCollTool::CTResult(DuTrans*)> perCopy;
    // When this is set the base DoWork() is not called, so an exception thrown here comes from the
    // work as a whole and not from the handling of a single copy.
    std::function<void()> work;           // replaces the one-shot work when set
    // The index runs on over the life of the tool and does not restart with a new Run. It advances
    // only while the hook is set.
    std::function<void(int)> beforeDup;   // called with the index of each object duplicated
    std::function<bool(DuTrans*)> borrow; // replaces ShouldBorrowObj when set
    std::vector<std::string> log;
};

// Routes the virtual hooks of the one-shot tool to the script and logs the calls whose order the
// tests compare. A hook left unset falls back to the base behaviour, or to CT_KEEP for the work on
// a copy. The script is held by reference and read at each call, so a test can still change it
// after the tool is made.
class TestCollTool final : public OneShotCollTool {
public:
    TestCollTool(CollScript& s, bool oneShot, unsigned ctFlags) : s_(s) {
        SetVtFlag(VT_ONE_SHOT, oneShot);
        // Passing 0 adds no flag and leaves CT_DEFAULT as it is, which the CastTo test checks.
        SetCtFlag(CTFlags(ctFlags), true);
    }
    int AddRef() override { return ++refs_; }
    // The count starts at 0 and the fixture's refptr holds the first reference. The new count is
    // kept in a local because refs_ must not be read once the object has deleted itself.
    int Release() override {
        int n = --refs_;
        if (n == 0) delete this;
        return n;
    }
    void OnAttachChange(bool attached) override { s_.log.push_back(attached ? "attach" : "detach"); }
    bool IsCheckedQ(SceneHost*) override { return false; }
    void OnStopKeep() override { s_.log.push_back("keep"); }
    void OnStopCancel() override { s_.log.push_back("cancel"); }
    bool ShouldBorrowObj(SceneHost* host, DuTrans* obj) override {
        return s_.borrow ? s_.borrow(obj) : OneShotCollTool::ShouldBorrowObj(host, obj);
    }
    DuTrans* DupTrans(DuTrans* obj) override {
        // Runs ahead of the base call, so a hook that throws stops the borrowing before this
        // object has a copy.
        if (s_.beforeDup) s_.beforeDup(dups_++);
        return OneShotCollTool::DupTrans(obj);
    }
    void DoWork() override {
        // Logged before the work starts, so the entry is there even when the work throws.
        s_.log.push_back("work");
        if (s_.work)
            s_.work();
        else
            OneShotCollTool::DoWork();
    }
    CTResult DoWork(DuTrans* copy) override { return s_.perCopy ? s_.perCopy(copy) : CT_KEEP; }
    using OneShotCollTool::DoWork;

private:
    CollScript& s_;
    int refs_ = 0;
    int dups_ = 0;
};

// The tag of an object: the x of its translation (copies keep the transform).
int Tag(const DuTrans* obj) {
    // Rounds to the nearest integer, so small float errors in the stored translation do not change
    // a tag.
    return int(std::lround(obj->GetTransform().trans.x));
}

// Sets up a scene of three unit quads tagged 0, 1 and 2, with the first two selected, and an undo
// host. Objects in the scene belong to the fixture and those outside it to the undo records, so
// the teardown frees both groups. The tool and what it borrows sit between the two while it runs.
class CollToolTest : public test::CommandTest {
protected:
    void SetUp() override {
        CommandTest::SetUp();
        exe_ = &registries_.UseHostExe();
        // Has to precede the first Run, since a record can be made only once the registry is
        // filled.
        if (WithUndoRegistry()) GetSubsystemManager().InitializeAll();
        undoHost_ = CreateUndoHost();
        undoHost_->AddRef();
        scene_.SetUndoHost(undoHost_);
        for (int i = 0; i < 3; ++i)
            AddMesh(i, i < 2);
        // Forgets what was recorded during setup, so that ToolRunEvents counts from zero in each
        // test.
        GetEventDispatcher().ClearRecorded();
    }
    void TearDown() override {
        // Drops the fixture's reference while the scene, the undo host and the script the tool
        // refers to still exist.
        tool_ = nullptr;
        undoHost_->Clear(); // the records delete the objects they hold out of the scene
        undoHost_->Release();
        // These are the objects left in the scene. The ones held by records went with Clear above,
        // so each object is deleted once.
        for (DuTrans* obj : scene_.Objects())
            delete obj;
        if (WithUndoRegistry()) GetSubsystemManager().TerminateAll();
        CommandTest::TearDown();
    }
    // Read by both SetUp and TearDown, so an override must give the same answer each time, or the
    // subsystems would be started and ended unevenly.
    virtual bool WithUndoRegistry() const { return true; }

    DuTrans* AddMesh(int tag, bool selected) {
        // Ownership passes from the smart pointer to the scene's list of raw pointers, which
        // TearDown deletes.
        DuTrans* obj = test::MakeUnitQuad().release();
        CTransform t;
        t.trans = FVector(float(tag), 0, 0);
        obj->SetTransform(t);
        scene_.AddObject(obj, selected);
        return obj;
    }
    TestCollTool* MakeTool(bool oneShot = true, unsigned ctFlags = 0) {
        // Assigning to tool_ releases a tool made earlier in the same test. The returned plain
        // pointer is good only as long as tool_ holds this one.
        tool_ = new TestCollTool(script_, oneShot, ctFlags);
        return static_cast<TestCollTool*>(tool_.get());
    }
    std::vector<int> SceneTags() {
        std::vector<int> out;
        for (DuTrans* obj : scene_.Objects())
            out.push_back(Tag(obj));
        return out;
    }
    // For checks after an undo or a redo, where which objects are present matters and their order
    // does not.
    std::vector<int> SortedSceneTags() {
        std::vector<int> t = SceneTags();
        std::sort(t.begin(), t.end());
        return t;
    }
    int ToolRunEvents() { return test::ToolRunEventCount(); }

    test::RegistryScope registries_;
    host::HostExe* exe_ = nullptr;
    host::HostScene scene_;
    IUndoHost* undoHost_ = nullptr;
    CollScript script_;
    refptr<VirtTool> tool_;
};

TEST_F(CollToolTest, OneShotKeepReplacesTheBorrowedObjectsByCopiesUnderOneRecord) {
    std::vector<DuTrans*> before = scene_.Objects();
    TestCollTool* tool = MakeTool();
    tool->Run(&scene_);
    EXPECT_EQ(script_.log, (std::vector<std::string>{"attach", "work", "keep", "detach"}));
    std::vector<DuTrans*> after = scene_.Objects();
    ASSERT_EQ(after.size(), 3u);
    EXPECT_EQ(after[0], before[2]); // the unselected object stays
    EXPECT_NE(after[1], before[0]); // copies in place of the borrowed objects, in order
    // Taking out 0 and 1 leaves 2 at the front, and the copies are then appended in the order of
    // their originals, giving 2, 0, 1.
    EXPECT_EQ(SceneTags(), (std::vector<int>{2, 0, 1}));
    EXPECT_EQ(undoHost_->GetNumUndos(), 1);
    EXPECT_EQ(ToolRunEvents(), 1);
    EXPECT_FALSE(tool->AttachedQ());
    EXPECT_FALSE(tool->GetVtFlags().AnyQ(VT_RUNNING));
    EXPECT_EQ(tool->GetCopies().Count(), 0);
    // The level is back at 0 after the run, while the maximum of 1 shows that the wait state was
    // entered and not nested.
    EXPECT_EQ(exe_->WaitLevel(), 0);
    EXPECT_EQ(exe_->MaxWaitLevel(), 1);
    ASSERT_TRUE(undoHost_->Undo());
    EXPECT_EQ(SortedSceneTags(), (std::vector<int>{0, 1, 2}));
    std::vector<DuTrans*> back = scene_.Objects();
    // Compares pointers, not tags: undo must bring back the borrowed object itself, and a copy
    // would carry the same tag.
    EXPECT_NE(std::find(back.begin(), back.end(), before[0]), back.end());
    ASSERT_TRUE(undoHost_->Redo());
    EXPECT_EQ(SortedSceneTags(), (std::vector<int>{0, 1, 2}));
}

TEST_F(CollToolTest, DroppingEveryCopyRemovesTheSelectedObjectsWithOneRecordThatBringsThemBack) {
    std::vector<DuTrans*> before = scene_.Objects();
    script_.perCopy = [](DuTrans*) { return OneShotCollTool::CT_DROP; };
    MakeTool()->Run(&scene_);
    EXPECT_EQ(SceneTags(), (std::vector<int>{2}));
    ASSERT_EQ(undoHost_->GetNumUndos(), 1);
    ASSERT_TRUE(undoHost_->Undo());
    std::vector<DuTrans*> back = scene_.Objects();
    // Sorting by pointer compares the two lists as sets, so the objects may come back in another
    // order.
    std::sort(back.begin(), back.end());
    std::sort(before.begin(), before.end());
    EXPECT_EQ(back, before);
}

// Objects 0, 1, 3 and 4 are selected, so there are four copies. Dropping 1 moves 3 into its place,
// and the work must look at that place again; stepping on would skip 3. Dropping 3 does the same
// for 4, and the scene ends as 2, 0, 4.
TEST_F(CollToolTest, DroppedCopiesCloseUpAndErrorXCountsAsDrop) {
    AddMesh(3, true);
    AddMesh(4, true);
    std::vector<int> worked;
    script_.perCopy = [&](DuTrans* copy) {
        worked.push_back(Tag(copy));
        if (Tag(copy) == 1) return OneShotCollTool::CT_DROP;
        // An ErrorX thrown for a single copy loses that copy and the loop goes on. Thrown from
        // DoWork() as a whole it cancels the run, as a later test shows.
        if (Tag(copy) == 3) throw ErrorX("bad copy");
        return OneShotCollTool::CT_KEEP;
    };
    MakeTool()->Run(&scene_);
    EXPECT_EQ(worked, (std::vector<int>{0, 1, 3, 4}));
    EXPECT_EQ(SceneTags(), (std::vector<int>{2, 0, 4}));
    EXPECT_TRUE(test::WarningTexts().empty()); // a dropped copy is not a failed run
}

TEST_F(CollToolTest, FullResolutionWorkAndReturn) {
    std::vector<std::string> moves;
    std::vector<DuTrans*> objs = scene_.Objects();
    // The histories start at 1 of 3 and 2 of 3, so reaching full resolution takes two inserts for
    // copy 0 and one for copy 1.
    objs[0]->SetHistory(new PosHistory(1, 3, 0, &moves), true);
    objs[1]->SetHistory(new PosHistory(2, 3, 1, &moves), true);
    std::vector<int> seen;
    script_.perCopy = [&](DuTrans* copy) {
        seen.push_back(copy->GetPos());
        return Tag(copy) == 1 ? OneShotCollTool::CT_DROP : OneShotCollTool::CT_KEEP;
    };
    // Clears moves that attaching the histories might have logged, so that the list holds those of
    // the run.
    moves.clear();
    MakeTool()->Run(&scene_);
    // Both copies stand at their maximum of 3 when the work sees them. The order of the moves
    // below shows that one copy is raised, worked on and returned before the next is raised.
    EXPECT_EQ(seen, (std::vector<int>{3, 3}));
    // Copy 0 went up two steps and back; copy 1 went up one step and, dropped, stayed there.
    EXPECT_EQ(moves, (std::vector<std::string>{"0 insert", "0 insert", "0 remove", "0 remove", "1 insert"}));
    std::vector<DuTrans*> after = scene_.Objects();
    ASSERT_EQ(after.size(), 2u);
    // Index 0 is the unselected object, so index 1 is the kept copy, back at the position 1 its
    // original had.
    EXPECT_EQ(after[1]->GetPos(), 1);
}

TEST_F(CollToolTest, WithoutFullResolutionTheCopiesStayWhereTheyAre) {
    std::vector<std::string> moves;
    scene_.Objects()[0]->SetHistory(new PosHistory(1, 3, 0, &moves), true);
    TestCollTool* tool = MakeTool();
    // Must be set before Run, since a one-shot tool does all its work inside that call.
    tool->fullRes = 0;
    std::vector<int> seen;
    script_.perCopy = [&](DuTrans* copy) {
        seen.push_back(copy->GetPos());
        return OneShotCollTool::CT_KEEP;
    };
    tool->Run(&scene_);
    // Copy 0 keeps its position 1, and copy 1, which has no history, answers 0.
    EXPECT_EQ(seen, (std::vector<int>{1, 0}));
    EXPECT_TRUE(moves.empty());
}

TEST_F(CollToolTest, CancelLeavesTheSceneAsBeforeWithoutARecord) {
    std::vector<DuTrans*> before = scene_.Objects();
    // Without the one-shot flag Run returns with the tool still attached, and it holds the
    // borrowed objects until StopRunning is called.
    TestCollTool* tool = MakeTool(false);
    tool->Run(&scene_);
    EXPECT_TRUE(tool->AttachedQ());
    EXPECT_EQ(SceneTags(), (std::vector<int>{2})); // the borrowed objects are out while it runs
    EXPECT_EQ(tool->GetCopies().Count(), 2);
    // False cancels and true keeps. The copies are discarded here and the original objects return,
    // as the pointer comparison below confirms.
    tool->StopRunning(false);
    EXPECT_FALSE(tool->AttachedQ());
    std::vector<DuTrans*> after = scene_.Objects();
    std::sort(after.begin(), after.end());
    std::sort(before.begin(), before.end());
    EXPECT_EQ(after, before);
    EXPECT_EQ(undoHost_->GetNumUndos(), 0);
    EXPECT_EQ(script_.log, (std::vector<std::string>{"attach", "work", "cancel", "detach"}));
}

TEST_F(CollToolTest, AnErrorFromTheWorkCancelsAndWarns) {
    std::vector<DuTrans*> before = scene_.Objects();
    // Replaces the whole work, so the error reaches the run itself and no copy is kept.
    script_.work = [] { throw ErrorX("no go"); };
    MakeTool()->Run(&scene_);
    std::vector<DuTrans*> after = scene_.Objects();
    std::sort(after.begin(), after.end());
    std::sort(before.begin(), before.end());
    EXPECT_EQ(after, before);
    EXPECT_EQ(undoHost_->GetNumUndos(), 0);
    ASSERT_EQ(test::Warnings().size(), 1u);
    // Only the last five characters, the length of "no go", are compared, so the text in front of
    // the message is free to change.
    EXPECT_EQ(test::Warnings()[0].first.substr(test::Warnings()[0].first.size() - 5), "no go");
}

TEST_F(CollToolTest, CopiesEnterTheSceneSelected) {
    // Overrides the choice by selection, so object 2 is borrowed too and its copy must end up
    // selected although the original was not.
    script_.borrow = [](DuTrans*) { return true; }; // also the unselected one
    MakeTool()->Run(&scene_);
    std::vector<DuTrans*> after = scene_.Objects();
    ASSERT_EQ(after.size(), 3u);
    for (DuTrans* obj : after)
        EXPECT_TRUE(scene_.SelectedQ(obj)) << Tag(obj);
}

TEST_F(CollToolTest, RepairDropsEmptyCopiesBeforeTheyEnterTheScene) {
    script_.perCopy = [](DuTrans* copy) {
        if (Tag(copy) == 0) {
            DuTrans empty;
            empty.SetTransform(copy->GetTransform());
            // Removes the faces, and the next line the vertices as well. The work still answers
            // CT_KEEP, so it is the repair and not the answer that takes copy 0 out.
            copy->BuildFromTriangles(aryptr<const FVector>(), aryptr<const uint32_t>());
            copy->verts.Empty();
        }
        return OneShotCollTool::CT_KEEP;
    };
    MakeTool()->Run(&scene_);
    EXPECT_EQ(SceneTags(), (std::vector<int>{2, 1}));
}

TEST_F(CollToolTest, RunRefusals) {
    TestCollTool* tool = MakeTool(false);
    tool->Run(nullptr);
    scene_.SetBusy(true);
    tool->Run(&scene_);
    scene_.SetBusy(false);
    // An empty log means that neither refused Run got as far as attaching the tool.
    EXPECT_TRUE(script_.log.empty());
    EXPECT_EQ(ToolRunEvents(), 0);
    EXPECT_EQ(SceneTags(), (std::vector<int>{0, 1, 2}));

    // Re-entered during its start: the inner Run does nothing.
    script_.work = [&] { tool->Run(&scene_); };
    // The work calls Run again while the outer one is still starting. One event and two copies,
    // not four, show that the inner call returned before borrowing anything.
    tool->Run(&scene_);
    EXPECT_EQ(ToolRunEvents(), 1);
    EXPECT_EQ(tool->GetCopies().Count(), 2);
    // Attached: a second Run does nothing.
    tool->Run(&scene_);
    EXPECT_EQ(ToolRunEvents(), 1);
    // The log is checked as well as the events, because a repeated start would run the work a
    // second time.
    EXPECT_EQ(std::count(script_.log.begin(), script_.log.end(), "work"), 1);
    tool->StopRunning(true);
    EXPECT_EQ(SortedSceneTags(), (std::vector<int>{0, 1, 2}));
}

TEST_F(CollToolTest, CanRunRefusals) {
    TestCollTool* tool = MakeTool(false);
    EXPECT_FALSE(tool->CanRun(nullptr));
    EXPECT_TRUE(tool->CanRun(&scene_));
    tool->Run(&scene_);
    // The refusal comes from the tool's own state: the same scene was accepted just before Run.
    EXPECT_FALSE(tool->CanRun(&scene_)); // attached
    tool->StopRunning(false);
    for (DuTrans* obj : scene_.Objects())
        scene_.SetSelected(obj, false);
    // The cancelled run put the objects back, and now none is selected, so there is nothing to
    // borrow.
    EXPECT_FALSE(tool->CanRun(&scene_));
    tool->Run(&scene_);
    EXPECT_TRUE(script_.log.back() == "detach");
    // Still the single event of the first Run. Together with the log ending in the earlier detach,
    // this shows that Run on an empty selection starts nothing.
    EXPECT_EQ(ToolRunEvents(), 1);
}

TEST_F(CollToolTest, AnErrorWhileBorrowingPutsTheObjectsBack) {
    std::vector<DuTrans*> before = scene_.Objects();
    // Index 1 is the second object, so the error strikes after the first has been duplicated and
    // the tool has a half-finished set to undo.
    script_.beforeDup = [](int i) {
        if (i == 1) throw std::runtime_error("out of memory");
    };
    TestCollTool* tool = MakeTool();
    // This error passes out of Run to the caller, unlike an ErrorX from the work, which becomes a
    // warning. The tool must therefore clean up before the exception leaves it.
    EXPECT_THROW(tool->Run(&scene_), std::runtime_error);
    std::vector<DuTrans*> after = scene_.Objects();
    std::sort(after.begin(), after.end());
    std::sort(before.begin(), before.end());
    EXPECT_EQ(after, before);
    EXPECT_FALSE(tool->AttachedQ());
    EXPECT_FALSE(tool->GetVtFlags().AnyQ(VT_RUNNING));
    EXPECT_EQ(tool->GetCopies().Count(), 0);
    EXPECT_EQ(undoHost_->GetNumUndos(), 0);
    // It can run again.
    script_.beforeDup = nullptr;
    tool->Run(&scene_);
    // A completed run and its one record show that the failed attempt left no running state
    // behind.
    EXPECT_EQ(undoHost_->GetNumUndos(), 1);
}

TEST_F(CollToolTest, DecorationDrawsBoundsAndPicksTheCopies) {
    TestCollTool* tool = MakeTool(false, CollTool::CT_DECORATION);
    std::vector<DuTrans*> objs = scene_.Objects();
    CTransform turned;
    turned.rot = CRotation(FVector(0, 0, 1), float(M_PI / 2)); // (x, y) -> (-y, x)
    turned.trans = FVector(10, 0, 0);
    // Set before Run, because the copy takes its transform from the object at the moment it is
    // borrowed.
    objs[1]->SetTransform(turned);
    tool->Run(&scene_);
    ASSERT_EQ(scene_.Decorations().size(), 1u);
    // The cast yields the address of the Decoration base within the tool, which need not equal the
    // address of the tool itself.
    EXPECT_EQ(scene_.Decorations()[0], static_cast<Decoration*>(tool));

    refptr<host::RecordingPicker> picker = new host::RecordingPicker;
    host::PickDecorations(scene_, picker.get());
    aryptr<DuTrans* const> copies = tool->GetCopies();
    ASSERT_EQ(copies.Count(), 2);
    // The picker is given the copies in the tool's own order. The originals are out of the scene
    // and must not be offered.
    EXPECT_EQ(picker->Added(), (std::vector<DuTrans*>{copies[0], copies[1]}));

    DrawOpts opts;
    host::DrawDecorations(scene_, opts);
    EXPECT_EQ(scene_.DrawTransCount(), 2);

    BoundsInfo bounds;
    host::BoundDecorations(scene_, bounds);
    // Copy 0: the unit square at x 0..1; copy 1: turned to x -1..0, y 0..1, then moved by 10.
    EXPECT_NEAR(bounds.box[0].min.x, 0, 1e-5);
    // Copy 1 spans x 9 to 10 and copy 0 spans 0 to 1, so the joined box runs from 0 to 10. Had the
    // transforms been ignored, it would end at 1.
    EXPECT_NEAR(bounds.box[0].max.x, 10, 1e-5);
    EXPECT_NEAR(bounds.box[0].min.y, 0, 1e-5);
    EXPECT_NEAR(bounds.box[0].max.y, 1, 1e-5);
    // Compared exactly, since the quads are flat and a turn about the z axis leaves z at 0.
    EXPECT_EQ(bounds.box[0].min.z, 0);
    EXPECT_EQ(bounds.box[0].max.z, 0);
    EXPECT_TRUE(bounds.box[1].EmptyQ());

    // Reports a change of the copies to the scene, which records it against the extents channel.
    tool->ObjsChanged();
    ASSERT_EQ(scene_.DecorationChanges().size(), 1u);
    EXPECT_EQ(scene_.DecorationChanges()[0].channels, OBJ_OBJECT_EXTENTS);
    tool->StopRunning(true);
    // Keeping the result also takes the decoration out, so the scene does not go on drawing
    // through a stopped tool.
    EXPECT_TRUE(scene_.Decorations().empty());
}

TEST_F(CollToolTest, DecorationStaysAwayWithoutItsFlag) {
    TestCollTool* tool = MakeTool(false);
    tool->Run(&scene_);
    EXPECT_TRUE(scene_.Decorations().empty());
    tool->StopRunning(true);
}

TEST_F(CollToolTest, DrawingOptionsCarryEachCopy) {
    // DrawTransOpts::Init takes the object, its transform and selection.
    DuTrans* obj = scene_.Objects()[1];
    DrawOpts base;
    base.flags = 7;
    // Built from the general options, whose flags value of 7 must come through unchanged after
    // Init.
    DrawTransOpts one(base);
    one.Init(obj);
    EXPECT_EQ(one.obj, obj);
    EXPECT_EQ(one.xform, obj->GetTransform());
    EXPECT_TRUE(one.selected);
    EXPECT_EQ(one.flags, 7u);
    // Reuses the filled options, so a null object has to clear the earlier pointer and selection
    // and not merely leave them alone.
    one.Init(nullptr);
    EXPECT_EQ(one.obj, nullptr);
    EXPECT_FALSE(one.selected);
}

TEST_F(CollToolTest, CastToAnswersTheBorrowingToolId) {
    TestCollTool* tool = MakeTool();
    EXPECT_EQ(tool->CastTo(IID_CollTool), static_cast<void*>(tool));
    // CastTo answers a void pointer, so the address must already be that of the requested base.
    // Casting to VirtTool first gives the address to compare with.
    EXPECT_EQ(tool->CastTo(IID_VirtTool), static_cast<void*>(static_cast<VirtTool*>(tool)));
    EXPECT_EQ(tool->CastTo(MakeGuid("{00000000-0000-0000-0000-000000000001}")), nullptr);
    EXPECT_EQ(tool->GetCtFlags(), CollTool::CTFlags(CollTool::CT_DEFAULT));
    EXPECT_TRUE(tool->GetVtFlags().AnyQ(VT_ONE_SHOT));
}

// Without the undo registry CreateSmartUndo makes no record: the tool keeps the borrowed objects.
// The registry is filled once a process has started the undo subsystem, so these run in a process
// of their own (a death test re-running only this test) that never starts it.
class CollToolNoUndoDeathTest : public CollToolTest {
protected:
    bool WithUndoRegistry() const override { return false; }
    // Runs `scenario` in a fresh process; it passes when the scenario answers true and everything
    // it made is freed (the sanitizer build checks for leaks at the child's exit).
    void InFreshProcess(const std::function<bool()>& scenario) {
        // In this style the child starts the test program anew and runs this test from its
        // beginning, so SetUp has run there with the registry left empty.
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        // The scenario's answer is taken before TearDown, because it reads the scene. TearDown is
        // called by hand since std::exit does not destroy the fixture or return to the test
        // framework.
        EXPECT_EXIT(
            {
                bool ok = scenario();
                TearDown();
                std::exit(ok ? 0 : 1);
            },
            testing::ExitedWithCode(0), "");
    }
};

TEST_F(CollToolNoUndoDeathTest, CancelPutsTheBorrowedObjectsBack) {
    InFreshProcess([this] {
        std::vector<DuTrans*> before = scene_.Objects();
        TestCollTool* tool = MakeTool(false);
        tool->Run(&scene_);
        // The result is gathered in a bool because the parent sees only the exit code. With no
        // record made, the objects missing from the scene are held by the tool alone.
        bool ok = tool->GetUndoRecord() == nullptr && SceneTags() == std::vector<int>{2};
        tool->StopRunning(false);
        std::vector<DuTrans*> after = scene_.Objects();
        std::sort(after.begin(), after.end());
        std::sort(before.begin(), before.end());
        return ok && after == before && undoHost_->GetNumUndos() == 0;
    });
}

// The scene ends as it does with a record, 2, 0, 1, but no record takes over the originals, so the
// tool has to delete them itself. TearDown then frees just the objects still in the scene.
TEST_F(CollToolNoUndoDeathTest, KeepDeletesTheBorrowedObjectsOnceTheCopiesAreIn) {
    InFreshProcess([this] {
        MakeTool()->Run(&scene_);
        // The borrowed objects are freed exactly once (a leak or a double free fails the child).
        return SceneTags() == std::vector<int>{2, 0, 1} && undoHost_->GetNumUndos() == 0;
    });
}

} // namespace
} // namespace zel
