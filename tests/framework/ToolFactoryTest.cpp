/*
 * Checks how a tool factory gets its command id, makes its single tool, shares or copies itself
 * through the registry, and drives that tool through attach, work and detach on a host. The tools
 * report to a script object reached through a static pointer, so a test sets the script's hooks
 * and flags, acts, then reads back its log and its counts of tools made and destroyed. Factories
 * are either locals that die inside the test or entries of the global registry, which the fixture
 * empties. Global settings such as the module manager, the application config and the command
 * names are set inside the tests that need them.
 */
#include "framework/ToolFactory.h"

#include "framework/Chains.h"
#include "framework/Shell.h"
#include "framework/ToolRunEvent.h"
#include "framework/VirtTool.h"
#include "platform/core/ErrorX.h"
#include "platform/core/EventDispatcher.h"
#include "platform/core/Log.h"
#include "platform/host/HostDllMgr.h"
#include "platform/host/HostExe.h"
#include "platform/host/HostScene.h"
#include "tests/framework/CommandTestSupport.h"
#include "tests/support/CaseNames.h"
#include "tests/support/TestSwitches.h"
#include "undo/IUndoHost.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace zel {
namespace {

using test::TestTool;
using test::ToolCtor;
using test::ToolScript;

// Serves two purposes: the identity of the fake module, and an interface id that a tool's CastTo
// does not know and must answer with null.
constexpr GUID kModuleGuid = MakeGuid("{11111111-2222-3333-4444-555555555555}");

class ToolTest : public test::CommandTest {
protected:
    // The script pointer is static because the factory constructs the tools itself, which leaves
    // the test no way to hand each one a script.
    void SetUp() override {
        CommandTest::SetUp();
        TestTool::script = &script_;
    }
    void TearDown() override {
        DeleteToolFactories(); // tools die while the script still lives
        TestTool::script = nullptr;
        CommandTest::TearDown();
    }
    // Returns an unregistered factory by value. With the default null module the id stays as
    // given, so Factory(7) yields command id 7. Flags come in as a plain unsigned so that callers
    // can pass 0 or a single TF_ value.
    VirtToolFactory Factory(int id, unsigned flags = 0, HINSTANCE module = nullptr) {
        return VirtToolFactory(module, id, ToolFactoryFlags(flags), ToolCtor<TestTool>());
    }
    // googletest builds a new fixture for each test, so the counters and the log start fresh and
    // exact counts can be expected.
    ToolScript script_;
};

// One row of the id table. An id carries the module number above bit 16 and the local command
// number in the low 16 bits.
struct IdCase {
    const char* name;
    bool withDllMgr;
    int given;
    int want;
};

// googletest finds this overload by argument lookup and prints the case name in failure messages
// instead of raw bytes.
void PrintTo(const IdCase& c, std::ostream* os) {
    *os << c.name;
}

// WithParamInterface adds just the parameter. TestWithParam would bring in a second testing::Test
// base beside the one ToolTest already has.
class ToolFactoryIds : public ToolTest, public testing::WithParamInterface<IdCase> {};

// A local id is completed with the number of the module that the handle belongs to. With module 3,
// the given 7 becomes 3 * 65536 + 7 = 196615.
TEST_P(ToolFactoryIds, LocalIdsGetTheModuleNumber) {
    const IdCase& c = GetParam();
    host::HostDllMgr dlls;
    HINSTANCE module = dlls.AddModule(3, kModuleGuid, "/opt/mods/m3.dll")->GetInstance();
    if (c.withDllMgr) SetDllMgr(&dlls);
    EXPECT_EQ(Factory(c.given, 0, module).GetCmdID(), c.want);
    // The manager is a local of this test, so the global pointer has to be cleared before it goes
    // out of scope.
    SetDllMgr(nullptr);
}

// The cases cover both edges: 0xFFFF is the largest id still taken as local, and an id that
// already names module 5 stays with 5 although the handle belongs to module 3. Without a manager
// there is no number to look up, so 7 stays 7.
INSTANTIATE_TEST_SUITE_P(Cases, ToolFactoryIds,
                         testing::Values(IdCase{"LocalInModule", true, 7, (3 << 16) | 7},
                                         IdCase{"FullIdKept", true, (5 << 16) | 7, (5 << 16) | 7},
                                         IdCase{"HighestLocal", true, 0xFFFF, (3 << 16) | 0xFFFF},
                                         IdCase{"NoDllMgr", false, 7, 7}),
                         zel::test::CaseName());

// The counter is shared by the whole process and other tests draw from it too, so the first value
// is checked as a lower bound and just the step of one is exact.
TEST_F(ToolTest, AllocToolIdCountsUpFrom45000) {
    int a = AllocToolID();
    int b = AllocToolID();
    EXPECT_GE(a, 45000);
    EXPECT_EQ(b, a + 1);
}

// A factory made by name looks the name up within its module. An unknown name takes a fresh id and
// is entered in the command names, while a known name reuses the id on record.
TEST_F(ToolTest, FactoryByNameFindsOrMakesTheCommand) {
    host::HostDllMgr dlls;
    HINSTANCE module = dlls.AddModule(3, kModuleGuid, "/opt/mods/m3.dll")->GetInstance();
    SetDllMgr(&dlls);
    // Drawing an id reveals where the counter stands, and the factory below must take the one
    // after it. If this call returns 45003, next is 45004 and the full id is 196608 + 45004 =
    // 241612.
    int next = AllocToolID() + 1;
    VirtToolFactory made(module, "Brand New", TF_NONE, ToolCtor<TestTool>());
    EXPECT_EQ(made.GetCmdID(), (3 << 16) | next);
    ASSERT_NE(GetCmdNames()->Find(3, "Brand New"), nullptr);
    EXPECT_EQ(GetCmdNames()->Find(3, "Brand New")->id, made.GetCmdID());
    GetCmdNames()->AddCommand((3 << 16) | 12, "Known");
    VirtToolFactory known(module, "Known", TF_NONE, ToolCtor<TestTool>());
    EXPECT_EQ(known.GetCmdID(), (3 << 16) | 12);
    SetDllMgr(nullptr);
}

// The factory holds the one reference to its tool and hands out a plain pointer, hence the
// reference count of 1 after two calls.
TEST_F(ToolTest, GetOrCreateMakesOneToolOwnedByTheFactory) {
    {
        VirtToolFactory f = Factory(7);
        VirtTool* t = f.GetOrCreate();
        EXPECT_EQ(f.GetOrCreate(), t);
        EXPECT_EQ(script_.made, 1);
        EXPECT_EQ(static_cast<TestTool*>(t)->RefCount(), 1);
        EXPECT_EQ(t->GetFactory(), &f);
        EXPECT_EQ(t->GetCmdID(), 7);
        EXPECT_FALSE(t->IsGlobal());
        EXPECT_EQ(t->CastTo(IID_VirtTool), t);
        EXPECT_EQ(t->CastTo(kModuleGuid), nullptr);
        // A copy starts without a tool.
        VirtToolFactory copy(f);
        EXPECT_EQ(copy.GetTool(), nullptr);
        // Assignment follows the same rule as copy construction. The tool stays with f, to which
        // its GetFactory points, so exactly one factory releases it.
        copy = f;
        EXPECT_EQ(copy.GetTool(), nullptr);
    }
    // The factory's end released its tool (made in checked memory, freed by its own delete).
    EXPECT_EQ(script_.destroyed, 1);
}

// The extra reference keeps the tool alive past its factory. The dying factory must clear the
// tool's link to it, and the tool then answers with neutral values, such as -1 for the command id,
// instead of reading a dead object.
TEST_F(ToolTest, ToolOutlivingItsFactoryForgetsIt) {
    refptr<VirtTool> keep;
    {
        VirtToolFactory f = Factory(7);
        keep = f.GetOrCreate();
    }
    EXPECT_EQ(script_.destroyed, 0);
    EXPECT_EQ(keep->GetFactory(), nullptr);
    EXPECT_EQ(keep->GetCmdID(), -1);
    EXPECT_EQ(keep->GetHInstance(), nullptr);
    EXPECT_TRUE(keep->GetRegistryKey().EmptyQ());
}

TEST_F(ToolTest, RegistryKeyIsTheApplicationKeyAndTheCommandName) {
    // The key is cached: the clean-up chain empties the cache another test may have filled.
    CallChain(GetOrvLibCleanupFuncs());
    host::HostConfig config("Maker", "App");
    SetAppConfig(&config);
    GetCmdNames()->AddCommand(7, "Frobnicate");
    VirtToolFactory f = Factory(7);
    EXPECT_EQ(f.GetOrCreate()->GetRegistryKey().str(), "Software\\Maker\\App\\Frobnicate");
    SetAppConfig(nullptr);
    // Empties the cache again, so that the key built from this test's config does not reach a
    // later test.
    CallChain(GetOrvLibCleanupFuncs());
}

// A tool keeps a pointer to its factory, so registry entries must not move when others are added.
// Adding ids 2 to 1999 gives the storage ample cause to grow, and the address taken for id 1 must
// still hold.
TEST_F(ToolTest, FactoriesStayPutWhileTheRegistryGrows) {
    AddToolFactory(Factory(1));
    VirtTool* tool = GetToolFactory(1)->GetOrCreate();
    VirtToolFactory* where = GetToolFactory(1);
    for (int id = 2; id < 2000; ++id)
        AddToolFactory(Factory(id));
    EXPECT_EQ(GetToolFactory(1), where);
    EXPECT_EQ(tool->GetFactory(), where);
    EXPECT_EQ(tool->GetCmdID(), 1);
}

// The old entry goes together with its tool, and the new one starts with its own flags and no
// tool.
TEST_F(ToolTest, AddingAnIdAgainReplacesTheFactory) {
    AddToolFactory(Factory(1));
    GetToolFactory(1)->GetOrCreate();
    AddToolFactory(Factory(1, TF_NO_DOCUMENT));
    EXPECT_EQ(script_.destroyed, 1);
    EXPECT_EQ(GetToolFactory(1)->GetTool(), nullptr);
    EXPECT_TRUE(GetToolFactory(1)->GetFlags().AnyQ(TF_NO_DOCUMENT));
}

// A clone copies an ordinary factory at the first Find and returns that same copy afterwards, so
// each clone has its own tool for id 10. Factories flagged TF_GLOBAL are not copied: both clones
// reach the registry's own entry for id 20 and so the same tool.
TEST_F(ToolTest, ClonesCopyOnFirstUseAndShareGlobalFactories) {
    AddToolFactory(Factory(10));
    AddToolFactory(Factory(20, TF_GLOBAL));
    std::unique_ptr<VirtToolFactories> a(CloneGlobalFactories());
    std::unique_ptr<VirtToolFactories> b(CloneGlobalFactories());
    VirtToolFactory* a10 = a->Find(10);
    ASSERT_NE(a10, nullptr);
    EXPECT_NE(a10, GetToolFactory(10));
    EXPECT_EQ(a->Find(10), a10);
    EXPECT_NE(a10->GetOrCreate(), b->Find(10)->GetOrCreate());
    // One tool for each clone. The shared tool of id 20 has not been made yet.
    EXPECT_EQ(script_.made, 2);
    EXPECT_EQ(a->Find(20), GetToolFactory(20));
    EXPECT_EQ(a->Find(20)->GetOrCreate(), b->Find(20)->GetOrCreate());
    EXPECT_TRUE(a->Find(20)->GetOrCreate()->IsGlobal());
    EXPECT_EQ(a->Find(30), nullptr);
    // The failed lookup of id 30 has added no entry.
    EXPECT_EQ(a->Count(), 2);
    EXPECT_EQ(GetToolFactory(99), nullptr);
}

// The ids go in unsorted and must come out sorted. Returning false from Visit ends the walk.
TEST_F(ToolTest, ForEachVisitsInAscendingOrderAndStops) {
    for (int id : {50, 3, 40, 7, 1000, 21})
        AddToolFactory(Factory(id, id == 40 ? unsigned(TF_GLOBAL) : 0u));
    std::unique_ptr<VirtToolFactories> clone(CloneGlobalFactories());
    struct Visitor : ToolFactoryVisitor {
        std::vector<int> ids;
        // Matches none of the ids used here, so a visitor left at the default walks to the end.
        int stopAt = -1;
        bool Visit(int id, VirtToolFactory* f) override {
            EXPECT_NE(f, nullptr);
            EXPECT_EQ(f->GetCmdID(), id);
            // Recorded before the stop test, so the id that ends the walk is still in the list:
            // stopping at 21 gives 3, 7, 21.
            ids.push_back(id);
            return id != stopAt;
        }
    } all, some;
    clone->ForEach(all);
    EXPECT_EQ(all.ids, (std::vector<int>{3, 7, 21, 40, 50, 1000}));
    some.stopAt = 21;
    clone->ForEach(some);
    EXPECT_EQ(some.ids, (std::vector<int>{3, 7, 21}));
    // The walk copied the non-global factories into the clone.
    EXPECT_NE(clone->Find(3), GetToolFactory(3));
    EXPECT_EQ(clone->Find(40), GetToolFactory(40));
}

// Deleting the registry is not final: lookups afterwards find nothing, and adding a factory works
// again. The fixtures depend on this, since they delete it after each test.
TEST_F(ToolTest, DestroyedRegistryStartsEmptyAgain) {
    AddToolFactory(Factory(1));
    GetToolFactory(1)->GetOrCreate();
    DeleteToolFactories();
    EXPECT_EQ(script_.destroyed, 1);
    EXPECT_EQ(GetToolFactory(1), nullptr);
    AddToolFactory(Factory(2));
    EXPECT_NE(GetToolFactory(2), nullptr);
}

// Adds a scene for tools to attach to and an undo host connected to that scene.
class ToolRun : public ToolTest {
protected:
    void SetUp() override {
        ToolTest::SetUp();
        undo_ = CreateUndoHost();
        scene_.SetUndoHost(undo_);
    }
    void TearDown() override {
        // Registered tools go first, while the scene and its undo host still exist. The base class
        // deletes the factories again, which finds nothing left to do.
        DeleteToolFactories();
        undo_ = nullptr;
        ToolTest::TearDown();
    }
    host::HostScene scene_;
    refptr<IUndoHost> undo_;
};

// Follows one full run: the run event is sent, the tool attaches, its work is done, and it stays
// attached until it is stopped.
TEST_F(ToolRun, RunSendsTheEventAttachesAndWorks) {
    VirtToolFactory f = Factory(7);
    TestTool* t = static_cast<TestTool*>(f.GetOrCreate());
    std::vector<ToolRunEvent> seen;
    GetEventDispatcher().AttachListener([&](const void* source, VirtEvent& e) {
        EXPECT_EQ(source, GetShell()->GetEventSource());
        // The listener sees whatever is dispatched, so the cast picks out run events and gives
        // null for others. The event is stored as a copy, because the reference belongs to the
        // sender.
        if (auto* run = static_cast<ToolRunEvent*>(e.CastTo(IID_ToolRunEvent))) seen.push_back(*run);
    });
    t->Run(&scene_);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].host, &scene_);
    EXPECT_EQ(seen[0].tool, t);
    EXPECT_EQ(seen[0].GetIID(), IID_ToolRunEvent);
    EXPECT_TRUE(t->AttachedQ());
    EXPECT_EQ(t->GetHost(), &scene_);
    EXPECT_EQ(script_.log, (std::vector<std::string>{"attach", "work"}));
    EXPECT_EQ(scene_.AttachNotices(), (std::vector<VirtTool*>{t}));
    // Attached already: a second run does nothing.
    t->Run(&scene_);
    EXPECT_EQ(seen.size(), 1u);
    t->StopRunning(true);
    EXPECT_FALSE(t->AttachedQ());
    EXPECT_EQ(scene_.DetachNotices(), (std::vector<VirtTool*>{t}));
    EXPECT_EQ(script_.log.back(), "detach");
    EXPECT_FALSE(t->GetVtFlags().AnyQ(VTFlags(VT_RUNNING | VT_IN_SET_HOST | VT_DETACHING)));
}

