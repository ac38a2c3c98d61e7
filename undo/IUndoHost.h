#pragma once
// IUndoHost: the undo list of one scene, and the position that separates the steps in effect (below
// GetPos) from the steps taken back (from GetPos on).
//
// Made by CreateUndoHost for the host executable; a scene host hands it out through GetUndoHost.
// Every change of the list is announced with the undo-host event (UndoHostEvent.h) through the core
// event dispatcher, from the host's event source.
//
// Ownership: AddUndo, AddPending and a token's AddUndo take their own reference to the record; the
// caller keeps its own and may drop it at once. A null record is accepted and ignored. Additions made
// while the host is disabled or busy (running records for Undo, Redo, Clear, a token's end or the redo
// of pending records) are dropped silently, the caller's reference unaffected.
//
// Re-entry: a record must not call back into its undo host. Should one do so anyway from its Undo or
// Redo, the host refuses the nested Undo, Redo, Clear, MergeFrom and additions, so that its lists stay
// consistent. A token may end while records run (a tool stopped by the undo of its invocation record).
//
// Errors: no operation reports one (Undo and Redo answer whether they did something). An exception
// thrown by a record passes through; the host's busy and disabled counters are restored on the way.
// In debug builds the lists are checked after every change (assert).
//
// One thread; no lock.

#include "undo/IUndoInfo.h"

namespace zel {

class IUndoHost;

// A token of an undo host: the steps a running tool files through it are removed together when the
// token's last reference goes. With `keep` true (the default) they vanish without being undone; with
// `keep` false the steps still in effect are first undone, latest first, each with the records
// attached to it (as Undo would).
//
// NewToken hands out a token with count 0; its holder takes the first reference. A token holds no
// reference to its host. Should the host be destroyed first, the token is detached from it: its
// AddUndo then files nothing and its end does nothing.
class UndoHostToken {
public:
    virtual int AddRef() = 0;
    // At 0 the token ends (its steps are removed, see above) and is destroyed.
    virtual int Release() = 0;
    // The host's AddUndo with `rec`, `cmdId` and this token's id.
    virtual void AddUndo(IUndoInfo* rec, int cmdId) = 0;
    // Whether the token's steps stay in effect when it ends (true) or are undone first (false).
    virtual void SetKeep(bool keep) = 0;

protected:
    virtual ~UndoHostToken() = default;
};

class IUndoHost {
public:
    virtual int AddRef() = 0;
    // At 0 the host is destroyed: its event source is removed from the dispatcher and every record
    // it holds is released.
    virtual int Release() = 0;
    // Takes back the step below GetPos. False when nothing was done (nothing to undo, disabled, or
    // called from inside a record the host is running).
    virtual bool Undo() = 0;
    // Puts back the step at GetPos. False when nothing was done (as for Undo).
    virtual bool Redo() = 0;
    // The number of steps.
    virtual int GetNumUndos() = 0;
    // The position: 0 <= GetPos() <= GetNumUndos().
    virtual int GetPos() = 0;
    // Removes every step.
    virtual void Clear() = 0;
    // The record of step i, without a new reference; null for an index out of range.
    virtual IUndoInfo* GetUndo(int i) = 0;
    // The command id step i was filed under; -1 for an index out of range.
    virtual int GetCmdId(int i) = 0;
    // The host's identity as a source of the core event dispatcher.
    virtual void* GetEventSource() = 0;
    // A new token (count 0, see UndoHostToken). Token ids start at 1 and are never reused.
    virtual UndoHostToken* NewToken() = 0;
    // Appends a record that is redone with the next added step and from then on undone and redone
    // with it. Ignored when null or while the host is disabled. Sends no event.
    virtual void AddPending(IUndoInfo* rec) = 0;
    // Drops the pending records and the records attached to steps whose secondary interface answers
    // `iid`. Sends no event.
    virtual void RemoveByIID(const GUID& iid) = 0;
    // Adds a step without a token; the redo tail is dropped first.
    virtual void AddUndo(IUndoInfo* rec, int cmdId) = 0;
    // Adds a step filed under the token with id `tokenId` (0: none).
    virtual void AddUndo(IUndoInfo* rec, int cmdId, int tokenId) = 0;
    // Adds an empty marker step and returns its marker (no new reference: the step holds it), or null
    // when nothing could be added. Later steps are joined to it by MergeFrom.
    virtual IUndoInfo* BeginGroup() = 0;
    // Joins the marker's step and every later step filed without a token into one step under
    // `cmdId` (a ManyUndoes of their records; records attached to the joined steps go into it in the
    // order Redo ran them). Does nothing while some step is taken back or when the marker is not in
    // the list.
    virtual void MergeFrom(IUndoInfo* marker, int cmdId) = 0;
    // Drops old steps until more than `bytes` bytes are freed; the 5 most recent steps in effect,
    // the steps taken back and the steps filed under a token are spared.
    virtual void Purge(int bytes) = 0;
    // Adds the step list and every step's record to the running totals (IUndoInfo::AddMemUsage).
    virtual void AddMemUsage(double& used, double& allocated, double& blocks) = 0;
    // Disable and Enable nest: the host ignores additions, undo, redo and clearing until every
    // Disable has been matched. An Enable without a matching Disable is ignored.
    virtual void Disable() = 0;
    virtual void Enable() = 0;

protected:
    virtual ~IUndoHost() = default;
};

// A new undo host with empty lists, position 0 and count 0; the caller takes the first reference.
IUndoHost* CreateUndoHost();

// Files `a` and `b` as one step under `cmdId`: nothing when both are null, the other one alone when
// one is null, otherwise a pair whose Undo undoes `b` before `a`. Nothing when `host` is null.
void Add2Undos(IUndoHost* host, IUndoInfo* a, IUndoInfo* b, int cmdId);

// True exactly when neither is null, the host has a step, no step is taken back, and the last step's
// record is `rec`.
bool LastUndoQ(IUndoHost* host, IUndoInfo* rec);

} // namespace zel
