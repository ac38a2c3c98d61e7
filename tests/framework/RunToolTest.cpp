/*
 * Checks how commands are run, stopped, queried for their UI state and undone, given a command id
 * and an optional scene host. The fixture registers tool factories globally, clones them for the
 * scene and connects an input tool, so an id can be looked up with or without a host. The test
 * tools take their behaviour from one shared script object and log their work there; the tests
 * compare that log with the scene's notices, the view's input tool and the warnings. The script
 * must be in place before a tool is made and must outlast the last one.
 */
#include "framework/RunTool.h"

#include "framework/InputToolHost.h"
#include "platform/core/Subsystem.h"
#include "platform/core/Timers.h"
#include "platform/host/HostDllMgr.h"
#include "platform/host/HostScene.h"
#include "platform/host/HostView.h"
#include "tests/framework/CommandTestSupport.h"
#include "tests/support/CaseNames.h"
#include "tests/support/HostFakes.h"
#include "undo/IUndoInfo.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace zel {
namespace {

using test::TestInputTool;
using test::TestTool;
using test::ToolCtor;
using test::ToolScript;
using test::UIInfoFake;
using Calls = std::vector<std::string>;
using WarningList = std::vector<std::pair<std::string, bool>>;

constexpr int kPlain = 7;       // needs a document
constexpr int kNoDoc = 8;       // TF_NO_DOCUMENT
constexpr int kToggle = 9;      // its tools have VT_TOGGLE
constexpr int kDrop = 10;       // TF_DROP_AFTER_RUN, one-shot tools
constexpr int kInput = 600;     // an input tool of the scene (and of the global host)
constexpr int kMissing = 12345; // nothing answers

// A scene with its own factories (a clone), input tools and active view; the global input-tool
// host exists (its subsystem is initialised).
class RunToolTest : public test::CommandTest {
protected:
    // The order matters: the script pointer is set before a factory can make a tool, and the
    // subsystems are initialised before the tests ask for the global input-tool host. The
    // factories must be registered before the clone is taken, or the scene's lookup would not find
    // them.
    void SetUp() override {
        CommandTest::SetUp();
        TestTool::script = &script_;
        GetSubsystemManager().InitializeAll();
        // The names appear in warnings: the refusal cases expect "Plain" in quotes, while an id
        // without a name is shown by numbers.
        GetCmdNames()->AddCommand(kPlain, "Plain");
        GetCmdNames()->AddCommand(kNoDoc, "NoDoc");
        AddToolFactory(VirtToolFactory(nullptr, kPlain, TF_NONE, ToolCtor<TestTool>()));
        AddToolFactory(VirtToolFactory(nullptr, kNoDoc, TF_NO_DOCUMENT, ToolCtor<TestTool>()));
        AddToolFactory(VirtToolFactory(nullptr, kToggle, TF_NONE, ToolCtor<TestTool>()));
        AddToolFactory(VirtToolFactory(nullptr, kDrop, TF_DROP_AFTER_RUN, ToolCtor<TestTool>()));
        clone_.reset(CloneGlobalFactories());
        // The lookup reads clone_ at each call, so the scene must not be asked for a tool once
        // TearDown has reset it.
        scene_.SetToolFactoryLookup([this](int id) { return clone_->Find(id); });
        sceneTools_.scene = &scene_;
        sceneTools_.view = &view_;
        scene_.SetInputToolHost(&sceneTools_);
        view_.SetSceneHost(&scene_);
        scene_.AddView(&view_);
        scene_.SetActiveView(&view_);
        input_ = new TestInputTool(kInput);
        sceneTools_.AddInputTool(input_);
    }
    // The factories, and with them the tools they hold, go first, while the script pointer is
    // still set, because a dying test tool counts itself in the script. The pointer is cleared
    // before script_ itself goes away, so that it does not dangle between tests.
    void TearDown() override {
        clone_.reset();
        DeleteToolFactories();
        GetSubsystemManager().TerminateAll();
        input_ = nullptr;
        TestTool::script = nullptr;
        CommandTest::TearDown();
    }
    // Makes the tool if the factory holds none, which raises script_.made. Tests that must show
    // that no tool exists use Find and GetTool instead. The id must be registered, since the
    // result of Find is dereferenced unchecked.
    VirtTool* SceneTool(int id) { return clone_->Find(id)->GetOrCreate(); }