// Two separate refusals, one by the tool and one by a busy scene. The notices and the recorded
// events are checked after both, so neither attempt may have left anything behind.
TEST_F(ToolRun, RefusalsLeaveNoTrace) {
    VirtToolFactory f = Factory(7);
    TestTool* t = static_cast<TestTool*>(f.GetOrCreate());
    script_.canRun = false;
    t->Run(&scene_);
    EXPECT_FALSE(t->AttachedQ());
    script_.canRun = true;
    scene_.SetBusy(true);
    t->Run(&scene_);
    EXPECT_FALSE(t->AttachedQ());
    EXPECT_TRUE(scene_.AttachNotices().empty());
    EXPECT_TRUE(GetEventDispatcher().GetRecorded().empty());
}

// SetHost and TryInitTool are called directly here, without Run, to see the return value. Both
// one-shot tools end up detached, but the result is false for the plain factory and true for the
// one with TF_NO_DOCUMENT.
TEST_F(ToolRun, OneShotToolIsDetachedWhenItsStartReturns) {
    VirtToolFactory f = Factory(7);
    VirtToolFactory g = Factory(8, TF_NO_DOCUMENT);
    script_.flags = VT_ONE_SHOT;
    TestTool* t = static_cast<TestTool*>(f.GetOrCreate());
    TestTool* u = static_cast<TestTool*>(g.GetOrCreate());
    t->SetHost(&scene_);
    EXPECT_FALSE(t->TryInitTool());
    EXPECT_FALSE(t->AttachedQ());
    u->SetHost(&scene_);
    EXPECT_TRUE(u->TryInitTool());
    EXPECT_FALSE(u->AttachedQ());
}

