/*
 * Spreads on/off changes through a graph of implications and keeps that graph consistent. SetState
 * walks the list of the requested state, sends each target on first, then changes its own state
 * through Arrive or queues the change for ActionList::Perform. A busy depth, raised for the length
 * of the walk, ends cycles. The relation methods store parent, XOR and free links as plain
 * entries, and the queries recognise a relation by finding both of its halves. Reading appends
 * entries unchecked and removes contradictions afterwards.
 */
#include "undo/Transition.h"

#include "platform/core/BitStream.h"
#include "platform/core/ErrorX.h"

namespace zel {

namespace {

// One stored entry is a 32-bit target id and one state bit.
constexpr size_t kEntryBits = 32 + 1;

// Raises a busy depth for one scope, also when the scope is left by an exception.
class BusyScope {
public:
    explicit BusyScope(int& depth) : depth_(depth) { ++depth_; }
    ~BusyScope() { --depth_; }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    int& depth_;
};

} // namespace

bool Transition::SetStateAction::Perform() {
    // The null list makes the change immediate, implications included. If the target has already
    // reached the state, nothing happens.
    target_->SetState(state_, nullptr);
    return true;
}

void Transition::ActionList::Perform() {
    // The count is taken once, so actions added during the run are not performed by it. The second
    // bound covers a Flush from inside an action, and the local reference keeps the running action
    // alive through it.
    int n = actions_.Count();
    for (int i = 0; i < n && i < actions_.Count(); i++) {
        refptr<Action> a(actions_[i]);
        a->Perform();
    }
}

Transition::Transition(bool state) : state_(state) {}

// The copied links are one-sided: the targets get no entries for the copy. A copied child names
// its parent, yet IsParentOf is false until the parent also lists it.
Transition::Transition(const Transition& o) : RefObjBase(o), name_(o.name_), state_(o.state_) {
    lists_[0] = o.lists_[0];
    lists_[1] = o.lists_[1];
}

Transition::~Transition() = default;

temp_refptr<Transition> Transition::Create(const cstring& name) {
    Transition* t = new Transition(false);
    t->name_ = name;
    return temp_refptr<Transition>(t);
}

void* Transition::CastTo(const GUID&) {
    return nullptr;
}

// The state flips between the two notices, so GetState answers the old state in the leave notice
// and the new one in the arrive notice.
void Transition::Arrive(bool state) {
    if (state_)
        OnLeave1();
    else
        OnLeave0();
    state_ = state;
    if (state)
        OnArrive1();
    else
        OnArrive0();
}

// If A and B exclude each other and B is on, switching A on first sends B off, then A arrives.
// With a list, states stay unchanged during the walk, so a target reached by two paths is queued
// twice; the second action then finds nothing to do.
void Transition::SetState(bool state, ActionList* list) {
    if (state == state_ || busy_ != 0) return;
    BusyScope busy(busy_);
    int n = lists_[state].Count();
    for (int i = 0; i < n && i < lists_[state].Count(); i++) {
        // The copy holds a reference, so the target survives if a notice edits this list.
        Entry e = lists_[state][i];
        e.target->SetState(e.state, list);
    }
    if (state_ != state) {
        if (list)
            list->AddAction(new SetStateAction(this, state));
        else
            Arrive(state);
    }
}

// Does not look at the busy depth, so a subclass can call it during SetState; the second state
// comparison there covers that case.
void Transition::InternalSetState(bool state, ActionList* list) {
    if (state == state_) return;
    if (list)
        list->AddAction(new SetStateAction(this, state));
    else
        Arrive(state);
}

int Transition::FindEntry(bool state, const Transition* target, bool targetState) const {
    const TAry<Entry>& l = lists_[state];
    for (int i = 0; i < l.Count(); i++)
        if (l[i].target.get() == target && l[i].state == targetState) return i;
    return -1;
}

void Transition::Append(bool state, Transition* target, bool targetState) {
    Entry e;
    e.target = target;
    e.state = targetState;
    lists_[state].Add(e);
}

bool Transition::HasImplication(bool state, const Transition* target, bool targetState) const {
    return FindEntry(state, target, targetState) >= 0;
}

// Refused when the target's own rule would send this transition back: "A on sends B on" is not
// added while "B on sends A off" exists.
void Transition::AddImplication(bool state, Transition* target, bool targetState) {
    if (!target || target == this) return;
    if (HasImplication(state, target, targetState)) return;
    if (target->HasImplication(targetState, this, !state)) return;
    Append(state, target, targetState);
}

// Each half of the link is tested and added separately, so an existing half is completed rather
// than duplicated.
void Transition::AddChild(Transition* c) {
    if (!c || c == this) return;
    if (!c->HasImplication(true, this, true) && !HasImplication(true, c, false)) c->Append(true, this, true);
    if (!HasImplication(false, c, false) && !c->HasImplication(false, this, true)) Append(false, c, false);
}

void Transition::AddXOr(Transition* b) {
    if (!b || b == this) return;
    if (!HasImplication(true, b, false) && !b->HasImplication(false, this, false)) Append(true, b, false);
    if (!b->HasImplication(true, this, false) && !HasImplication(false, b, false))
        b->Append(true, this, false);
}

void Transition::RemoveImplication(bool state, Transition* target, bool targetState) {
    int i = FindEntry(state, target, targetState);
    if (i >= 0) lists_[state].RemoveAt(i);
}

void Transition::RemoveImplications(Transition* target) {
    // Walking backwards keeps the indices of unvisited entries valid after a removal.
    for (TAry<Entry>& l : lists_)
        for (int i = l.Count() - 1; i >= 0; --i)
            if (l[i].target.get() == target) l.RemoveAt(i);
}

void Transition::RemoveAllImplications() {
    for (TAry<Entry>& l : lists_) {
        TAry<Entry> old;
        // The entries move to a local array, which keeps every target alive while its own lists
        // are edited.
        old.Swap(l);
        for (Entry& e : old)
            if (e.target.get() != this) e.target->RemoveImplications(this);
    }
}

// Only this side's entry goes; the target's opposing rule stays. The index does not advance after
// a removal, since the next entry has moved into its place.
void Transition::RemoveInconsistencies() {
    for (int s = 0; s < 2; s++) {
        TAry<Entry>& l = lists_[s];
        for (int i = 0; i < l.Count();) {
            const Entry& e = l[i];
            if (e.target->HasImplication(e.state, this, s == 0))
                l.RemoveAt(i);
            else
                i++;
        }
    }
}

bool Transition::IsParentOf(const Transition* c) const {
    return c && HasImplication(false, c, false) && c->HasImplication(true, this, true);
}

bool Transition::IsXOrWith(const Transition* b) const {
    return b && HasImplication(true, b, false) && b->HasImplication(true, this, false);
}

Transition* Transition::GetParent() const {
    // XOR entries in list 1 carry state off, so the state test skips them.
    for (const Entry& e : lists_[1])
        if (e.state && e.target->HasImplication(false, this, false)) return e.target.get();
    return nullptr;
}

void Transition::GetChildren(RefTAry<Transition>& out) const {
    for (const Entry& e : lists_[0])
        if (!e.state && e.target->HasImplication(true, this, true)) out.Add(e.target.get());
}

void Transition::WriteImplications(BitStream& s, PtrIDGenerator<Transition>& ids) const {
    for (const TAry<Entry>& l : lists_) {
        s.Put32(uint32_t(l.Count()));
        for (const Entry& e : l) {
            s.Put32(uint32_t(ids.GetID(e.target.get())));
            s.PutBit(e.state);
        }
    }
}

void Transition::ReadImplications(BitStream& s, PtrIDGenerator<Transition>& ids) {
    for (int list = 0; list < 2; list++) {
        uint32_t n = s.Get32();
        // The bits needed are tested before anything is appended from this list: 3 entries need 99
        // bits.
        if (n && !s.Underflow(size_t(n) * kEntryBits)) throw ErrorX("Implication count beyond the data");
        for (uint32_t i = 0; i < n; i++) {
            uint32_t id = s.Get32();
            bool state = s.GetBit();
            // An id written as -1 reads back as the largest unsigned value and fails this test.
            // The state bit has been consumed by then, which keeps the stream in step.
            if (id < uint32_t(ids.Count())) Append(list == 1, ids.GetPtr(int(id)), state);
        }
    }
    // Targets read later still have incomplete lists, so of two contradicting entries the one read
    // second is dropped.
    RemoveInconsistencies();
}

// Used on copied transitions, this turns links to the originals into links among the copies;
// targets the map lacks stay as they are.
void Transition::CopyImplications(PtrMap<Transition, Transition*>& map) {
    for (TAry<Entry>& l : lists_)
        for (Entry& e : l)
            if (Transition** to = map.Find(e.target.get())) e.target = *to;
}

} // namespace zel
