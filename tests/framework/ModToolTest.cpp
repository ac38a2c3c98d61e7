// Modifying tools run as real commands through RunTool on the headless host: the one undo record of
// a run, keep and cancel, following the scene, giving channels up, and the start's refusals.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "framework/ModTool.h"
#include "framework/RunTool.h"
#include "framework/ToolRunEvent.h"
#include "framework/TxtHost.h"
#include "platform/core/ErrorX.h"
#include "platform/core/EventDispatcher.h"
#include "platform/core/RefCounted.h"
#include "platform/core/Subsystem.h"
#include "platform/core/Timers.h"
#include "platform/core/mesh/DuTrans.h"
#include "platform/host/HostScene.h"
#include "platform/renderers/AnimHost.h"
#include "tests/framework/CommandTestSupport.h"
#include "tests/support/CaseNames.h"
#include "tests/support/RegistryScope.h"
#include "tests/support/SmallMeshes.h"
#include "tests/support/StubHistory.h"
#include "tests/support/TestSwitches.h"
#include "undo/IUndoHost.h"
#include "undo/ObjUndo.h"
#include "undo/ReplaceObjs.h"

namespace zel {
namespace {

using test::ToolCtor;

// What the next modifying tools made by their factories are and do, and what they did.
struct ModScript {
    ObjMask mod = OBJ_TEXTURE_COORDS | OBJ_TRANSFORM;
    ObjMask lis = OBJ_NONE;
    bool smart = true;
    bool invocation = false;
    unsigned mtFlags = 0;
    std::function<void(DuTrans*)> perObj; // the work on each gathered object (may throw)
    std::vector<std::string> log;         // "keep", "cancel"
};

// The change every working tool makes to an object: texture coordinates and position moved.
void Shift(DuTrans* obj) {
    for (FPoint& p : obj->tcoords) {
        p.x += 1;
        p.y += 2;
    }
    CTransform t = obj->GetTransform();
    t.trans += FVector(1, 0, 0);
    obj->SetTransform(t);
}

// The counting and the script shared by both test tools.
template <class Base>
class Scripted : public RefCounted<Base> {
public:
    Scripted(ModScript* script, unsigned extraVtFlags) : s_(script) {
        this->InitChannels(s_->mod, s_->lis);
        this->mtFlags |= s_->mtFlags;
        this->SetVtFlag(VTFlags(extraVtFlags), true);
    }
    void OnAttachHost() override {}
    void OnDetachHost() override {}
    void OnAttachChange(bool) override {}
    bool IsCheckedQ(SceneHost*) override { return false; }
    ObjMask GetLisChannels() override { return s_->lis; }
    bool InvocationUndoQ() override { return s_->invocation; }
    bool SmartUndoQ() override { return s_->smart; }
    void OnStopKeep() override { s_->log.push_back("keep"); }
    void OnStopCancel() override { s_->log.push_back("cancel"); }
    void DoWork(DuTrans* obj) override {
        if (s_->perObj) s_->perObj(obj);
    }
    using Base::DoWork;
    // What a running tool does while it runs: the work on every object gathered now.
    void WorkAgain() {
        for (DuTrans* obj : this->GetObjects())
            DoWork(obj);
        this->ObjsChanged();
    }

protected:
    ModScript* s_;
};

class OneShotTool final : public Scripted<OneShotModTool> {
public:
    static inline ModScript* script = nullptr;
    OneShotTool() : Scripted(script, 0) {}
};

// A tool that stays attached: its start does the work once; toggling or other tools stop it.
class RunningTool final : public Scripted<ModTool> {
public:
    static inline ModScript* script = nullptr;
    RunningTool() : Scripted(script, VT_TOGGLE) {}
    using Scripted::DoWork;
    void DoWork() override {
        for (DuTrans* obj : GetObjects())
            DoWork(obj);
    }
};

constexpr int kOneShot = 301;
constexpr int kRunning = 302;
constexpr int kOther = 303; // a second one-shot command (shares OneShotTool's script)

// A snapshot of what a tool may change: coordinates and transform of every object.
struct ObjState {
    std::vector<std::pair<float, float>> coords;
    FVector trans;
    bool operator==(const ObjState& o) const {
        return coords == o.coords && trans.x == o.trans.x && trans.y == o.trans.y && trans.z == o.trans.z;
    }
};

class ModToolTest : public test::CommandTest {
protected:
    void SetUp() override {
        CommandTest::SetUp();
        exe_ = &registries_.UseHostExe();
        GetSubsystemManager().InitializeAll();
        OneShotTool::script = &oneShot_;
        RunningTool::script = &running_;
        GetCmdNames()->AddCommand(kOneShot, "Shift");
        GetCmdNames()->AddCommand(kRunning, "Shift Live");
        GetCmdNames()->AddCommand(kOther, "Shift Again");
        AddToolFactory(VirtToolFactory(nullptr, kOneShot, TF_NONE, ToolCtor<OneShotTool>()));
        AddToolFactory(VirtToolFactory(nullptr, kRunning, TF_NONE, ToolCtor<RunningTool>()));
        AddToolFactory(VirtToolFactory(nullptr, kOther, TF_NONE, ToolCtor<OneShotTool>()));
        clone_.reset(CloneGlobalFactories());
        scene_.SetToolFactoryLookup([this](int id) { return clone_->Find(id); });
        undoHost_ = CreateUndoHost();
        scene_.SetUndoHost(undoHost_);
        for (int i = 0; i < 3; ++i)
            AddMesh(i < 2);
        GetEventDispatcher().ClearRecorded();
    }
    void TearDown() override {
        clone_.reset();
        DeleteToolFactories();
        undoHost_ = nullptr;
        meshes_.clear();
        GetSubsystemManager().TerminateAll();
        OneShotTool::script = nullptr;
        RunningTool::script = nullptr;
        CommandTest::TearDown();
    }