// An ErrorX does not leave Run. Its text is shown as a warning with the command name in front, and
// the tool is detached.
TEST_F(ToolRun, ErrorInTheStartBecomesAPrefixedWarningAndACancel) {
    GetCmdNames()->AddCommand(7, "Frobnicate");
    VirtToolFactory f = Factory(7);
    TestTool* t = static_cast<TestTool*>(f.GetOrCreate());
    script_.work = [](VirtTool&) { throw ErrorX("No objects"); };
    t->Run(&scene_);
    EXPECT_FALSE(t->AttachedQ());
    EXPECT_EQ(test::Warnings(),
              (std::vector<std::pair<std::string, bool>>{{"Frobnicate: No objects", false}}));
    // The prefix ended with the start.
    EXPECT_TRUE(CurrentErrorPrefix().EmptyQ());
}

// Exceptions other than ErrorX pass through to the caller, yet the tool is detached and VT_RUNNING
// is cleared on the way out, so a second Run can attach it again.
TEST_F(ToolRun, ForeignExceptionStopsTheToolAndLeavesItRunnable) {
    VirtToolFactory f = Factory(7);
    TestTool* t = static_cast<TestTool*>(f.GetOrCreate());
    script_.work = [](VirtTool&) { throw std::runtime_error("bad"); };
    EXPECT_THROW(t->Run(&scene_), std::runtime_error);
    EXPECT_FALSE(t->AttachedQ());
    EXPECT_FALSE(t->GetVtFlags().AnyQ(VT_RUNNING));
    script_.work = nullptr;
    t->Run(&scene_);
    EXPECT_TRUE(t->AttachedQ());
    t->StopRunning(true);
}

