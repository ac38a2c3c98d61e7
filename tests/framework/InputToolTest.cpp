/*
 * Connects counted test tools to two scene hosts and to the global host, then checks where each
 * tool ends up, which notices it gets and who holds a reference. The fixture starts the
 * subsystems, which creates the global host, and wires each scene to a view and a tool host. The
 * later tests follow the calls a tool makes through its host: to the view and its active pane, to
 * the selection command and to the scene's undo host. Subsystems must be running before global()
 * is used, and tools must leave their host before it goes.
 */
#include "framework/InputTool.h"

#include "framework/HostRegistries.h"
#include "framework/ITRenderableBase.h"
#include "framework/InputToolHost.h"
#include "framework/InputToolHostImpl.h"
#include "framework/RunTool.h"
#include "framework/ViewPane.h"
#include "platform/core/HashPrime.h"
#include "platform/core/Subsystem.h"
#include "platform/core/mesh/DuTrans.h"
#include "platform/host/HostScene.h"
#include "platform/host/HostView.h"
#include "tests/framework/CommandTestSupport.h"
#include "undo/IUndoHost.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zel {
namespace {

using test::SceneInputTools;
using test::TestInputTool;
using Log = std::vector<std::string>;

// Scenes registered with the host registries, each with its own input-tool host and one view;
// the global input-tool host exists.
class InputToolTest : public test::CommandTest {
protected:
    void SetUp() override {
        CommandTest::SetUp();
        // Creates the global input-tool host; until this has run, GetGlobalInputToolHost gives
        // null.
        GetSubsystemManager().InitializeAll();
        for (int i = 0; i < 2; ++i) {
            tools_[i].scene = &scenes_[i];
            tools_[i].view = &views_[i];
            scenes_[i].SetInputToolHost(&tools_[i]);
            // View and scene are linked in both directions: the view must know its scene, and the
            // scene its views and which one is active.
            views_[i].SetSceneHost(&scenes_[i]);
            scenes_[i].AddView(&views_[i]);
            scenes_[i].SetActiveView(&views_[i]);
            // Registration is what lets UnuseInputTool reach the views of both scenes, not just
            // those of the scene a tool is connected to.
            AddSceneHost(&scenes_[i]);
        }
    }
    void TearDown() override {
        // The global host goes first, while scenes and tools still exist, so it can release its
        // references. Some tests have terminated the subsystems themselves, so a second call has
        // to be harmless.
        GetSubsystemManager().TerminateAll();
        for (auto& s : scenes_)
            RemoveSceneHost(&s);
        CommandTest::TearDown();
    }
    // A counted tool kept alive by the test until the end of the test body.
    TestInputTool* Tool(int id, Log* log = nullptr) {
        auto* t = new TestInputTool(id, log);
        // This reference is the 1 that the tests expect from RefCount; a 2 means that a host holds
        // the tool as well.
        held_.emplace_back(t);
        return t;
    }
    // Asked anew at each call and not stored, because termination turns the answer into null.
    InputToolHost* global() { return GetGlobalInputToolHost(); }