    DuTrans* AddMesh(bool selected) {
        std::unique_ptr<DuTrans> obj = test::MakeUnitQuad();
        const float k = float(meshes_.size());
        for (FPoint p : {FPoint(0, 0), FPoint(1, 0), FPoint(1, 1), FPoint(0, 1)})
            obj->tcoords.Add(FPoint(p.x + k, p.y));
        scene_.AddObject(obj.get(), selected); // sets the object's selected flag
        meshes_.push_back(std::move(obj));
        return meshes_.back().get();
    }
    std::vector<ObjState> State() {
        std::vector<ObjState> out;
        for (const auto& m : meshes_) {
            ObjState s;
            for (const FPoint& p : m->tcoords)
                s.coords.emplace_back(p.x, p.y);
            s.trans = m->GetTransform().trans;
            out.push_back(s);
        }
        return out;
    }
    // The state after Shift of the objects whose flag is set.
    std::vector<ObjState> ShiftedState(std::vector<ObjState> s, std::vector<bool> which) {
        for (size_t i = 0; i < s.size(); ++i) {
            if (!which[i]) continue;
            for (auto& c : s[i].coords) {
                c.first += 1;
                c.second += 2;
            }
            s[i].trans.x += 1;
        }
        return s;
    }
    template <class T>
    T* Tool(int id) {
        return dynamic_cast<T*>(clone_->Find(id)->GetOrCreate());
    }
    int ToolRunEvents() { return test::ToolRunEventCount(); }