// While the tool is being attached a stop request is turned down with a warning and the attach
// completes. The same call works once Run has returned.
TEST_F(ToolRun, StopFromInsideSetHostOnlyWarns) {
    VirtToolFactory f = Factory(7);
    TestTool* t = static_cast<TestTool*>(f.GetOrCreate());
    script_.onAttach = [](VirtTool& tool) { tool.StopRunning(true); };
    t->Run(&scene_);
    EXPECT_TRUE(t->AttachedQ());
    EXPECT_EQ(test::Warnings(), (std::vector<std::pair<std::string, bool>>{
                                    {"VirtTool::StopRunning: Illegal call from SetHost", true}}));
    script_.onAttach = nullptr;
    t->StopRunning(true);
    EXPECT_FALSE(t->AttachedQ());
}

// The factory holds the last reference, so its end destroys a tool that was never stopped, and
// this leaves one line in the log.
TEST_F(ToolRun, DestroyingAnAttachedToolIsLogged) {
    test::ScopedLog log;
    {
        VirtToolFactory f = Factory(7);
        f.GetOrCreate()->Run(&scene_);
        // The factory dies with its tool still attached.
    }
    EXPECT_EQ(GetLogText().str(), "Tool destroyed before OnDetachHost called!\r\n");
}

// Dropping the tool takes both the TF_DROP_AFTER_RUN flag and a detached tool. The three OnRun
// calls cover flag but attached, flag and detached, and no flag.
TEST_F(ToolRun, DropAfterRunReleasesADetachedTool) {
    VirtToolFactory f = Factory(7, TF_DROP_AFTER_RUN);
    VirtToolFactory g = Factory(8);
    f.GetOrCreate()->Run(&scene_);
    f.OnRun(); // still attached: kept
    EXPECT_NE(f.GetTool(), nullptr);
    f.GetTool()->StopRunning(true);
    f.OnRun();
    EXPECT_EQ(f.GetTool(), nullptr);
    EXPECT_EQ(script_.destroyed, 1);
    g.GetOrCreate();
    g.OnRun(); // no flag: kept
    EXPECT_NE(g.GetTool(), nullptr);
}

