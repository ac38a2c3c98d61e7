#pragma once
// UndoHostEvent: the event an undo host sends through the core event dispatcher, from its event
// source, after every change of its list: an undo or redo that did something, every added step
// (AddUndo, BeginGroup, the step MergeFrom adds), Clear, Purge and the end of a token. Never for
// AddPending, RemoveByIID, NewToken, Disable or Enable, nor for an operation refused because the host
// was disabled. Built on the stack for each sending; listeners must not keep it.

#include "platform/core/EventDispatcher.h"
#include "platform/core/Guid.h"

namespace zel {

class IUndoHost;

// {6867ED88-8A3F-4FA1-B1FB-7EF2BF7353EF}
inline constexpr GUID IID_UndoHostEvent = {
    0x6867ED88, 0x8A3F, 0x4FA1, {0xB1, 0xFB, 0x7E, 0xF2, 0xBF, 0x73, 0x53, 0xEF}};

class UndoHostEvent final : public VirtEvent {
public:
    explicit UndoHostEvent(IUndoHost* undoHost) : host(undoHost) {}

    // The event itself for IID_UndoHostEvent, null for any other id.
    void* CastTo(const GUID& iid) override { return iid == IID_UndoHostEvent ? this : nullptr; }
    const GUID& GetIID() override { return IID_UndoHostEvent; }

    IUndoHost* host; // the host whose list changed; no reference
};

} // namespace zel
