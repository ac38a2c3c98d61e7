#pragma once
// Test doubles for the undo tests: a scene host that records the two notices, instrumented records
// that count what is done to them, and stand-in objects and textures.

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "framework/SceneHost.h"
#include "platform/core/Guid.h"
#include "undo/IUndoHost.h"
#include "undo/IUndoInfo.h"

namespace zel::test {

// One call the fake scene host received.
struct HostCall {
    enum Kind { Prepare, Notify } kind;
    ObjMask channels;
    std::vector<DuTrans*> objs; // Notify only

    bool operator==(const HostCall& o) const {
        return kind == o.kind && channels == o.channels && objs == o.objs;
    }
};

std::ostream& operator<<(std::ostream& os, const HostCall& c);

inline HostCall PrepareCall(ObjMask m) {
    return HostCall{HostCall::Prepare, m, {}};
}
inline HostCall NotifyCall(std::vector<DuTrans*> objs, ObjMask m) {
    return HostCall{HostCall::Notify, m, std::move(objs)};
}

// A scene host that answers GetUndoHost and records PrepareChannels and NotifyObjsChanged; every
// other operation is unused by the undo records and fails the test when called.
class FakeSceneHost : public SceneHost {
public:
    explicit FakeSceneHost(IUndoHost* undoHost = nullptr) : undoHost_(undoHost) {}
    ~FakeSceneHost() override = default;

    std::vector<HostCall> calls;

    int CountObjs(bool, QFlags<_PropMaskEnum, unsigned int>) override;
    ITxtHost* GetTxtHost() override;
    int GetObjCount(bool) override;
    void GetObjs(TAry<DuTrans*>&, bool, const ObjMask&) override;
    void ReplaceSceneObjs(aryptr<DuTrans*>, aryptr<DuTrans*>) override;
    void NotifyChannelsChanged(void*, const ObjMask&) override;
    void NotifyObjsChanged(aryptr<DuTrans*> objs, const ObjMask& channels) override;
    void MakeChannelsAvailable(const ObjMask&, ChannelChangeListener*) override;
    void PrepareChannels(const ObjMask& channels) override;
    void AddChangeListener(ChannelChangeListener*) override;
    void RemoveChangeListener(ChannelChangeListener*) override;
    void FitToScreen() override;
    IUndoHost* GetUndoHost() override { return undoHost_; }
    VirtToolFactory* FindToolFactory(int) override;
    void OnToolAttached(VirtTool*) override;
    void OnToolDetached(VirtTool*) override;
    InputToolHost* GetInputToolHost() override;
    void AddDecoration(Decoration*) override;
    void RemoveDecoration(Decoration*) override;
    void DecorationChanged(Decoration*, const ObjMask&) override;
    void DrawTrans(DrawTransOpts&) override;
    SceneView* GetActiveView() override;
    aryptr<SceneView*> GetViews() override;
    bool BusyQ() override;
    SceneDocument* GetDocument() override;
    int AcceptToolQ(VirtTool*) override;

private:
    IUndoHost* undoHost_;
};

// Operations done to instrumented records, in the order they happened, across records.
struct OpLog {
    std::vector<std::string> ops; // "name.Undo", "name.Redo", "name.Destroy"
    void Add(const std::string& name, const char* op) { ops.push_back(name + "." + op); }
};

// What is done to an instrumented record; owned by the test, so it outlives the record.
struct RecordCounters {
    int addRefs = 0;
    int releases = 0;
    int undos = 0;
    int redos = 0;
    int refs = 0; // the present reference count
    bool destroyed = false;
};

// An instrumented record: counts AddRef, Release, Undo, Redo and its destruction, writes Undo, Redo and
// its destruction to a shared log, reports a fixed memory usage (bytes in use; twice that allocated;
// one block when not 0), answers one interface id when given one, and runs an optional hook inside
// Undo and Redo (to call back into an undo host).
class FakeRecord final : public IUndoInfo, public IUndoCast {
public:
    FakeRecord(std::string name, OpLog* log, RecordCounters* counters, double bytes = 0)
        : name_(std::move(name)), log_(log), c_(counters), bytes_(bytes) {}

    int AddRef() override {
        ++c_->addRefs;
        return ++c_->refs;
    }
    int Release() override {
        ++c_->releases;
        int n = --c_->refs;
        if (n == 0) delete this;
        return n;
    }
    void Redo() override {
        ++c_->redos;
        if (log_) log_->Add(name_, "Redo");
        if (onRedo) onRedo();
    }
    void Undo() override {
        ++c_->undos;
        if (log_) log_->Add(name_, "Undo");
        if (onUndo) onUndo();
    }
    void AddMemUsage(double& used, double& allocated, double& blocks) override {
        used += bytes_;
        allocated += 2 * bytes_;
        blocks += bytes_ > 0 ? 1 : 0;
    }
    void* CastTo(const GUID& iid) override { return answers_ && iid == iid_ ? this : nullptr; }

    void AnswerIID(const GUID& iid) {
        answers_ = true;
        iid_ = iid;
    }

    std::function<void()> onUndo;
    std::function<void()> onRedo;

private:
    ~FakeRecord() override {
        c_->destroyed = true;
        if (log_) log_->Add(name_, "Destroy");
    }

    std::string name_;
    OpLog* log_;
    RecordCounters* c_;
    double bytes_;
    bool answers_ = false;
    GUID iid_{};
};

// Stand-in scene objects: the records only pass DuTrans pointers along; the test value operations
// turn them back into these.
struct TestObj {
    int value = 0;
    int sel = 0;
};
inline DuTrans* AsTrans(TestObj* o) {
    return reinterpret_cast<DuTrans*>(o);
}
inline TestObj* AsObj(DuTrans* t) {
    return reinterpret_cast<TestObj*>(t);
}

} // namespace zel::test