TEST_F(ToolRun, UndoRecordsGoToTheAttachedHostOnly) {
    test::CountedRecord rec;
    VirtToolFactory f = Factory(7);
    VirtTool* t = f.GetOrCreate();
    t->AddUndo(&rec);
    // Naming the scene explicitly makes no difference as long as the tool is not attached.
    t->AddUndo(&scene_, &rec);
    EXPECT_EQ(undo_->GetNumUndos(), 0);
    EXPECT_EQ(rec.refs, 0); // a record no host takes is not kept
    t->Run(&scene_);
    t->AddUndo(&rec);
    ASSERT_EQ(undo_->GetNumUndos(), 1);
    EXPECT_EQ(undo_->GetCmdId(0), 7);
    t->StopRunning(true);
    // The record is a local while the undo host lives until TearDown, so the host must let go of
    // it before this test ends.
    undo_->Clear();
    EXPECT_EQ(rec.refs, 0); // the host released the record it held
}

// FindTool asks the scene's lookup and makes the tool on demand, attached or not. FindToolObject
// also needs an attached tool that knows the interface, and FindAndRunToolObject runs the tool
// first to get there.
TEST_F(ToolRun, FindToolObjectAnswersOnlyWhileAttached) {
    std::unique_ptr<VirtToolFactories> clone;
    AddToolFactory(Factory(7));
    clone.reset(CloneGlobalFactories());
    scene_.SetToolFactoryLookup([&](int id) { return clone->Find(id); });
    EXPECT_EQ(FindTool(nullptr, 7), nullptr);
    EXPECT_EQ(FindTool(&scene_, 8), nullptr);
    VirtTool* tool = FindTool(&scene_, 7);
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(FindToolObject(&scene_, 7, IID_VirtTool), nullptr);
    EXPECT_EQ(FindAndRunToolObject(&scene_, 7, IID_VirtTool), tool);
    EXPECT_TRUE(tool->AttachedQ());
    EXPECT_EQ(FindToolObject(&scene_, 7, IID_VirtTool), tool);
    EXPECT_EQ(FindToolObject(&scene_, 7, kModuleGuid), nullptr);
    tool->StopRunning(true);
    script_.canRun = false;
    // The refused run leaves the tool detached, so there is no object to return.
    EXPECT_EQ(FindAndRunToolObject(&scene_, 7, IID_VirtTool), nullptr);
    clone.reset();
}

} // namespace
} // namespace zel