    host::HostScene scenes_[2];
    host::HostView views_[2];
    SceneInputTools tools_[2];
    // Declared last and therefore destroyed first, so the tools go before the hosts and views they
    // may refer to.
    std::vector<refptr<TestInputTool>> held_;
};

// An id of 0 counts as not set: the call warns and returns before the host hears of the tool.
TEST_F(InputToolTest, ConnectingNeedsAnId) {
    TestInputTool* t = Tool(0);
    t->ConnectInputTool(&tools_[0]);
    EXPECT_FALSE(t->ConnectedQ());
    EXPECT_TRUE(tools_[0].tools.empty());
    EXPECT_EQ(test::Warnings(), (std::vector<std::pair<std::string, bool>>{
                                    {"Call SetInputToolID before calling ConnectInputTool", true}}));
}

TEST_F(InputToolTest, ReconnectingMovesTheToolBetweenHosts) {
    Log log;
    TestInputTool* t = Tool(5, &log);
    t->ConnectInputTool(&tools_[0]);
    t->ConnectInputTool(&tools_[0]);
    // Connecting again to the same host sends no second notice.
    EXPECT_EQ(log, (Log{"connect"}));
    t->ConnectInputTool(&tools_[1]);
    // The tool leaves the old host before it joins the new one, so at no time do two hosts list
    // it.
    EXPECT_EQ(log, (Log{"connect", "disconnect", "connect"}));
    EXPECT_TRUE(tools_[0].tools.empty());
    EXPECT_EQ(tools_[1].FindInputTool(5), t);
    EXPECT_EQ(t->GetInputToolHost(), &tools_[1]);
    t->ConnectInputTool(nullptr);
    EXPECT_FALSE(t->ConnectedQ());
    EXPECT_TRUE(tools_[1].tools.empty());
}

TEST_F(InputToolTest, DisconnectFromInsideItsNoticeDoesNothingMore) {
    Log log;
    TestInputTool* t = Tool(5, &log);
    int nested = 0;
    // Calls disconnect again from within the notice. Without a guard this would recurse without
    // end; one nested call and one "disconnect" in the log show that the inner call does nothing.
    t->onDisconnect = [&](TestInputTool& self) {
        ++nested;
        self.DisconnectInputTool();
    };
    t->ConnectInputTool(&tools_[0]);
    t->DisconnectInputTool();
    EXPECT_EQ(nested, 1);
    EXPECT_EQ(log, (Log{"connect", "disconnect"}));
    EXPECT_FALSE(t->ConnectedQ());
    t->DisconnectInputTool(); // not connected: nothing
    EXPECT_EQ(nested, 1);
}

TEST_F(InputToolTest, GlobalHostHoldsAReferenceWhileConnected) {
    TestInputTool* t = Tool(5);
    t->ConnectInputTool(global());
    // One reference belongs to the test's `held_`, the other to the host.
    EXPECT_EQ(t->RefCount(), 2);
    EXPECT_EQ(global()->FindInputTool(5), t);
    t->DisconnectInputTool();
    EXPECT_EQ(t->RefCount(), 1);
    EXPECT_EQ(global()->FindInputTool(5), nullptr);
    // Termination releases what is still connected, and the tools that live on know they are
    // no longer connected: leaving or moving later does not reach the dead host.
    Log log;
    TestInputTool* u = Tool(6, &log);
    t->ConnectInputTool(global());
    u->ConnectInputTool(global());
    GetSubsystemManager().TerminateAll();
    EXPECT_EQ(t->RefCount(), 1);
    EXPECT_EQ(GetGlobalInputToolHost(), nullptr);
    EXPECT_FALSE(t->ConnectedQ());
    t->DisconnectInputTool();
    u->ConnectInputTool(&tools_[0]);
    // Two connects and no disconnect: termination cuts the link without sending the tool a notice.
    EXPECT_EQ(log, (Log{"connect", "connect"}));
    EXPECT_EQ(tools_[0].FindInputTool(6), u);
    u->DisconnectInputTool();
}

// The ids run 1, 38, 75 and so on in steps of 37. Each growth has to rehash the tools already
// stored, so they are looked up again at the end.
TEST_F(InputToolTest, GlobalHostGrowsAndKeepsEveryToolFindable) {
    // The first table has 17 buckets; 300 tools grow it several times past twice its buckets.
    std::vector<TestInputTool*> all;
    for (int i = 0; i < 300; ++i) {
        TestInputTool* t = Tool(i * 37 + 1);
        t->ConnectInputTool(global());
        all.push_back(t);
    }
    for (TestInputTool* t : all)
        EXPECT_EQ(global()->FindInputTool(t->GetInputToolID()), t);
    // 2 is not of the form 37 * i + 1, so no tool has it, and a lookup that compared only buckets
    // could give a wrong hit.
    EXPECT_EQ(global()->FindInputTool(2), nullptr);
    // Negative ids are keys like any other.
    TestInputTool* neg = Tool(-5);
    neg->ConnectInputTool(global());
    EXPECT_EQ(global()->FindInputTool(-5), neg);
    for (TestInputTool* t : all)
        t->DisconnectInputTool();
    neg->DisconnectInputTool();
    // Back to the test's own reference: growing the table must neither lose nor double the host's
    // counts.
    for (TestInputTool* t : all)
        EXPECT_EQ(t->RefCount(), 1);
}

TEST_F(InputToolTest, GlobalHostGrowsOnlyPastTwiceItsBuckets) {
    // The bucket count is not part of the host interface, so the test reaches for the
    // implementation class.
    auto* impl = dynamic_cast<InputToolHostImpl*>(global());
    ASSERT_NE(impl, nullptr);
    int buckets = int(FindHashPrime(0));
    EXPECT_EQ(impl->BucketCount(), buckets);
    std::vector<TestInputTool*> all;
    // With 17 buckets this adds 35 tools. The size is checked before a tool goes in: at the 35th
    // the table holds 34, which is not more than 2 * 17, so it stays. The 36th finds 35 and makes
    // it grow.
    for (int i = 1; i <= 2 * buckets + 1; ++i) {
        all.push_back(Tool(i));
        all.back()->ConnectInputTool(global());
    }
    EXPECT_EQ(impl->Count(), 2 * buckets + 1);
    EXPECT_EQ(impl->BucketCount(), buckets);
    all.push_back(Tool(1000));
    all.back()->ConnectInputTool(global());
    EXPECT_EQ(impl->BucketCount(), int(FindNextHashPrime(uint32_t(buckets))));
    for (TestInputTool* t : all)
        EXPECT_EQ(global()->FindInputTool(t->GetInputToolID()), t);
    for (TestInputTool* t : all)
        t->DisconnectInputTool();
    EXPECT_EQ(impl->Count(), 0);
}

// A plain TEST without the fixture, so nothing has started the subsystems and the host is still
// null at first.
TEST(InputToolHostSubsystem, IsRegisteredWithItsDependency) {
    Subsystem* s = GetSubsystemManager().Find("Input Tool Host Subsystem");
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->GetDependencies().size(), 1u);
    EXPECT_EQ(s->GetDependencies()[0].str(), "Dll Manager Subsystem");
    EXPECT_EQ(GetGlobalInputToolHost(), nullptr);
    GetSubsystemManager().InitializeAll();
    EXPECT_NE(GetGlobalInputToolHost(), nullptr);
    // The dependency must come earlier in the start order, which is looked up by name because
    // other subsystems may stand between the two.
    auto order = GetSubsystemManager().InitOrder();
    auto pos = [&](const char* name) {
        for (size_t i = 0; i < order.size(); ++i)
            if (order[i].str() == name) return int(i);
        return -1;
    };
    EXPECT_LT(pos("Dll Manager Subsystem"), pos("Input Tool Host Subsystem"));
    GetSubsystemManager().TerminateAll();
    EXPECT_EQ(GetGlobalInputToolHost(), nullptr);
}