    test::RegistryScope registries_;
    host::HostExe* exe_ = nullptr;
    ModScript oneShot_;
    ModScript running_;
    std::unique_ptr<VirtToolFactories> clone_;
    host::HostScene scene_;
    refptr<IUndoHost> undoHost_;
    std::vector<std::unique_ptr<DuTrans>> meshes_;
};

TEST_F(ModToolTest, OneShotLeavesOneRecordAndUndoRedoRestoreExactly) {
    oneShot_.perObj = Shift;
    const std::vector<ObjState> before = State();
    ASSERT_TRUE(RunTool(&scene_, kOneShot, RUN_WARN));
    const std::vector<ObjState> after = State();
    EXPECT_EQ(after, ShiftedState(before, {true, true, false}));
    ASSERT_EQ(undoHost_->GetNumUndos(), 1);
    EXPECT_EQ(undoHost_->GetCmdId(0), kOneShot);
    EXPECT_EQ(oneShot_.log, (std::vector<std::string>{"keep"}));
    EXPECT_EQ(ToolRunEvents(), 1);
    // Ended idle: detached, no listener, no token, the wait cursor down again.
    OneShotTool* tool = Tool<OneShotTool>(kOneShot);
    EXPECT_FALSE(tool->AttachedQ());
    EXPECT_TRUE(scene_.Listeners().empty());
    EXPECT_EQ(tool->GetToken(), nullptr);
    EXPECT_EQ(tool->GetUndoRecord(), nullptr);
    EXPECT_EQ(exe_->WaitLevel(), 0);
    EXPECT_EQ(exe_->WaitSteps(), (std::vector<int>{1, -1}));
    EXPECT_EQ(tool->CastTo(IID_ModTool), static_cast<void*>(static_cast<ModTool*>(tool)));

    ASSERT_TRUE(undoHost_->Undo());
    EXPECT_EQ(State(), before);
    ASSERT_TRUE(undoHost_->Redo());
    EXPECT_EQ(State(), after);

    // The tool can run again, on what is selected now.
    meshes_[0]->selected = 0;
    ASSERT_TRUE(RunTool(&scene_, kOneShot, RUN_WARN));
    EXPECT_EQ(State(), ShiftedState(after, {false, true, false}));
    EXPECT_EQ(undoHost_->GetNumUndos(), 2);
}

TEST_F(ModToolTest, ToolThatChangedNothingLeavesNoRecord) {
    const std::vector<ObjState> before = State();
    ASSERT_TRUE(RunTool(&scene_, kOneShot, RUN_WARN));
    EXPECT_EQ(undoHost_->GetNumUndos(), 0);
    EXPECT_EQ(State(), before);
    EXPECT_EQ(oneShot_.log, (std::vector<std::string>{"keep"}));
}

TEST_F(ModToolTest, WithoutSmartUndoNothingIsFiled) {
    oneShot_.smart = false;
    oneShot_.perObj = Shift;
    ASSERT_TRUE(RunTool(&scene_, kOneShot, RUN_WARN));
    EXPECT_EQ(undoHost_->GetNumUndos(), 0);
}

TEST_F(ModToolTest, NoSelectedObjectMeansNoEventAndNoAttachment) {
    for (const auto& m : meshes_)
        m->selected = 0;
    oneShot_.perObj = Shift;
    ASSERT_TRUE(RunTool(&scene_, kOneShot, RUN_WARN));
    EXPECT_EQ(ToolRunEvents(), 0);
    EXPECT_TRUE(scene_.AttachNotices().empty());
    EXPECT_EQ(undoHost_->GetNumUndos(), 0);
    EXPECT_EQ(exe_->MaxWaitLevel(), 0);
}

TEST_F(ModToolTest, RunRefusesWithoutHostOnBusyHostAndWhileAttached) {
    oneShot_.perObj = Shift;
    OneShotTool* tool = Tool<OneShotTool>(kOneShot);
    tool->Run(nullptr);
    scene_.SetBusy(true);
    tool->Run(&scene_);
    scene_.SetBusy(false);
    EXPECT_TRUE(scene_.AttachNotices().empty());
    EXPECT_TRUE(scene_.ChannelRequests().empty());

    RunningTool* live = Tool<RunningTool>(kRunning);
    ASSERT_TRUE(RunTool(&scene_, kRunning, RUN_WARN));
    ASSERT_TRUE(live->AttachedQ());
    const size_t notices = scene_.AttachNotices().size();
    live->Run(&scene_); // attached already: nothing
    EXPECT_EQ(scene_.AttachNotices().size(), notices);
    EXPECT_TRUE(StopTool(&scene_, kRunning, true));
}

// Another tool that asks for a channel the running tool changes stops it with keep: its record
// goes to the undo host under its own command id, before the other tool's record.
TEST_F(ModToolTest, AnotherToolAskingForAChannelStopsItWithKeep) {
    running_.perObj = Shift;
    running_.invocation = true;
    const std::vector<ObjState> before = State();
    ASSERT_TRUE(RunTool(&scene_, kRunning, RUN_WARN));
    RunningTool* live = Tool<RunningTool>(kRunning);
    ASSERT_TRUE(live->AttachedQ());
    EXPECT_EQ(scene_.Listeners().size(), 1u);
    EXPECT_NE(live->GetToken(), nullptr);
    EXPECT_EQ(undoHost_->GetNumUndos(), 1); // the invocation record, under the token

    oneShot_.mod = OBJ_TEXTURE_COORDS;
    oneShot_.perObj = [](DuTrans* obj) { obj->tcoords[0].x = 100; };
    ASSERT_TRUE(RunTool(&scene_, kOther, RUN_WARN));
    EXPECT_FALSE(live->AttachedQ());
    EXPECT_EQ(running_.log, (std::vector<std::string>{"keep"}));
    ASSERT_EQ(undoHost_->GetNumUndos(), 2);
    EXPECT_EQ(undoHost_->GetCmdId(0), kRunning);
    EXPECT_EQ(undoHost_->GetCmdId(1), kOther);
    EXPECT_TRUE(scene_.Listeners().empty());

    // Undoing both steps gives the state before either tool ran. The second record holds only
    // texture coordinates and glides: step the clock through its second.
    test::ScopedTestClock clock(20);
    ASSERT_TRUE(undoHost_->Undo());
    clock.Set(21);
    GetGlobalAnimHost()->Step();
    EXPECT_EQ(GetGlobalAnimHost()->ClientCount(), 0);
    ASSERT_TRUE(undoHost_->Undo());
    EXPECT_EQ(State(), before);
}

TEST_F(ModToolTest, CancelRestoresEverythingAndLeavesNoRecord) {
    running_.perObj = Shift;
    running_.invocation = true;
    const std::vector<ObjState> before = State();
    ASSERT_TRUE(RunTool(&scene_, kRunning, RUN_WARN));
    EXPECT_NE(State(), before);
    ASSERT_TRUE(StopTool(&scene_, kRunning, false));
    EXPECT_EQ(State(), before);
    EXPECT_EQ(undoHost_->GetNumUndos(), 0);
    EXPECT_EQ(running_.log, (std::vector<std::string>{"cancel"}));
    EXPECT_TRUE(scene_.Listeners().empty());
}

TEST_F(ModToolTest, UndoingTheInvocationRecordCancelsTheRun) {
    running_.perObj = Shift;
    running_.invocation = true;
    const std::vector<ObjState> before = State();
    ASSERT_TRUE(RunTool(&scene_, kRunning, RUN_WARN));
    ASSERT_TRUE(undoHost_->Undo());
    EXPECT_FALSE(Tool<RunningTool>(kRunning)->AttachedQ());
    EXPECT_EQ(State(), before);
    EXPECT_EQ(running_.log, (std::vector<std::string>{"cancel"}));
    EXPECT_EQ(undoHost_->GetNumUndos(), 0);
}

// A selection notice re-gathers the objects; the record is extended to the objects that came, so
// that undo also restores the one the tool changed after it was selected.
TEST_F(ModToolTest, RegatheredObjectsStayUndoable) {
    running_.lis = OBJ_SELECT;
    const std::vector<ObjState> before = State();
    ASSERT_TRUE(RunTool(&scene_, kRunning, RUN_WARN));
    RunningTool* live = Tool<RunningTool>(kRunning);
    ASSERT_EQ(live->GetObjects().Count(), 2);

    meshes_[2]->selected = 1;
    DuTrans* changed = meshes_[2].get();
    scene_.NotifyObjsChanged(aryptr<DuTrans*>(&changed, 1), OBJ_SELECT);
    ASSERT_EQ(live->GetObjects().Count(), 3);
    EXPECT_EQ(scene_.Listeners().size(), 1u);
    running_.perObj = Shift;
    live->WorkAgain();
    ASSERT_TRUE(StopTool(&scene_, kRunning, true));
    ASSERT_EQ(undoHost_->GetNumUndos(), 1);
    ASSERT_TRUE(undoHost_->Undo());
    EXPECT_EQ(State(), before);
}

struct NoticeCase {
    const char* name;
    uint64_t lis;
    uint64_t notice;
    bool regathers;
};

void PrintTo(const NoticeCase& c, std::ostream* os) {
    *os << c.name;
}

class ModToolNotices : public ModToolTest, public testing::WithParamInterface<NoticeCase> {};

TEST_P(ModToolNotices, RegathersOnlyWhatItListensTo) {
    const NoticeCase& c = GetParam();
    running_.lis = ObjMask(c.lis);
    ASSERT_TRUE(RunTool(&scene_, kRunning, RUN_WARN));
    RunningTool* live = Tool<RunningTool>(kRunning);
    meshes_[2]->selected = 1;
    ChangeInfo info{ObjMask(c.notice)};
    live->OnChange(info);
    EXPECT_EQ(live->GetObjects().Count(), c.regathers ? 3 : 2);
    EXPECT_TRUE(live->AttachedQ());
    ASSERT_TRUE(StopTool(&scene_, kRunning, true));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ModToolNotices,
    testing::Values(
        NoticeCase{"SelectListened", OBJ_SELECT.Value(), OBJ_SELECT.Value(), true},
        NoticeCase{"SelectNotListened", 0, OBJ_SELECT.Value(), false},
        NoticeCase{"ReplaceListened", OBJ_REPLACE.Value(), OBJ_REPLACE.Value(), true},
        NoticeCase{"BothJudgedByReplace", OBJ_SELECT.Value(), (OBJ_SELECT | OBJ_REPLACE).Value(), false},
        NoticeCase{"OtherChannel", (OBJ_SELECT | OBJ_REPLACE).Value(), OBJ_GEOMETRY.Value(), false}),
    zel::test::CaseName());

struct GiveUpCase {
    const char* name;
    uint64_t mod;
    uint64_t lis;
    uint64_t asked;
    bool stops;
};

void PrintTo(const GiveUpCase& c, std::ostream* os) {
    *os << c.name;
}

class ModToolGiveUp : public ModToolTest, public testing::WithParamInterface<GiveUpCase> {};

TEST_P(ModToolGiveUp, StopsWithKeepExactlyWhenItMust) {
    const GiveUpCase& c = GetParam();
    running_.mod = ObjMask(c.mod);
    running_.lis = ObjMask(c.lis);
    ASSERT_TRUE(RunTool(&scene_, kRunning, RUN_WARN));
    RunningTool* live = Tool<RunningTool>(kRunning);
    ASSERT_TRUE(live->AttachedQ());
    scene_.MakeChannelsAvailable(ObjMask(c.asked), nullptr);
    EXPECT_EQ(!live->AttachedQ(), c.stops);
    if (c.stops)
        EXPECT_EQ(running_.log, (std::vector<std::string>{"keep"}));
    else
        ASSERT_TRUE(StopTool(&scene_, kRunning, true));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ModToolGiveUp,
    testing::Values(GiveUpCase{"ModChannel", OBJ_TRANSFORM.Value(), 0, OBJ_TRANSFORM.Value(), true},
                    GiveUpCase{"UnrelatedChannel", OBJ_TRANSFORM.Value(), 0, OBJ_NORMALS.Value(), false},
                    GiveUpCase{"SelectNotListened", OBJ_TRANSFORM.Value(), 0, OBJ_SELECT.Value(), true},
                    GiveUpCase{"SelectListened", OBJ_TRANSFORM.Value(), OBJ_SELECT.Value(),
                               OBJ_SELECT.Value(), false},
                    GiveUpCase{"ReplaceListenedSelectNot", OBJ_TRANSFORM.Value(), OBJ_REPLACE.Value(),
                               (OBJ_SELECT | OBJ_REPLACE).Value(), false},
                    GiveUpCase{"TextureSelectWhileChangingCoords", OBJ_TEXTURE_COORDS.Value(), 0,
                               OBJ_TEXTURE_SELECT.Value(), true},
                    GiveUpCase{"TextureSelectListened", OBJ_TEXTURE_COORDS.Value(),
                               OBJ_TEXTURE_SELECT.Value(), OBJ_TEXTURE_SELECT.Value(), false},
                    GiveUpCase{"TextureSelectWithoutTextureData", OBJ_TRANSFORM.Value(), 0,
                               OBJ_TEXTURE_SELECT.Value(), false}),
    zel::test::CaseName());

// An ErrorX from the work cancels the run: the first object's change is taken back, a warning
// says why, and nothing is filed; the wait cursor is down again.
TEST_F(ModToolTest, ErrorInTheWorkCancelsTheRun) {
    int calls = 0;
    oneShot_.perObj = [&](DuTrans* obj) {
        if (++calls == 2) throw ErrorX("bad object");
        Shift(obj);
    };
    const std::vector<ObjState> before = State();
    ASSERT_TRUE(RunTool(&scene_, kOneShot, RUN_WARN));
    EXPECT_EQ(State(), before);
    EXPECT_EQ(undoHost_->GetNumUndos(), 0);
    EXPECT_EQ(test::WarningTexts(), (std::vector<std::string>{"Shift: bad object"}));
    EXPECT_EQ(exe_->WaitLevel(), 0);
}

// Any other exception passes through RunTool; the wait cursor and the running guard are still
// taken back, so the tool can run again.
TEST_F(ModToolTest, ForeignExceptionStillLowersTheWaitCursor) {
    oneShot_.perObj = [](DuTrans*) { throw std::runtime_error("not ours"); };
    EXPECT_THROW(RunTool(&scene_, kOneShot, RUN_WARN), std::runtime_error);
    EXPECT_EQ(exe_->WaitLevel(), 0);
    OneShotTool* tool = Tool<OneShotTool>(kOneShot);
    EXPECT_FALSE(tool->AttachedQ());
    EXPECT_FALSE(tool->GetVtFlags().AnyQ(VT_RUNNING));
    oneShot_.perObj = Shift;
    ASSERT_TRUE(RunTool(&scene_, kOneShot, RUN_WARN));
    EXPECT_EQ(undoHost_->GetNumUndos(), 1);
}

TEST_F(ModToolTest, NoWaitCursorFlagRaisesNone) {
    OneShotTool* tool = Tool<OneShotTool>(kOneShot);
    tool->SetVtFlag(VT_NO_WAIT_CURSOR, true);
    oneShot_.perObj = Shift;
    ASSERT_TRUE(RunTool(&scene_, kOneShot, RUN_WARN));
    EXPECT_EQ(exe_->MaxWaitLevel(), 0);
    EXPECT_EQ(undoHost_->GetNumUndos(), 1);
}

TEST_F(ModToolTest, GeometryToolListeningToReplaceGathersNothing) {
    running_.mod = OBJ_GEOMETRY;
    running_.lis = OBJ_REPLACE;
    ASSERT_TRUE(RunTool(&scene_, kRunning, RUN_WARN));
    RunningTool* live = Tool<RunningTool>(kRunning);
    EXPECT_TRUE(live->MtFlagQ(MT_GEOMETRY));
    EXPECT_TRUE(live->AttachedQ());
    EXPECT_EQ(live->GetObjects().Count(), 0);
    EXPECT_FALSE(live->MtFlagQ(MT_GATHERING));
    ASSERT_TRUE(StopTool(&scene_, kRunning, true));
}

// A record that counts its end, for the token's records.
class CountedRecord final : public RefCounted<IUndoInfo> {
public:
    explicit CountedRecord(bool* ended) : ended_(ended) {}
    void Redo() override {}
    void Undo() override {}
    void AddMemUsage(double&, double&, double&) override {}

private:
    ~CountedRecord() override { *ended_ = true; }
    bool* ended_;
};

// Records filed through the tool's token live while the tool runs and go with the token.
TEST_F(ModToolTest, LocalRecordsGoWithTheToken) {
    running_.invocation = true;
    ASSERT_TRUE(RunTool(&scene_, kRunning, RUN_WARN));
    RunningTool* live = Tool<RunningTool>(kRunning);
    bool ended = false;
    live->AddLocalUndo(new CountedRecord(&ended), 77);
    ASSERT_EQ(undoHost_->GetNumUndos(), 2);
    EXPECT_EQ(undoHost_->GetCmdId(1), 77);
    ASSERT_TRUE(StopTool(&scene_, kRunning, true));
    EXPECT_TRUE(ended);
    EXPECT_EQ(undoHost_->GetNumUndos(), 0); // nothing changed: no record of the run either

    // Without a token nothing is filed (and the record is not kept).
    bool ended2 = false;
    refptr<IUndoInfo> lone(new CountedRecord(&ended2));
    live->AddLocalUndo(lone.get(), 78);
    EXPECT_EQ(undoHost_->GetNumUndos(), 0);
}

// With MT_TXT_HOST_OBJ the scene's texture-host object is offered after the scene's objects.
TEST_F(ModToolTest, TextureHostObjectIsOfferedLast) {
    refptr<ITxtHost> txtHost(CreateTxtHost(&scene_));
    scene_.SetTxtHost(txtHost.get());
    DuTrans* txtObj = txtHost->GetTxtObject();
    txtObj->selected = 1;
    for (const auto& m : meshes_)
        m->selected = 0;
    running_.mtFlags = MT_TXT_HOST_OBJ;
    RunningTool* live = Tool<RunningTool>(kRunning);
    EXPECT_TRUE(live->CanRun(&scene_));
    ASSERT_TRUE(RunTool(&scene_, kRunning, RUN_WARN));
    ASSERT_EQ(live->GetObjects().Count(), 1);
    EXPECT_EQ(live->GetObjects()[0], txtObj);
    meshes_[1]->selected = 1;
    live->GetObjectsToModify();
    ASSERT_EQ(live->GetObjects().Count(), 2);
    EXPECT_EQ(live->GetObjects()[0], meshes_[1].get());
    EXPECT_EQ(live->GetObjects()[1], txtObj);
    ASSERT_TRUE(StopTool(&scene_, kRunning, true));
    scene_.SetTxtHost(nullptr);
}

// A geometry tool first replaces the selected objects that carry a history by copies without it
// (its own undo step), then works on the copies.
TEST_F(ModToolTest, GeometryToolWorksOnCopiesWithoutHistory) {
    scene_.SetPropertyTest(
        [](DuTrans* o, QFlags<_PropMaskEnum, unsigned int>) { return o->GetHistory() != nullptr; });
    DuTrans* original = meshes_[0].get();
    original->SetHistory(new test::StubHistory, true);
    oneShot_.mod = OBJ_GEOMETRY | OBJ_TRANSFORM;
    oneShot_.perObj = Shift;
    ASSERT_TRUE(RunTool(&scene_, kOneShot, RUN_WARN));
    (void)meshes_[0].release(); // out of the scene: the replace record owns it now
    std::vector<DuTrans*> now = scene_.Objects();
    ASSERT_EQ(now.size(), 3u);
    std::unique_ptr<DuTrans> copy(now.back());
    EXPECT_NE(copy.get(), original);
    EXPECT_EQ(copy->GetHistory(), nullptr);
    EXPECT_EQ(copy->GetTransform().trans.x, 1.0f);
    EXPECT_EQ(original->GetTransform().trans.x, 0.0f);
    ASSERT_EQ(undoHost_->GetNumUndos(), 2);
    EXPECT_EQ(undoHost_->GetCmdId(0), GetDeleteHistoriesCmdID());
    EXPECT_EQ(undoHost_->GetCmdId(1), kOneShot);
    meshes_.erase(meshes_.begin());
    undoHost_->Clear();
}

} // namespace
} // namespace zel
