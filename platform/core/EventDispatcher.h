#pragma once
// The event dispatcher of the core library.
//
// An event is an object whose class derives from VirtEvent: CastTo answers the event itself for its
// own id and null otherwise, GetIID answers that id. Events are sent by reference, usually built on
// the stack; the dispatcher does not keep them. A source is any pointer that identifies a sender
// (an undo host, the shell); RemoveSource tells the dispatcher that a source is gone.
//
// The stand-in delivers each event synchronously to the attached listeners (in attach order) and
// records {id, source} of every event sent, and every removed source, for tests to read and clear.
// Only the latest 4096 records of each kind are kept, so that a long-running host does not grow
// without end. Listeners attached or detached during a delivery take effect from the next event.
// Thread-safe; listeners run on the sending thread without a lock held.

#include <functional>
#include <vector>

#include "platform/core/Guid.h"

namespace zel {

class VirtEvent {
public:
    virtual void* CastTo(const GUID& iid) = 0;
    virtual const GUID& GetIID() = 0;

protected:
    ~VirtEvent() = default;
};

struct RecordedEvent {
    GUID iid;           // GetIID() of the event
    const void* source; // null for an event sent without a source
    bool fromSource;    // sent through the send-from-source operation
};

class EventDispatcher {
public:
    using Listener = std::function<void(const void* source, VirtEvent& event)>;

    // Sends an event without a source.
    void Send(VirtEvent& event);
    // Sends an event from `source`.
    void Send(const void* source, VirtEvent& event);
    void SendFrom(const void* source, VirtEvent& event) { Send(source, event); }
    // The source is gone; later events from it are still delivered (the sender decides).
    void RemoveSource(const void* source);

    // Attaches a listener; answers an id for DetachListener.
    int AttachListener(Listener listener);
    void DetachListener(int id);

    // Test probes.
    std::vector<RecordedEvent> GetRecorded() const;
    std::vector<const void*> GetRemovedSources() const;
    void ClearRecorded();
    // Clears the records and detaches every listener.
    void Reset();

private:
    friend EventDispatcher& GetEventDispatcher();
    EventDispatcher() = default;
    void Deliver(const void* source, bool fromSource, VirtEvent& event);
    struct State;
    State& S() const;
};

EventDispatcher& GetEventDispatcher();

} // namespace zel
