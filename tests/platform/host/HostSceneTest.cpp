// The headless host: scene host, view and display, executable services.

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

#include "framework/DefaultOrvExe.h"
#include "framework/HostRegistries.h"
#include "platform/core/mesh/DuTrans.h"
#include "platform/host/HostExe.h"
#include "platform/host/HostScene.h"
#include "platform/host/HostView.h"
#include "tests/support/HostFakes.h"
#include "undo/IUndoHost.h"

namespace zel::host {
namespace {

// Distinct addresses stand in for the tools, factories and hosts the scene only hands back; its
// objects are real, since their selected flag is the selection.
struct Placeholder {
    // Gives each slot a size and an address; its value is not read.
    int unused;
};

class HostSceneTest : public ::testing::Test {
protected:
    DuTrans* Obj(int i) { return &objs_[i]; }
    template <class T>
    T* Stand(int i) {
        // The result may be compared and handed back but never dereferenced, as no T lives there.
        // Valid indexes are 0 to 3, and one index gives the same address for every T, so a test
        // takes a different index for each role.
        return reinterpret_cast<T*>(&slots_[i]);
    }
    HostScene scene;

private:
    std::array<DuTrans, 4> objs_;
    std::array<Placeholder, 4> slots_{};
};

TEST(HostExeDefault, GetOrvExeAnswersTheBuiltInUntilSet) {
    // Every test of this program that installs its own services runs in a later process or later
    // in this one: this test comes first in the program.
    IOrvExe* exe = GetOrvExe();
    // An assertion rather than an expectation, because the casts below hold only for progress
    // objects made by the built-in services.
    ASSERT_EQ(exe, &DefaultOrvExe::Instance());
    temp_refptr<IProgress> p = exe->CreateProgress();
    EXPECT_EQ(static_cast<DefaultProgress*>(p.get())->GetText(), "progress");
    EXPECT_EQ(static_cast<DefaultProgress*>(p.get())->GetValue(), 1.0f);
}

TEST_F(HostSceneTest, ObjectsBySelectionAreAppendedOnce) {
    scene.AddObject(Obj(0), true);
    scene.AddObject(Obj(1), false);
    scene.AddObject(Obj(2), true);
    // Adding a known object changes neither the list nor its selection: Obj(0) still counts as
    // selected below, though this call passes false.
    scene.AddObject(Obj(0), false); // already there
    EXPECT_EQ(scene.GetObjCount(false), 3);
    EXPECT_EQ(scene.GetObjCount(true), 2);
    TAry<DuTrans*> out;
    // The output starts with one of the two selected objects. GetObjs keeps it in front, skips it
    // when it comes up again and appends only Obj(0), giving {2, 0}.
    out.Add(Obj(2));
    scene.GetObjs(out, true, OBJ_SELECT);
    EXPECT_EQ(std::vector<DuTrans*>(out.begin(), out.end()), (std::vector<DuTrans*>{Obj(2), Obj(0)}));
    DuTrans* removed[] = {Obj(1)};
    DuTrans* added[] = {Obj(3)};
    // The replacement goes to the end rather than into the gap: {0, 1, 2} without 1 and with 3
    // becomes {0, 2, 3}. The call log holds the two counts, removed first.
    scene.ReplaceSceneObjs(aryptr<DuTrans*>(removed, 1), aryptr<DuTrans*>(added, 1));
    EXPECT_EQ(scene.Objects(), (std::vector<DuTrans*>{Obj(0), Obj(2), Obj(3)}));
    EXPECT_FALSE(scene.SelectedQ(Obj(3)));
    EXPECT_EQ(scene.Calls().back(), "ReplaceSceneObjs(1, 1)");
}

TEST_F(HostSceneTest, SelectionIsTheObjectsOwnFlag) {
    scene.AddObject(Obj(0), false);
    scene.AddObject(Obj(1), true);
    EXPECT_EQ(Obj(1)->selected, 1);
    // These writes bypass the scene, so a selection list kept by the scene itself would still name
    // Obj(1).
    Obj(0)->selected = 1; // as a select record's undo writes it
    Obj(1)->selected = 0;
    TAry<DuTrans*> out;
    scene.GetObjs(out, true, OBJ_SELECT);
    EXPECT_EQ(std::vector<DuTrans*>(out.begin(), out.end()), (std::vector<DuTrans*>{Obj(0)}));
    EXPECT_EQ(scene.CountObjs(true, {}), 1);

    Obj(2)->selected = 1; // a replacement enters with the selection it carries
    DuTrans* removed[] = {Obj(0)};
    DuTrans* added[] = {Obj(2)};
    scene.ReplaceSceneObjs(aryptr<DuTrans*>(removed, 1), aryptr<DuTrans*>(added, 1));
    EXPECT_TRUE(scene.SelectedQ(Obj(2)));
    // Obj(0) took its selection with it, Obj(1) was cleared above and Obj(2) came in selected,
    // which leaves one.
    EXPECT_EQ(scene.GetObjCount(true), 1);
}

TEST_F(HostSceneTest, CountObjsAppliesThePropertyTest) {
    scene.AddObject(Obj(0), true);
    scene.AddObject(Obj(1), true);
    scene.AddObject(Obj(2), false);
    // Passes every object but Obj(1), and only when the mask is exactly 1.
    scene.SetPropertyTest([&](DuTrans* o, QFlags<_PropMaskEnum, unsigned int> props) {
        return props.Value() == 1 && o != Obj(1);
    });
    EXPECT_EQ(scene.CountObjs(true, 1u), 1);
    // False means all objects, not just the unselected ones: Obj(0) and Obj(2) pass and Obj(1)
    // fails, giving 2. With true, only Obj(0) is both selected and passed.
    EXPECT_EQ(scene.CountObjs(false, 1u), 2);
    EXPECT_EQ(scene.CountObjs(false, 2u), 0);
}

TEST_F(HostSceneTest, ChannelRequestsReachEveryListenerButTheRequester) {
    // The fake's first mask picks the channels it is asked to stop using, the second the changes
    // it hears.
    test::ChannelListenerFake geometry(OBJ_GEOMETRY, OBJ_NONE);
    test::ChannelListenerFake select(OBJ_SELECT, OBJ_NONE);
    scene.AddChangeListener(&geometry);
    scene.AddChangeListener(&select);
    scene.AddChangeListener(&geometry); // once
    EXPECT_EQ(scene.Listeners().size(), 2u);

    // The mask covers both listeners, so being the requester is the only reason geometry is passed
    // over.
    scene.MakeChannelsAvailable(OBJ_GEOMETRY | OBJ_SELECT, &geometry);
    EXPECT_TRUE(geometry.stops.empty()) << "the requester is not asked";
    EXPECT_EQ(select.stops, std::vector<bool>{true});

    // This call names no requester, so geometry is asked this time.
    scene.PrepareChannels(OBJ_GEOMETRY);
    EXPECT_EQ(geometry.stops, std::vector<bool>{true});
    // Both kinds of request share one log in call order, told apart by the prepare flag.
    ASSERT_EQ(scene.ChannelRequests().size(), 2u);
    EXPECT_EQ(scene.ChannelRequests()[0].requester, &geometry);
    EXPECT_FALSE(scene.ChannelRequests()[0].prepare);
    EXPECT_TRUE(scene.ChannelRequests()[1].prepare);
    EXPECT_EQ(scene.ChannelRequests()[1].channels, OBJ_GEOMETRY);

    test::ChannelListenerFake stranger(OBJ_ALL, OBJ_ALL);
    scene.RemoveChangeListener(&stranger); // never added: harmless
    EXPECT_EQ(scene.Listeners().size(), 2u);
}

TEST_F(HostSceneTest, ChangeNoticesReachListenersOfThoseChannels) {
    test::ChannelListenerFake hearsGeometry(OBJ_NONE, OBJ_GEOMETRY | OBJ_NORMALS);
    test::ChannelListenerFake hearsSelect(OBJ_NONE, OBJ_SELECT);
    test::ChannelListenerFake leaves(OBJ_NONE, OBJ_GEOMETRY);
    // A listener that leaves while it hears the change: the others still hear it.
    struct Leaving final : test::ChannelListenerFake {
        using ChannelListenerFake::ChannelListenerFake;
        HostScene* scene = nullptr;
        void OnChange(ChangeInfo& info) override {
            // The base call records the change first; the listener then removes itself while the
            // scene is still going through its listeners.
            ChannelListenerFake::OnChange(info);
            scene->RemoveChangeListener(this);
        }
    } leaving(OBJ_NONE, OBJ_GEOMETRY);
    leaving.scene = &scene;
    // The leaving listener is added first, so it is gone before the scene reaches hearsGeometry. A
    // walk over the live list by index would then skip that neighbour.
    scene.AddChangeListener(&leaving);
    scene.AddChangeListener(&hearsGeometry);
    scene.AddChangeListener(&hearsSelect);

    DuTrans* objs[] = {Obj(0), Obj(1)};
    scene.NotifyObjsChanged(aryptr<DuTrans*>(objs, 2), OBJ_GEOMETRY);
    // The second notice finds leaving already removed: it has heard one change, hearsGeometry two.
    scene.NotifyObjsChanged(aryptr<DuTrans*>(objs, 1), OBJ_GEOMETRY);
    EXPECT_EQ(leaving.changes.size(), 1u);
    // The listener is told the channel that changed, not its whole mask, which also holds
    // OBJ_NORMALS.
    EXPECT_EQ(hearsGeometry.changes, (std::vector<ObjMask>{OBJ_GEOMETRY, OBJ_GEOMETRY}));
    EXPECT_TRUE(hearsSelect.changes.empty());
    ASSERT_EQ(scene.ObjsChanges().size(), 2u);
    EXPECT_EQ(scene.ObjsChanges()[0].objs, (std::vector<DuTrans*>{Obj(0), Obj(1)}));
    EXPECT_EQ(scene.ObjsChanges()[1].channels, OBJ_GEOMETRY);
    // A change of the scene's channels has a log of its own, apart from the changes that name
    // objects.
    scene.NotifyChannelsChanged(nullptr, OBJ_REPLACE);
    EXPECT_EQ(scene.SceneChanges(), std::vector<ObjMask>{OBJ_REPLACE});
}

TEST_F(HostSceneTest, ToolNoticesSwitchesAndSlots) {
    auto* tool = Stand<VirtTool>(0);
    scene.OnToolAttached(tool);
    scene.OnToolAttached(tool); // a modifying tool sends it twice
    // The list of attached tools holds a tool once, while the notice log keeps both calls.
    EXPECT_EQ(scene.AttachedTools().size(), 1u);
    EXPECT_EQ(scene.AttachNotices().size(), 2u);
    // Attachments are not counted, so one detach undoes the two attaches.
    scene.OnToolDetached(tool);
    EXPECT_TRUE(scene.AttachedTools().empty());

    EXPECT_FALSE(scene.BusyQ());
    scene.SetBusy(true);
    EXPECT_TRUE(scene.BusyQ());
    // The answer is 1 until a test sets another, and each query is logged whatever the answer.
    EXPECT_EQ(scene.AcceptToolQ(tool), 1);
    scene.SetAcceptAnswer(0);
    EXPECT_EQ(scene.AcceptToolQ(tool), 0);
    EXPECT_EQ(scene.AcceptQueries().size(), 2u);

    EXPECT_EQ(scene.FindToolFactory(5), nullptr);
    auto* factory = Stand<VirtToolFactory>(1);
    // The lookup captures factory by reference, so it may be called only while this test's locals
    // live.
    scene.SetToolFactoryLookup([&](int id) { return id == 5 ? factory : nullptr; });
    EXPECT_EQ(scene.FindToolFactory(5), factory);
    EXPECT_EQ(scene.FindToolFactory(6), nullptr);

    // The hosts set here are lent. They are placeholders, so the scene may hand them back but must
    // not call or delete them.
    auto* undo = Stand<IUndoHost>(2);
    scene.SetUndoHost(undo);
    EXPECT_EQ(scene.GetUndoHost(), undo);
    auto* inputs = Stand<InputToolHost>(3);
    scene.SetInputToolHost(inputs);
    EXPECT_EQ(scene.GetInputToolHost(), inputs);
}

TEST_F(HostSceneTest, UndoHostIsNeverNull) {
    IUndoHost* own = scene.GetUndoHost();
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(scene.GetUndoHost(), own); // made once
    EXPECT_EQ(own->GetNumUndos(), 0);

    // Held by pointer so that this scene can be destroyed in the middle of the test while the
    // first one lives on.
    auto owned = std::make_unique<HostScene>();
    IUndoHost* set = owned->GetUndoHost();
    // Lends the first scene's undo host to the second, which has already made its own. The last
    // check calls the lent host after its borrower is gone, so a scene that deleted what it was
    // lent would fail there.
    owned->SetUndoHost(own);
    EXPECT_EQ(owned->GetUndoHost(), own); // a host set later wins
    EXPECT_NE(set, own);
    owned.reset(); // its own undo host goes with it; the one it was lent stays
    EXPECT_EQ(own->GetNumUndos(), 0);
}

TEST_F(HostSceneTest, ViewsAndTheirDisplay) {
    HostView first(&scene), second(&scene);
    scene.AddView(&first);
    scene.AddView(&second);
    EXPECT_EQ(scene.GetActiveView(), &first) << "the first view added becomes active";
    scene.SetActiveView(&second);
    EXPECT_EQ(scene.GetActiveView(), &second);
    EXPECT_EQ(scene.GetViews().Count(), 2);
    EXPECT_EQ(first.GetSceneHost(), &scene);

    auto* tool = Stand<InputTool>(0);
    auto* other = Stand<InputTool>(1);
    first.SetInputTool(tool);
    // Dropping a tool that is not the current one changes nothing.
    first.DropInputTool(other);
    EXPECT_EQ(first.GetInputTool(), tool);
    // The current tool stands second, so the view has to look through the whole list rather than
    // at its first entry.
    InputTool* both[] = {other, tool};
    first.DropInputTools(aryptr<InputTool*>(both, 2));
    EXPECT_EQ(first.GetInputTool(), nullptr);

    first.ViewChanged(VIEW_PANE);
    EXPECT_EQ(first.ViewChanges(), std::vector<ViewMask>{VIEW_PANE});

    // The one reference is the view's own. GetDisplay adds a second that lasts until the block
    // ends.
    EXPECT_EQ(first.Display().RefCount(), 1);
    {
        temp_refptr<ViewDisplay> d = first.GetDisplay();
        EXPECT_EQ(first.Display().RefCount(), 2);
        d->AddWindow(nullptr, TRect<int>(0, 0, 4, 3));
    }
    EXPECT_EQ(first.Display().RefCount(), 1);
    // The window was added through the temporary reference but stays recorded, because the display
    // belongs to the view and outlives that reference.
    ASSERT_EQ(first.Display().Windows().size(), 1u);
    EXPECT_EQ(first.Display().Windows()[0].rect, TRect<int>(0, 0, 4, 3));
}

TEST(HostExeTest, CountsWaitCursorAndRecordsProgress) {
    HostExe exe;
    exe.WaitCursor(+1);
    exe.WaitCursor(+1);
    // The level goes 1, 2, 1 and the maximum stays at 2 after the cursor count falls.
    exe.WaitCursor(-1);
    EXPECT_EQ(exe.WaitLevel(), 1);
    EXPECT_EQ(exe.MaxWaitLevel(), 2);
    exe.WaitCursor(-1);
    EXPECT_EQ(exe.WaitSteps(), (std::vector<int>{1, 1, -1, -1}));
    {
        // The block ends the progress object's life, which the exe logs as "destroyed"; the exe
        // therefore has to outlive each progress it creates.
        temp_refptr<IProgress> p = exe.CreateProgress();
        p->SetText("Saving");
        p->SetValue(0.5f);
        // A null text is accepted and logged as empty, hence the entry "text " with its trailing
        // space.
        p->SetText(nullptr);
        EXPECT_EQ(exe.LiveProgressCount(), 1);
    }
    EXPECT_EQ(exe.LiveProgressCount(), 0);
    // This count covers every progress ever created, so it stays at 1 when the live count returns
    // to 0.
    EXPECT_EQ(exe.ProgressCount(), 1);
    EXPECT_EQ(exe.ProgressCalls(),
              (std::vector<std::string>{"text Saving", "value 0.5", "text ", "destroyed"}));
}

} // namespace
} // namespace zel::host