TEST_F(InputToolTest, RemovingAReplacedToolLeavesItsSuccessor) {
    TestInputTool* first = Tool(9);
    TestInputTool* second = Tool(9);
    first->ConnectInputTool(global());
    // The same id as `first`: the table keeps one tool per id, so the newcomer takes the place and
    // the host releases the old one.
    second->ConnectInputTool(global());
    EXPECT_EQ(global()->FindInputTool(9), second);
    EXPECT_EQ(first->RefCount(), 1); // the host let go of the replaced tool
    EXPECT_EQ(second->RefCount(), 2);
    // The replaced tool still believes it is connected; its leaving must not take the other along.
    EXPECT_FALSE(global()->RemoveInputTool(first));
    first->DisconnectInputTool();
    EXPECT_EQ(global()->FindInputTool(9), second);
    EXPECT_EQ(second->RefCount(), 2);
    EXPECT_TRUE(global()->RemoveInputTool(second));
    // The second removal finds nothing and must not release again, or the test's own reference
    // would be lost.
    EXPECT_FALSE(global()->RemoveInputTool(second));
    EXPECT_EQ(second->RefCount(), 1);
}

// The global host has no scene of its own; it looks up the active scene at each call, so the
// answer follows SetActiveSceneHost.
TEST_F(InputToolTest, GlobalHostServesTheActiveScene) {
    EXPECT_EQ(global()->GetSceneHost(), nullptr);
    EXPECT_EQ(global()->GetSceneView(), nullptr);
    SetActiveSceneHost(&scenes_[1]);
    EXPECT_EQ(global()->GetSceneHost(), &scenes_[1]);
    EXPECT_EQ(global()->GetSceneView(), &views_[1]);
    SetActiveSceneHost(nullptr);
}

