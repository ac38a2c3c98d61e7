// The undo host: the step list of a scene, its tokens, pending records, groups and purging.
//
// Index of sections: step list helpers; tokens; the host (additions, undo and redo, clearing, tokens'
// end, groups, removal by interface, purging, memory); the validator; free functions.
//
// Two rules hold throughout:
// - Records run with `busy` or `disabled` raised, through scoped counters that are lowered on every
//   exit, so that a record calling back into the host is refused instead of corrupting the lists.
// - Steps leave the list before their records are released: a record's destructor may end a token or
//   otherwise reach the host, and must then find a consistent list.

#include "undo/IUndoHost.h"

#include <cassert>
#include <cstdint>

#include "platform/core/Bits.h"
#include "platform/core/EventDispatcher.h"
#include "platform/core/Guid.h"
#include "platform/core/RefCounted.h"
#include "platform/core/RefPtr.h"
#include "platform/core/TAry.h"
#include "undo/ManyUndoes.h"
#include "undo/NullUndo.h"
#include "undo/Undo2.h"
#include "undo/UndoArrays.h"
#include "undo/UndoHostEvent.h"

namespace zel {
namespace {

// Purge spares this many of the most recent steps in effect (steps 0..pos - 1 are in effect).
constexpr int kPurgeSparedSteps = 5;

struct UndoStep {
    RefTAry<IUndoInfo> attached; // committed together with the step
    refptr<IUndoInfo> main;      // never null in a step
    int32_t cmdId = -1;
    int32_t tokenId = 0; // 0: added without a token
};

// Raises a counter for the lifetime of the scope.
class CounterRaise {
public:
    explicit CounterRaise(int32_t& counter) : counter_(counter) { ++counter_; }
    ~CounterRaise() { --counter_; }
    CounterRaise(const CounterRaise&) = delete;
    CounterRaise& operator=(const CounterRaise&) = delete;

private:
    int32_t& counter_;
};

// References to a step's records, held while they run so that a record may remove its own step.
struct HeldStep {
    refptr<IUndoInfo> main;
    RefTAry<IUndoInfo> attached;

    explicit HeldStep(const UndoStep& step) : main(step.main) {
        for (int i = 0; i < step.attached.Count(); ++i)
            attached.Add(step.attached[i]);
    }

    // The step's own record first, then the attached ones, latest first.
    void Undo() {
        main->Undo();
        for (int i = attached.Count() - 1; i >= 0; --i)
            attached[i]->Undo();
    }

    // The reverse of Undo: the attached records in order, then the step's own.
    void Redo() {
        for (int i = 0; i < attached.Count(); ++i)
            attached[i]->Redo();
        main->Redo();
    }
};

class UndoHost;

class UndoHostTokenImpl final : public RefCounted<UndoHostToken> {
public:
    UndoHostTokenImpl(UndoHost* owner, int32_t tokenId) : host(owner), id(tokenId) {}

    void AddUndo(IUndoInfo* rec, int cmdId) override;
    void SetKeep(bool k) override { keep = k; }

    UndoHost* host; // no reference; cleared when the host goes first
    int32_t id;
    bool keep = true;

private:
    ~UndoHostTokenImpl() override;
};

class UndoHost final : public RefCounted<IUndoHost> {
public:
    UndoHost() = default;

    bool Undo() override;
    bool Redo() override;
    int GetNumUndos() override { return steps.Count(); }
    int GetPos() override { return pos; }
    void Clear() override;
    IUndoInfo* GetUndo(int i) override;
    int GetCmdId(int i) override;
    void* GetEventSource() override { return this; }
    UndoHostToken* NewToken() override;
    void AddPending(IUndoInfo* rec) override;
    void RemoveByIID(const GUID& iid) override;
    void AddUndo(IUndoInfo* rec, int cmdId) override { AddUndo(rec, cmdId, 0); }
    void AddUndo(IUndoInfo* rec, int cmdId, int tokenId) override;
    IUndoInfo* BeginGroup() override;
    void MergeFrom(IUndoInfo* marker, int cmdId) override;
    void Purge(int bytes) override;
    void AddMemUsage(double& used, double& allocated, double& blocks) override;
    void Disable() override { ++disabled; }
    void Enable() override;

    // The end of a token whose last reference went.
    void EndToken(UndoHostTokenImpl* token);

private:
    ~UndoHost() override;

    void DropRedoTail();
    void RemoveSteps(const IBitSet& marked);
    void SendEvent();
    void Validate() const;

