#pragma once
// Shared parts of the command-framework tests: a fixture that leaves the command registry, the
// tool factories, the DLL manager and the captured warnings empty around each test, and a
// scriptable test tool built by its factory.

#include "framework/CmdNames.h"
#include "framework/DllMgr.h"
#include "framework/HostRegistries.h"
#include "framework/InputTool.h"
#include "framework/InputToolHost.h"
#include "framework/ToolFactory.h"
#include "framework/ToolRunEvent.h"
#include "framework/VirtTool.h"
#include "platform/core/EventDispatcher.h"
#include "platform/core/RefCounted.h"
#include "platform/core/TestHooks.h"
#include "platform/core/Warnings.h"
#include "undo/IUndoInfo.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <new>
#include <string>
#include <utility>
#include <vector>

namespace zel::test {

inline std::vector<std::pair<std::string, bool>> Warnings() {
    std::vector<std::pair<std::string, bool>> out;
    for (const WarningRecord& w : GetWarnings())
        out.emplace_back(w.text.str(), w.flag);
    return out;
}

inline std::vector<std::string> WarningTexts() {
    std::vector<std::string> out;
    for (const auto& w : Warnings())
        out.push_back(w.first);
    return out;
}

inline std::string Str(const cstring& s) {
    return s.str();
}

// The number of tool-run events the event dispatcher recorded.
inline int ToolRunEventCount() {
    int n = 0;
    for (const RecordedEvent& e : GetEventDispatcher().GetRecorded())
        n += e.iid == IID_ToolRunEvent ? 1 : 0;
    return n;
}

class CommandTest : public testing::Test {
protected:
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }
    static void Reset() {
        SetDllMgr(nullptr);
        DeleteToolFactories();
        DeleteCmdNames();
        ResetForTest();
    }
};

// What the next tools made by ToolCtor<TestTool>() do, and what they did.
struct ToolScript {
    bool canRun = true;
    bool checked = false;
    unsigned flags = 0;                  // _VTFlags the tool starts with
    std::function<void(VirtTool&)> work; // DoWork (may throw)
    std::function<void(VirtTool&)> onAttach;
    std::vector<std::string> log; // "attach", "detach", "work", "destroyed", ...
    int made = 0;
    int destroyed = 0;
};

// A counted tool that follows the current script (TestTool::script, set by each test).
class TestTool final : public RefCounted<VirtTool> {
public:
    static inline ToolScript* script = nullptr;

    TestTool() : s_(script) {
        if (s_) {
            ++s_->made;
            SetVtFlag(VTFlags(s_->flags), true);
        }
    }
    ~TestTool() override {
        if (s_) {
            ++s_->destroyed;
            s_->log.push_back("destroyed");
        }
    }
    void OnAttachHost() override {
        Log("attach");
        if (s_ && s_->onAttach) s_->onAttach(*this);
    }
    void OnDetachHost() override { Log("detach"); }
    void DoWork() override {
        Log("work");
        if (s_ && s_->work) s_->work(*this);
    }
    void OnAttachChange(bool) override {}
    bool CanRun(SceneHost*) override { return !s_ || s_->canRun; }
    bool IsCheckedQ(SceneHost*) override { return s_ && s_->checked; }
    using VirtTool::SetHost;
    using VirtTool::TryInitTool;

private:
    void Log(const char* what) {
        if (s_) s_->log.push_back(what);
    }
    ToolScript* s_;
};

// A construction record whose construct function answers the tool as a VirtTool.
template <class T>
CtorInfo ToolCtor() {
    CtorInfo ci;
    ci.construct = [](void* mem) -> void* { return static_cast<VirtTool*>(new (mem) T()); };
    ci.destroy = [](void* obj) { static_cast<T*>(static_cast<VirtTool*>(obj))->~T(); };
    ci.size = int32_t(sizeof(T));
    return ci;
}

// An undo record owned by the test: it counts references and never deletes itself.
struct CountedRecord final : IUndoInfo {
    int refs = 0;
    int AddRef() override { return ++refs; }
    int Release() override { return --refs; }
    void Redo() override {}
    void Undo() override {}
    void AddMemUsage(double&, double&, double&) override {}
};

// A scene's own input-tool host: tools by id, no references held.
class SceneInputTools final : public InputToolHost {
public:
    SceneHost* scene = nullptr;
    SceneView* view = nullptr;
    std::map<int, InputTool*> tools;
    void AddInputTool(InputTool* tool) override { tools[tool->GetInputToolID()] = tool; }
    bool RemoveInputTool(InputTool* tool) override {
        auto it = tools.find(tool->GetInputToolID());
        if (it == tools.end() || it->second != tool) return false;
        tools.erase(it);
        return true;
    }
    InputTool* FindInputTool(int id) override {
        auto it = tools.find(id);
        return it == tools.end() ? nullptr : it->second;
    }
    SceneHost* GetSceneHost() override { return scene; }
    SceneView* GetSceneView() override { return view; }
};

// A counted input tool that logs its connection notices.
class TestInputTool final : public RefCounted<InputTool> {
public:
    explicit TestInputTool(int id, std::vector<std::string>* log = nullptr) : log_(log) {
        SetInputToolID(id);
    }
    void OnConnectInputTool() override { Log("connect"); }
    void OnDisconnectInputTool() override {
        Log("disconnect");
        if (onDisconnect) onDisconnect(*this);
    }
    bool MaybeSelectObjects() override { return selectOnPress; }
    using InputTool::GetWindow;
    using InputTool::SetInputToolID;

    std::function<void(TestInputTool&)> onDisconnect;
    bool selectOnPress = false;

private:
    void Log(const char* what) {
        if (log_) log_->push_back(what);
    }
    std::vector<std::string>* log_;
};

} // namespace zel::test