    // Declared first and so destroyed last, after the members that may still hold tools.
    ToolScript script_;
    std::unique_ptr<VirtToolFactories> clone_;
    host::HostScene scene_;
    host::HostView view_;
    test::SceneInputTools sceneTools_;
    refptr<TestInputTool> input_;
};

TEST_F(RunToolTest, WithoutHostANoDocumentToolRunsInsideTheMeasuringScopes) {
    std::vector<ScopeTraceEntry> atWork;
    // Takes a copy of the trace from inside the tool's work. Two entries at that moment and four
    // afterwards show that the work runs between the begin and end entries, with the timer scope
    // nested in the memory scope.
    script_.work = [&](VirtTool&) { atWork = GetScopeTrace(); };
    EXPECT_TRUE(RunTool(nullptr, kNoDoc, RUN_WARN));
    EXPECT_EQ(script_.log, (Calls{"work"}));
    // Ends the test on a wrong size, before the entries are indexed.
    ASSERT_EQ(atWork.size(), 2u);
    EXPECT_EQ(atWork[0].kind, ScopeTraceEntry::MemBegin);
    EXPECT_EQ(atWork[1].kind, ScopeTraceEntry::TimerBegin);
    auto trace = GetScopeTrace();
    ASSERT_EQ(trace.size(), 4u);
    EXPECT_EQ(trace[2].kind, ScopeTraceEntry::TimerEnd);
    EXPECT_EQ(trace[3].kind, ScopeTraceEntry::MemEnd);
    EXPECT_TRUE(test::Warnings().empty());
}

// One way for a run to do nothing. The result says whether the command was known, not whether it
// ran: a tool that needs a document, cannot run or is refused by the host still gives true, and an
// unknown id gives false.
struct RefusalCase {
    const char* name;
    bool withHost;
    int cmd;
    unsigned flags;
    bool canRun;
    // The answer the scene gives when asked to accept the tool; 0 refuses it.
    int accept;
    bool result;
    std::vector<std::string> warnings;
};

void PrintTo(const RefusalCase& c, std::ostream* os) {
    *os << c.name;
}

class RunToolRefusals : public RunToolTest, public testing::WithParamInterface<RefusalCase> {};

// Every path that runs nothing: the result, the warning (only with RUN_WARN), no tool attached.
TEST_P(RunToolRefusals, ResultAndWarning) {
    const RefusalCase& c = GetParam();
    script_.canRun = c.canRun;
    scene_.SetAcceptAnswer(c.accept);
    // The flags are kept as unsigned in the table and converted to the enum only here.
    EXPECT_EQ(RunTool(c.withHost ? &scene_ : nullptr, c.cmd, RunFlags(c.flags)), c.result);
    EXPECT_EQ(test::WarningTexts(), c.warnings);
    for (const auto& w : test::Warnings())
        EXPECT_TRUE(w.second);
    EXPECT_TRUE(scene_.AttachNotices().empty());
    EXPECT_EQ(std::count(script_.log.begin(), script_.log.end(), "work"), 0);
    EXPECT_EQ(view_.GetInputTool(), nullptr);
}

// The warnings tell apart a missing document and a missing command. Refusal by the host or by the
// tool itself stays silent even with RUN_WARN. MissingSilent passes RUN_TOGGLE to show that
// another flag does not switch the warning on.
INSTANTIATE_TEST_SUITE_P(
    Cases, RunToolRefusals,
    testing::Values(RefusalCase{"NoDocumentWarns",
                                false,
                                kPlain,
                                RUN_WARN,
                                true,
                                1,
                                true,
                                {"Cannot execute \"Plain\", because there is no document."}},
                    RefusalCase{"NoDocumentSilent", false, kPlain, RUN_NONE, true, 1, true, {}},
                    RefusalCase{"NoDocToolCannotRun", false, kNoDoc, RUN_WARN, false, 1, true, {}},
                    RefusalCase{"MissingWarns",
                                false,
                                kMissing,
                                RUN_WARN,
                                true,
                                1,
                                false,
                                {"Cannot execute \"0 12345\", because it doesn't exist."}},
                    RefusalCase{"MissingSilent", false, kMissing, RUN_TOGGLE, true, 1, false, {}},
                    RefusalCase{"HostRefuses", true, kPlain, RUN_WARN, true, 0, true, {}},
                    RefusalCase{"ToolCannotRun", true, kPlain, RUN_WARN, false, 1, true, {}},
                    RefusalCase{"MissingWithHostWarns",
                                true,
                                kMissing,
                                RUN_WARN,
                                true,
                                1,
                                false,
                                {"Cannot execute \"0 12345\", because it doesn't exist."}}),
    zel::test::CaseName());

// The tool gets id 601, which no factory has, so an answer can come just from the global host.
// UpdateUI reports it as disabled, since there is no view to set it in, although RunTool counts
// the command as handled. After the disconnect the id is unknown again and RunTool gives false.
TEST_F(RunToolTest, GlobalInputToolAnswersWithoutHost) {
    // Without a host only the global input-tool host answers.
    refptr<TestInputTool> tool = new TestInputTool(kInput + 1);
    tool->ConnectInputTool(GetGlobalInputToolHost());
    EXPECT_TRUE(RunTool(nullptr, kInput + 1, RUN_WARN));
    UIInfoFake ui;
    EXPECT_TRUE(UpdateUI(nullptr, kInput + 1, &ui));
    EXPECT_EQ(ui.calls, (Calls{"Enable 0"}));
    tool->DisconnectInputTool();
    tool = nullptr;
    EXPECT_FALSE(RunTool(nullptr, kInput + 1, RUN_NONE));
}

TEST_F(RunToolTest, WithHostTheToolRunsOnceAndTogglesOnlyWhenAsked) {
    // The flags are read from the shared script, so this setting applies to each test tool until
    // it is changed below.
    script_.flags = VT_TOGGLE;
    EXPECT_TRUE(RunTool(&scene_, kToggle, RUN_TOGGLE));
    // The run has already made the tool, so this returns that one. The host was asked about it
    // exactly once.
    VirtTool* tool = SceneTool(kToggle);
    EXPECT_TRUE(tool->AttachedQ());
    EXPECT_EQ(scene_.AcceptQueries(), (std::vector<VirtTool*>{tool}));
    // Without the toggle flag a second run leaves it running and does not start it again.
    EXPECT_TRUE(RunTool(&scene_, kToggle, RUN_NONE));
    EXPECT_TRUE(tool->AttachedQ());
    EXPECT_EQ(std::count(script_.log.begin(), script_.log.end(), "work"), 1);
    EXPECT_TRUE(RunTool(&scene_, kToggle, RUN_TOGGLE));
    EXPECT_FALSE(tool->AttachedQ());
    // A tool without VT_TOGGLE is never stopped by a run.
    script_.flags = 0;
    EXPECT_TRUE(RunTool(&scene_, kPlain, RUN_TOGGLE));
    EXPECT_TRUE(RunTool(&scene_, kPlain, RUN_TOGGLE));
    EXPECT_TRUE(SceneTool(kPlain)->AttachedQ());
    EXPECT_TRUE(StopTool(&scene_, kPlain, true));
    EXPECT_FALSE(SceneTool(kPlain)->AttachedQ());
    // True means that a running tool was stopped; a tool that is already detached gives false.
    EXPECT_FALSE(StopTool(&scene_, kPlain, true));
}

// A one-shot tool ends by itself after its work, and the factory then lets it go. GetTool is used
// for the check because it makes no new tool, unlike SceneTool, which would hide the drop.
TEST_F(RunToolTest, DropAfterRunGivesEveryRunAFreshTool) {
    script_.flags = VT_ONE_SHOT;
    EXPECT_TRUE(RunTool(&scene_, kDrop, RUN_NONE));
    EXPECT_EQ(script_.made, 1);
    EXPECT_EQ(script_.destroyed, 1);
    EXPECT_EQ(clone_->Find(kDrop)->GetTool(), nullptr);
    EXPECT_TRUE(RunTool(&scene_, kDrop, RUN_NONE));
    EXPECT_EQ(script_.made, 2);
    EXPECT_EQ(script_.destroyed, 2);
}

TEST_F(RunToolTest, AliasesResolveBeforeTheLookup) {
    // 40001 has no factory of its own, so the run can succeed just by being mapped to kPlain
    // before the factory is searched.
    GetCmdNames()->SetAlias(40001, kPlain, true);
    EXPECT_TRUE(RunTool(&scene_, 40001, RUN_WARN));
    EXPECT_TRUE(SceneTool(kPlain)->AttachedQ());
    SceneTool(kPlain)->StopRunning(true);
}

// Running an input tool means setting it in the active view; no factory is involved.
TEST_F(RunToolTest, InputToolsBecomeTheActiveViewsTool) {
    EXPECT_TRUE(RunTool(&scene_, kInput, RUN_WARN));
    EXPECT_EQ(view_.GetInputTool(), input_.get());
    // Without an active view nothing is set, and the command still counts as handled.
    view_.SetInputTool(nullptr);
    scene_.SetActiveView(nullptr);
    EXPECT_TRUE(RunTool(&scene_, kInput, RUN_WARN));
    EXPECT_EQ(view_.GetInputTool(), nullptr);
    EXPECT_TRUE(test::Warnings().empty());
}

// Covers a registered tool that was not made yet, the same without a host, and an unknown id.
// Stopping must not create a tool just to find that it is not running.
TEST_F(RunToolTest, StopToolMakesNoTool) {
    EXPECT_FALSE(StopTool(&scene_, kPlain, false));
    EXPECT_FALSE(StopTool(nullptr, kNoDoc, false));
    EXPECT_FALSE(StopTool(&scene_, kMissing, false));
    EXPECT_EQ(script_.made, 0);
}

struct UICase {
    const char* name;
    bool withHost;
    int cmd;
    bool canRun;
    bool checked;
    bool result;
    // The calls on the UI object in order. An empty list means that it was left untouched.
    std::vector<std::string> calls;
};

void PrintTo(const UICase& c, std::ostream* os) {
    *os << c.name;
}

class UpdateUICases : public RunToolTest, public testing::WithParamInterface<UICase> {};

// The script sets the answers of the factory tools; an input tool does not look at it.
TEST_P(UpdateUICases, StateForEveryKindOfCommand) {
    const UICase& c = GetParam();
    script_.canRun = c.canRun;
    script_.checked = c.checked;
    UIInfoFake ui;
    EXPECT_EQ(UpdateUI(c.withHost ? &scene_ : nullptr, c.cmd, &ui), c.result);
    EXPECT_EQ(ui.calls, c.calls);
    // Asking never runs anything.
    EXPECT_TRUE(scene_.AttachNotices().empty());
}

// Without a document just Enable 0 is sent and the check state is left alone, even though the
// script says checked. An unknown id gives false and no call at all. In HostInputToolNotCurrent
// the check is 0 despite the script's true, because it comes from the view's current tool.
INSTANTIATE_TEST_SUITE_P(
    Cases, UpdateUICases,
    testing::Values(
        UICase{"NoHostNeedsDocument", false, kPlain, true, true, true, {"Enable 0"}},
        UICase{"NoHostNoDocTool", false, kNoDoc, true, true, true, {"Enable 1", "SetCheck 1"}},
        UICase{"NoHostNoDocCannotRun", false, kNoDoc, false, false, true, {"Enable 0", "SetCheck 0"}},
        UICase{"NoHostMissing", false, kMissing, true, true, false, {}},
        UICase{"HostTool", true, kPlain, true, false, true, {"Enable 1", "SetCheck 0"}},
        UICase{"HostToolCannotRun", true, kPlain, false, true, true, {"Enable 0", "SetCheck 1"}},
        UICase{"HostInputToolNotCurrent", true, kInput, true, true, true, {"Enable 1", "SetCheck 0"}},
        UICase{"HostMissing", true, kMissing, true, true, false, {}}),
    zel::test::CaseName());

// Walks through three states: the active view has the tool, another view without it is active, and
// no view is active. In the last one no check state is sent, since there is no view to compare
// with.
TEST_F(RunToolTest, InputToolIsCheckedOnlyInTheViewWhoseToolItIs) {
    view_.SetInputTool(input_);
    UIInfoFake here;
    EXPECT_TRUE(UpdateUI(&scene_, kInput, &here));
    EXPECT_EQ(here.calls, (Calls{"Enable 1", "SetCheck 1"}));
    host::HostView other(&scene_);
    scene_.AddView(&other);
    scene_.SetActiveView(&other);
    UIInfoFake there;
    EXPECT_TRUE(UpdateUI(&scene_, kInput, &there));
    EXPECT_EQ(there.calls, (Calls{"Enable 1", "SetCheck 0"}));
    scene_.SetActiveView(nullptr);
    UIInfoFake none;
    EXPECT_TRUE(UpdateUI(&scene_, kInput, &none));
    EXPECT_EQ(none.calls, (Calls{"Enable 1"}));
}

// Covers the overload that takes an id and the one that takes a tool. A null view, an unknown id
// or a null tool gives false.
TEST_F(RunToolTest, MaybeSetInputTool) {
    EXPECT_FALSE(MaybeSetInputTool(nullptr, kInput));
    EXPECT_FALSE(MaybeSetInputTool(&view_, kMissing));
    EXPECT_TRUE(MaybeSetInputTool(&view_, kInput));
    EXPECT_EQ(view_.GetInputTool(), input_.get());
    // The cast selects the overload that takes a tool pointer.
    EXPECT_FALSE(MaybeSetInputTool(&view_, static_cast<InputTool*>(nullptr)));
    EXPECT_FALSE(MaybeSetInputTool(nullptr, input_));
    // Cleared so that the next check proves the pointer overload sets the tool itself, rather than
    // finding it left over from the call by id.
    view_.SetInputTool(nullptr);
    EXPECT_TRUE(MaybeSetInputTool(&view_, input_));
    EXPECT_EQ(view_.GetInputTool(), input_.get());
}

// The record holds a reference to the tool, so the count is 2 until Undo stops the tool and drops
// it. Redo leaves the running tool as it is. After the second run Undo has no tool left to stop,
// so the tool stays attached and the cast gives null.
TEST_F(RunToolTest, InvocationUndoStopsTheToolOnce) {
    RunTool(&scene_, kPlain, RUN_NONE);
    VirtTool* tool = SceneTool(kPlain);
    refptr<IUndoInfo> record = CreateInvocationUndo(tool);
    EXPECT_EQ(static_cast<TestTool*>(tool)->RefCount(), 2);
    record->Redo();
    EXPECT_TRUE(tool->AttachedQ());
    record->Undo();
    EXPECT_FALSE(tool->AttachedQ());
    EXPECT_EQ(static_cast<TestTool*>(tool)->RefCount(), 1);
    RunTool(&scene_, kPlain, RUN_NONE);
    record->Undo();
    EXPECT_TRUE(tool->AttachedQ());
    EXPECT_EQ(UndoCastTo(record, IID_VirtTool), nullptr);
    tool->StopRunning(true);
}

// An id joins the module number in the upper bits with the command number in the lower 16: module
// 3 and command 5 give 196613. A malformed GUID, no DLL manager or a name that is not registered
// gives -1.
TEST_F(RunToolTest, GetToolIdByModuleGuid) {
    constexpr GUID kGuid = MakeGuid("{11111111-2222-3333-4444-555555555555}");
    EXPECT_EQ(GetToolID(cstring("not a guid"), cstring("Paste")), -1);
    EXPECT_EQ(GetToolID(kGuid, cstring("Paste")), -1); // no DLL manager
    host::HostDllMgr dlls;
    dlls.AddModule(3, kGuid, "/opt/mods/edit.dll");
    SetDllMgr(&dlls);
    GetCmdNames()->AddCommand((3 << 16) | 5, "Paste");
    EXPECT_EQ(GetToolID(cstring("{11111111-2222-3333-4444-555555555555}"), cstring("Paste")), (3 << 16) | 5);
    EXPECT_EQ(GetToolID(kGuid, cstring("Cut")), -1);
    // The manager is a local object, so the global pointer must be reset before it goes out of
    // scope.
    SetDllMgr(nullptr);
}

TEST_F(RunToolTest, WithoutTheGlobalHostNoInputToolAnswers) {
    // Ends the subsystems early. TearDown calls TerminateAll again for this test, so a second call
    // must be tolerated.
    GetSubsystemManager().TerminateAll();
    EXPECT_EQ(GetGlobalInputToolHost(), nullptr);
    UIInfoFake ui;
    EXPECT_FALSE(UpdateUI(nullptr, kInput, &ui));
    EXPECT_FALSE(RunTool(nullptr, kInput, RUN_NONE));
}

} // namespace
} // namespace zel
