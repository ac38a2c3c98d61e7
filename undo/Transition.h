#pragma once
// Transition: a named switch with two states, off (false) and on (true), that drags other
// transitions along. For each state it keeps a list of implications (target, target state): when
// this transition reaches state s, every target of list s is sent to its state. Parent and child
// links, XOR links and free implications are all such entries:
//   C child of P:      (P, on) in C's list 1 and (C, off) in P's list 0;
//   A XOR B:           (B, off) in A's list 1 and (A, off) in B's list 1;
//   A going to s sends B to t: (B, t) in A's list s.
// Each entry holds one reference of its target, so linked transitions keep each other alive until
// the entries between them are removed (RemoveImplications).
//
// SetState spreads depth first: the implied changes run before the transition's own; a transition
// already inside SetState (busy) ignores further requests, which stops cycles. With an action list
// the changes are queued as SetStateActions (deepest first) instead of being made. An exception from
// a notice or an implied change passes through; every busy depth it passes is lowered again.
//
// Counted (RefObjBase, count starts at 0); CastTo answers null for a plain Transition. One thread.

#include "platform/core/CString.h"
#include "platform/core/Maps.h"
#include "platform/core/PtrIDGenerator.h"
#include "platform/core/RefObj.h"
#include "platform/core/RefPtr.h"
#include "platform/core/TAry.h"

namespace zel {

class BitStream;

class Transition : public RefObjBase, public WithCastTo {
public:
    // A deferred action of an action list.
    class Action : public RefObjBase {
    public:
        virtual bool Perform() = 0;
    };

    // Sends its target (one reference held) to its state, with no list, and answers true.
    class SetStateAction final : public Action {
    public:
        SetStateAction(Transition* target, bool state) : target_(target), state_(state) {}
        bool Perform() override;
        Transition* GetTarget() const { return target_.get(); }
        bool GetState() const { return state_; }

    private:
        refptr<Transition> target_;
        bool state_;
    };

    // Actions queued by SetState with a list, performed later in queue order.
    class ActionList {
    public:
        // Appends the action (a reference is taken).
        void AddAction(Action* a) { actions_.Add(a); }
        // Performs each action in order; the actions stay in the list.
        void Perform();
        // Releases every action (count 0).
        void Flush() { actions_.Empty(); }
        int Count() const { return actions_.Count(); }
        Action* operator[](int i) const { return actions_[i]; }

    private:
        RefTAry<Action> actions_;
    };

    // One implication: `target` is sent to `state`.
    struct Entry {
        using zel_relocatable = void;
        refptr<Transition> target;
        bool state = false;
    };

    explicit Transition(bool state);
    // Copies the name, the state and both lists (same targets, a reference each); count 0, not busy.
    Transition(const Transition& o);
    Transition& operator=(const Transition&) = delete;
    ~Transition() override;

    // A new transition in state off with that name, one reference for the caller.
    static temp_refptr<Transition> Create(const cstring& name);

    void* CastTo(const GUID& iid) override;

    virtual void OnLeave0() {}
    virtual void OnLeave1() {}
    virtual void OnArrive0() {}
    virtual void OnArrive1() {}
    // Changes the state with its implications; a null list means at once.
    virtual void SetState(bool state, ActionList* list);

    bool GetState() const { return state_; }
    const cstring& GetName() const { return name_; }
    void SetName(const cstring& name) { name_ = name; }
    // The implications of a state (read only).
    aryptr<const Entry> GetImplications(bool state) const { return lists_[state].View(); }
    int GetBusyDepth() const { return busy_; }

    // Relations. Refused silently: on itself, duplicates, contradictions of the target's rules.
    void AddChild(Transition* child);
    void AddXOr(Transition* other);
    void AddImplication(bool state, Transition* target, bool targetState);
    // Removes the first entry (target, targetState) of list `state`.
    void RemoveImplication(bool state, Transition* target, bool targetState);
    // Removes every entry whose target is `target` from both lists.
    void RemoveImplications(Transition* target);
    // Removes every entry of both lists and, from each target, its entries pointing back at this
    // transition: afterwards no link holds this transition or is held by it. The caller holds a
    // reference of this transition meanwhile.
    void RemoveAllImplications();
    // Drops each own entry (T, t) of list s for which T's list t holds (this, not s).
    void RemoveInconsistencies();

    bool HasImplication(bool state, const Transition* target, bool targetState) const;
    bool IsParentOf(const Transition* child) const;
    bool IsXOrWith(const Transition* other) const;
    // The parent, or null (no reference added).
    Transition* GetParent() const;
    // Appends the children (a reference each) in list 0 order; `out` is not emptied.
    void GetChildren(RefTAry<Transition>& out) const;

    // Both lists: a 32-bit count, then per entry the target's id (-1 when the generator holds none)
    // and one state bit. Reading appends the entries whose id names a numbered transition (others
    // are consumed and dropped), then RemoveInconsistencies. ErrorX when the data ends early.
    void WriteImplications(BitStream& s, PtrIDGenerator<Transition>& ids) const;
    void ReadImplications(BitStream& s, PtrIDGenerator<Transition>& ids);
    // Re-targets every entry whose target the map holds to the target's image.
    void CopyImplications(PtrMap<Transition, Transition*>& map);

protected:
    // Changes the state without implications (queued with a list).
    void InternalSetState(bool state, ActionList* list);

private:
    void Arrive(bool state);
    int FindEntry(bool state, const Transition* target, bool targetState) const;
    void Append(bool state, Transition* target, bool targetState);

    cstring name_;
    TAry<Entry> lists_[2];
    bool state_;
    int busy_ = 0;
};

} // namespace zel
