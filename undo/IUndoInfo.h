#pragma once
// IUndoInfo: one undoable change of a scene, the unit the undo host keeps in its list.
//
// Contract of every record:
// - Reference counted. A record starts with count 0; a factory that returns a plain pointer hands out
//   that count-0 record and the first holder's AddRef makes it 1. Release at 0 destroys the record.
// - Ownership after hand-off: whoever hands a record to an undo host (AddUndo, AddPending, a token)
//   keeps its own reference and may drop it at once; the undo host takes its own reference and
//   releases it when the step is cleared, purged, merged or dropped from the redo tail.
// - Redo after Undo puts the objects back into exactly the state they had when the change was made;
//   Undo after Redo gives back exactly the state before the change. The undo host calls them strictly
//   alternating, starting with Undo.
// - A record never calls back into the undo host from Redo, Undo or AddMemUsage. The host guards
//   against it (re-entrant additions, undos and redos are ignored while it runs records), but a record
//   that relies on this is wrong.
// - Single-threaded: counts change without a lock.

struct GUID; // platform/core/Guid.h

namespace zel {

class IUndoInfo {
public:
    // Adds a reference; returns the new count.
    virtual int AddRef() = 0;
    // Drops a reference; returns the new count. At 0 the record destroys itself.
    virtual int Release() = 0;
    // Puts the change into effect again.
    virtual void Redo() = 0;
    // Takes the change back.
    virtual void Undo() = 0;
    // Adds the record's memory to the running totals (bytes in use, bytes allocated, blocks);
    // never resets them.
    virtual void AddMemUsage(double& used, double& allocated, double& blocks) = 0;

protected:
    // Records are destroyed only through Release.
    virtual ~IUndoInfo() = default;
};

// The secondary interface that every record of the library carries beside IUndoInfo: it answers an
// interface id with the matching interface of the record, or null.
class IUndoCast {
public:
    virtual void* CastTo(const GUID& iid) = 0;

protected:
    ~IUndoCast() = default;
};

// Asks a record's secondary interface for `iid`. Null when `rec` is null, when the record carries no
// secondary interface (records made outside the library need not), or when it does not answer the id.
void* UndoCastTo(IUndoInfo* rec, const GUID& iid);

} // namespace zel