TEST_F(InputToolTest, UnuseOnlyWhileConnected) {
    TestInputTool* t = Tool(5);
    views_[0].SetInputTool(t);
    // The view uses the tool, but the tool is not connected, so the call stops before it reaches
    // the view.
    UnuseInputTool(t);
    EXPECT_TRUE(views_[0].DroppedTools().empty());
    EXPECT_EQ(views_[0].GetInputTool(), t);
    UnuseInputTool(nullptr);
    t->ConnectInputTool(&tools_[0]);
    UnuseInputTool(t);
    EXPECT_EQ(views_[0].DroppedTools(), (std::vector<InputTool*>{t}));
    // The second view never used the tool and is told all the same: the notice goes to the views
    // of all registered scenes.
    EXPECT_EQ(views_[1].DroppedTools(), (std::vector<InputTool*>{t}));
    EXPECT_EQ(views_[0].GetInputTool(), nullptr);
    t->DisconnectInputTool();
}

TEST_F(InputToolTest, ManagedToolsConnectAndDisconnectTogether) {
    TestInputTool* a = Tool(1);
    TestInputTool* b = Tool(2);
    // Puts `b` on the other scene's host beforehand, so that the call below meets one free tool
    // and one already in use elsewhere.
    b->ConnectInputTool(&tools_[1]);
    InputTool* list[] = {a, b};
    ManagedInputTools managed{list, 2};
    // Without a scene there is no host to connect to, so nothing happens.
    managed.ConnectInputTools(nullptr);
    EXPECT_FALSE(a->ConnectedQ());
    managed.ConnectInputTools(&scenes_[0]);
    EXPECT_EQ(a->GetInputToolHost(), &tools_[0]);
    EXPECT_EQ(b->GetInputToolHost(), global()); // connected elsewhere: moved to the global host
    EXPECT_TRUE(tools_[1].tools.empty());
    views_[0].SetInputTool(a);
    managed.DisconnectInputTools();
    EXPECT_EQ(views_[0].GetInputTool(), nullptr);
    EXPECT_EQ(views_[1].DroppedTools(), (std::vector<InputTool*>{a, b}));
    EXPECT_FALSE(a->ConnectedQ());
    // Both tools are taken out of use, but only `a` is disconnected. A tool on the global host may
    // be serving other scenes, so it stays there and the test has to disconnect it.
    EXPECT_EQ(b->GetInputToolHost(), global());
    b->DisconnectInputTool();
}