    RefTAry<IUndoInfo> pending;
    TAry<UndoStep> steps;
    int32_t pos = 0;
    int32_t nextTokenId = 1;
    int32_t disabled = 0;
    int32_t busy = 0;
    TAry<UndoHostTokenImpl*> tokens; // live tokens, detached when the host goes first
};

// ---- tokens

void UndoHostTokenImpl::AddUndo(IUndoInfo* rec, int cmdId) {
    if (host) host->AddUndo(rec, cmdId, id);
}

UndoHostTokenImpl::~UndoHostTokenImpl() {
    if (host) host->EndToken(this);
}

// ---- the host

UndoHost::~UndoHost() {
    GetEventDispatcher().RemoveSource(GetEventSource());
    for (int i = 0; i < tokens.Count(); ++i)
        tokens[i]->host = nullptr;
    // Records released now must not reach a half-destroyed host.
    ++disabled;
    ++busy;
    TAry<UndoStep> gone;
    gone.Swap(steps);
    pos = 0;
    gone.Free();
    pending.Free();
}

void UndoHost::SendEvent() {
    UndoHostEvent event(this);
    GetEventDispatcher().Send(GetEventSource(), event);
}

void UndoHost::DropRedoTail() {
    if (pos >= steps.Count()) return;
    // The records that were pending when the first undone step was added are pending again.
    const RefTAry<IUndoInfo>& first = steps[pos].attached;
    for (int i = 0; i < first.Count(); ++i)
        pending.Add(first[i]);
    CounterRaise raise(disabled);
    TAry<UndoStep> tail;
    for (int i = pos; i < steps.Count(); ++i)
        tail.Add(std::move(steps[i]));
    steps.SetCount(pos);
    tail.Free();
}

void UndoHost::AddUndo(IUndoInfo* rec, int cmdId, int tokenId) {
    if (busy != 0 || disabled != 0) return;
    CounterRaise raise(disabled);
    if (!rec) return;
    DropRedoTail();
    UndoStep step;
    step.main = refptr<IUndoInfo>(rec);
    step.cmdId = cmdId;
    step.tokenId = tokenId;
    step.attached.Swap(pending);
    steps.Add(std::move(step));
    UndoStep& added = steps[steps.Count() - 1];
    for (int i = 0; i < added.attached.Count(); ++i)
        added.attached[i]->Redo();
    ++pos;
    Validate();
    SendEvent();
}

void UndoHost::AddPending(IUndoInfo* rec) {
    if (disabled != 0 || !rec) return;
    pending.Add(rec);
}

bool UndoHost::Undo() {
    // `busy` refuses a record that undoes or redoes from inside its own Undo or Redo: the step it
    // would reach is the one running, or one whose state the running one depends on.
    if (disabled != 0 || busy != 0) return false;
    CounterRaise raise(busy);
    if (pos == 0) return false;
    --pos;
    HeldStep(steps[pos]).Undo();
    Validate();
    SendEvent();
    return true;
}

bool UndoHost::Redo() {
    if (disabled != 0 || busy != 0 || pos == steps.Count()) return false;
    CounterRaise raise(busy);
    HeldStep held(steps[pos]);
    ++pos;
    held.Redo();
    Validate();
    SendEvent();
    return true;
}

void UndoHost::Clear() {
    if (disabled != 0 || busy != 0) return;
    if (steps.Count() > 0) {
        if (pos > 0) {
            pending.Free();
        } else {
            const RefTAry<IUndoInfo>& first = steps[0].attached;
            for (int i = 0; i < first.Count(); ++i)
                pending.Add(first[i]);
        }
        CounterRaise raiseDisabled(disabled);
        CounterRaise raiseBusy(busy);
        TAry<UndoStep> gone;
        gone.Swap(steps);
        pos = 0;
        gone.Free();
    }
    Validate();
    SendEvent();
}

IUndoInfo* UndoHost::GetUndo(int i) {
    if (i < 0 || i >= steps.Count()) return nullptr;
    return steps[i].main.get();
}

int UndoHost::GetCmdId(int i) {
    if (i < 0 || i >= steps.Count()) return -1;
    return steps[i].cmdId;
}

UndoHostToken* UndoHost::NewToken() {
    auto* token = new UndoHostTokenImpl(this, nextTokenId++);
    tokens.Add(token);
    return token;
}

void UndoHost::EndToken(UndoHostTokenImpl* token) {
    for (int i = 0; i < tokens.Count(); ++i) {
        if (tokens[i] == token) {
            tokens.RemoveAt(i);
            break;
        }
    }
    if (disabled != 0) return; // the token's steps stay for good
    CounterRaise raiseDisabled(disabled);
    CounterRaise raiseBusy(busy);
    IBitSet marked(steps.Count());
    int removedInEffect = 0;
    for (int i = steps.Count() - 1; i >= 0; --i) {
        if (steps[i].tokenId != token->id) continue;
        marked.Set(i);
        if (i < pos) {
            ++removedInEffect;
            if (!token->keep) {
                // The whole step is taken back, its attached records too, as Undo does: the records
                // leave the list and could not be undone later.
                HeldStep(steps[i]).Undo();
            }
        }
    }
    pos -= removedInEffect;
    RemoveSteps(marked);
    Validate();
    SendEvent();
}

void UndoHost::RemoveSteps(const IBitSet& marked) {
    TAry<UndoStep> gone;
    int kept = 0;
    for (int i = 0; i < steps.Count(); ++i) {
        if (marked.Get(i))
            gone.Add(std::move(steps[i]));
        else if (kept != i)
            steps[kept++] = std::move(steps[i]);
        else
            ++kept;
    }
    steps.SetCount(kept);
    gone.Free();
}

IUndoInfo* UndoHost::BeginGroup() {
    if (busy != 0 || disabled != 0) return nullptr;
    IUndoInfo* marker = CreateNullUndo();
    refptr<IUndoInfo> hold(marker);
    AddUndo(marker, 0, 0);
    return marker; // the step holds it
}

void UndoHost::MergeFrom(IUndoInfo* marker, int cmdId) {
    // While records run (busy) the merged step could not be added again: the joined records would be
    // lost, so nothing is merged.
    if (disabled != 0 || busy != 0 || pos != steps.Count() || !marker) return;
    int k = -1;
    for (int i = steps.Count() - 1; i >= 0; --i) {
        if (steps[i].main.get() == marker) {
            k = i;
            break;
        }
    }
    if (k < 0) return;
    // The joined list keeps every record of the collected steps in the order Redo runs them
    // (attached ones first, then the step's own), so that ManyUndoes undoes them in Undo's order;
    // records committed with the joined steps are not lost with them.
    RefTAry<IUndoInfo> list;
    IBitSet marked(steps.Count());
    for (int i = k; i < steps.Count(); ++i) {
        if (i != k && steps[i].tokenId != 0) continue;
        marked.Set(i);
        for (int a = 0; a < steps[i].attached.Count(); ++a)
            list.Add(steps[i].attached[a]);
        if (i != k) list.Add(steps[i].main.get());
    }
    {
        CounterRaise raise(disabled);
        RemoveSteps(marked);
        pos = steps.Count();
    }
    ManyUndoes* many = CreateManyUndoes(list);
    refptr<IUndoInfo> hold(many);
    AddUndo(many, cmdId, 0);
}

void UndoHost::RemoveByIID(const GUID& iid) {
    if (disabled != 0) return;
    CounterRaise raise(disabled);
    RefTAry<IUndoInfo> gone;
    auto filter = [&](RefTAry<IUndoInfo>& list) {
        RefTAry<IUndoInfo> kept;
        for (int i = 0; i < list.Count(); ++i) {
            if (UndoCastTo(list[i], iid))
                gone.Add(list[i]);
            else
                kept.Add(list[i]);
        }
        list.Swap(kept);
    };
    for (int i = 0; i < steps.Count(); ++i)
        filter(steps[i].attached);
    filter(pending);
    Validate();
    gone.Free();
}

void UndoHost::Purge(int bytes) {
    if (disabled != 0) return;
    CounterRaise raise(disabled);
    double used = 0, allocated = 0, blocks = 0;
    IBitSet marked(steps.Count());
    int removed = 0;
    // Spares the kPurgeSparedSteps most recent steps in effect and every step taken back.
    for (int i = 0; i < pos - kPurgeSparedSteps; ++i) {
        if (steps[i].tokenId != 0) continue;
        marked.Set(i);
        ++removed;
        steps[i].main->AddMemUsage(used, allocated, blocks);
        if (used > bytes) break;
    }
    RemoveSteps(marked);
    pos -= removed;
    Validate();
    SendEvent();
}

void UndoHost::AddMemUsage(double& used, double& allocated, double& blocks) {
    AddArrayUsage(steps, used, allocated, blocks);
    for (int i = 0; i < steps.Count(); ++i)
        steps[i].main->AddMemUsage(used, allocated, blocks);
}

void UndoHost::Enable() {
    // An Enable without its Disable would leave the host ignoring everything for good.
    if (disabled > 0) --disabled;
}

// ---- the validator

void UndoHost::Validate() const {
#ifndef NDEBUG
    assert(pos >= 0 && pos <= steps.Count());
    assert(disabled >= 0 && busy >= 0);
    for (int i = 0; i < steps.Count(); ++i) {
        const UndoStep& step = steps[i];
        assert(step.main);
        for (int a = 0; a < step.attached.Count(); ++a)
            assert(step.attached[a] != nullptr);
    }
    for (int i = 0; i < pending.Count(); ++i)
        assert(pending[i] != nullptr);
    for (int i = 0; i < tokens.Count(); ++i)
        assert(tokens[i]->host == this && tokens[i]->id > 0 && tokens[i]->id < nextTokenId);
#endif
}

} // namespace

// ---- free functions

IUndoHost* CreateUndoHost() {
    return new UndoHost();
}

void Add2Undos(IUndoHost* host, IUndoInfo* a, IUndoInfo* b, int cmdId) {
    if (!host || (!a && !b)) return;
    refptr<IUndoInfo> pair = MakeUndo2(a, b);
    host->AddUndo(pair.get(), cmdId);
}

bool LastUndoQ(IUndoHost* host, IUndoInfo* rec) {
    if (!host || !rec) return false;
    int n = host->GetNumUndos();
    return n > 0 && host->GetPos() == n && host->GetUndo(n - 1) == rec;
}

} // namespace zel