TEST_F(InputToolTest, PressSelectsAllObjectsOnlyWhenNoneIsSelected) {
    // "Select All Objects" of module 0 counts its runs.
    test::ToolScript script;
    // The static pointer refers to a local, so it must be set back to null before this test ends.
    test::TestTool::script = &script;
    // The id 77 ties the command name to the factory added next; the scene's lookup then finds
    // that factory by id.
    GetCmdNames()->AddCommand(77, "Select All Objects");
    AddToolFactory(VirtToolFactory(nullptr, 77, TF_DROP_AFTER_RUN, test::ToolCtor<test::TestTool>()));
    scenes_[0].SetToolFactoryLookup([](int id) { return GetToolFactory(id); });
    script.flags = VT_ONE_SHOT;
    TestInputTool* t = Tool(5);
    t->selectOnPress = true;
    t->ConnectInputTool(&tools_[0]);
    DuTrans a, b;
    DuTrans* objA = &a;
    DuTrans* objB = &b;

    t->MouseDown(IPoint(1, 1)); // no objects
    EXPECT_EQ(script.made, 0);
    scenes_[0].AddObject(objA, false);
    scenes_[0].AddObject(objB, true);
    // One object is already selected, so the press must leave the selection alone.
    t->MouseDown(IPoint(1, 1)); // one selected
    EXPECT_EQ(script.made, 0);
    scenes_[0].SetSelected(objB, false);
    t->MouseDown(IPoint(1, 1)); // objects, none selected
    EXPECT_EQ(script.made, 1);
    // Same scene and same selection as in the press before, so only the tool's own setting can
    // hold the command back.
    t->selectOnPress = false;
    t->MouseDown(IPoint(1, 1));
    EXPECT_EQ(script.made, 1);
    t->DisconnectInputTool();
    DeleteToolFactories();
    test::TestTool::script = nullptr;
}

// A 3-D pane: a ViewPane with a cast interface that answers ViewPane3D.
class Pane final : public ViewPane, public PaneCast, public ViewPane3D {
public:
    // With `threeD` false the pane answers null to every cast and stands for a pane of another
    // kind.
    explicit Pane(bool threeD) : threeD_(threeD) {}
    int refs = 0;
    std::vector<ITRenderableBase*> renderables;
    int AddRef() override { return ++refs; }
    // Counts but does not delete, so the tests can keep panes on the stack and read `refs`
    // afterwards.
    int Release() override { return --refs; }
    // A made-up address that is not null. It may be compared but not dereferenced, since there is
    // no window behind it.
    QWindow* GetWindow() override { return reinterpret_cast<QWindow*>(this); }
    int GetCmdID() override { return 0; }
    void UnuseInputTools(aryptr<InputTool*>) override {}
    void Close() override {}
    void* CastTo(const GUID& iid) override {
        // The cast to the base must happen before the pointer becomes void*: the ViewPane3D part
        // lies at a different address from the Pane.
        return threeD_ && iid == IID_ViewPane3D ? static_cast<ViewPane3D*>(this) : nullptr;
    }
    QCamera* GetPaneCamera() override { return reinterpret_cast<QCamera*>(&refs); }
    void AddAnimClient(CamTransition*) override {}
    void RemoveAnimClient(CamTransition*) override {}
    void BeginCamChange(int, int) override {}
    void EndCamChange(int) override {}
    void RemoveRenderable(ITRenderableBase* part) override { std::erase(renderables, part); }
    void AddRenderable(ITRenderableBase* part) override { renderables.push_back(part); }

private:
    bool threeD_;
};

class Tool3D final : public InputTool3D {
public:
    // A tool without an id could not connect, so it gets one here.
    Tool3D() { SetInputToolID(3); }
    // Fixed counts, because the tool lives on the stack and must not be deleted by a host's
    // Release.
    int AddRef() override { return 1; }
    int Release() override { return 1; }
    using InputTool::GetWindow;
    using InputTool3D::GetCamera;
    using InputTool3D::GetPane3D;
};

// Makes the base class's attach and detach calls public, so a test can drive them directly.
class Part final : public ITRenderableBase {
public:
    using ITRenderableBase::AddRenderable;
    using ITRenderableBase::RemoveRenderable;
};

TEST_F(InputToolTest, PanesCamerasAndWindowsThroughTheView) {
    Tool3D t;
    EXPECT_EQ(t.GetWindow(), nullptr);
    EXPECT_EQ(t.GetPane3D(), nullptr);
    EXPECT_EQ(t.GetCamera(), nullptr);
    // Compatibility depends on the kind of pane asked about, so it is answered even without a
    // connection.
    EXPECT_TRUE(t.CompatibleWithPaneQ(IID_ViewPane3D));
    EXPECT_FALSE(t.CompatibleWithPaneQ(IID_VirtTool));
    EXPECT_EQ(t.GetPropertyPageID(), -1);
    EXPECT_EQ(t.CastTo(IID_ViewPane3D), nullptr);
    t.ConnectInputTool(&tools_[0]);
    EXPECT_EQ(t.GetWindow(), nullptr); // no active pane
    Pane flat(false), deep(true);
    views_[0].SetActivePane(&flat);
    // Any pane has a window, so the flat one serves here although it gives no 3-D pane.
    EXPECT_NE(t.GetWindow(), nullptr);
    EXPECT_EQ(t.GetPane3D(), nullptr);
    views_[0].SetActivePane(&deep);
    // Compared with the base part of `deep`, since that is the address CastTo hands out.
    EXPECT_EQ(t.GetPane3D(), static_cast<ViewPane3D*>(&deep));
    EXPECT_EQ(t.GetCamera(), deep.GetPaneCamera());
    t.DisconnectInputTool();
}

TEST_F(InputToolTest, RenderablePartFollowsOneViewAtATime) {
    // The panes are declared outside the block, so they outlive the part whose destructor reports
    // to them.
    Pane flat(false), deep0(true), deep1(true);
    views_[0].SetActivePane(&flat);
    views_[1].SetActivePane(&deep1);
    {
        Part part;
        part.AddRenderable(&views_[0]); // not a 3-D pane
        EXPECT_EQ(part.GetPane(), nullptr);
        views_[0].SetActivePane(&deep0);
        part.AddRenderable(&views_[0]);
        EXPECT_EQ(deep0.renderables, (std::vector<ITRenderableBase*>{&part}));
        // The part holds a reference to its pane for as long as it is attached.
        EXPECT_EQ(deep0.refs, 1);
        // Moving first detaches from the old pane and gives its reference back, so the part is
        // never drawn in two panes.
        part.AddRenderable(&views_[1]);
        EXPECT_TRUE(deep0.renderables.empty());
        EXPECT_EQ(deep0.refs, 0);
        EXPECT_EQ(deep1.renderables, (std::vector<ITRenderableBase*>{&part}));
        // A null view means detach and attach nowhere.
        part.AddRenderable(nullptr);
        EXPECT_TRUE(deep1.renderables.empty());
        // Attached once more so that the destructor at the end of the block has something to undo.
        part.AddRenderable(&views_[1]);
    }
    // A part that dies while attached leaves its pane.
    EXPECT_TRUE(deep1.renderables.empty());
    EXPECT_EQ(deep1.refs, 0);
}

TEST_F(InputToolTest, UndoRecordsGoToTheScenesUndoHostUnderTheToolsId) {
    refptr<IUndoHost> undo = CreateUndoHost();
    scenes_[0].SetUndoHost(undo);
    test::CountedRecord rec;
    TestInputTool* t = Tool(42);
    // Not connected, so there is no scene and no undo host to take the record.
    t->AddUndo(&rec);
    EXPECT_EQ(undo->GetNumUndos(), 0);
    EXPECT_EQ(rec.refs, 0); // a record no host takes is not kept
    t->ConnectInputTool(&tools_[0]);
    t->AddUndo(&rec);
    ASSERT_EQ(undo->GetNumUndos(), 1);
    // The undo entry carries the tool's id as its command id, which ties it to the tool that made
    // it.
    EXPECT_EQ(undo->GetCmdId(0), 42);
    t->DisconnectInputTool();
    // The record is a local, and the undo host keeps its reference even after the tool has
    // disconnected. Clearing makes it let go before the record is destroyed.
    undo->Clear();
    EXPECT_EQ(rec.refs, 0); // the host released the record it held
}

} // namespace
} // namespace zel
