#pragma once
// ActiveSceneHostEvent: sent through the core event dispatcher (without a source) when the active
// scene host changes, by SetActiveSceneHost and by RemoveSceneHost of the active host.
// Id {25BCA832-546E-476E-A40E-4E13F7A0BB5F}. Built on the stack for the send; listeners must not
// keep it.

#include "platform/core/EventDispatcher.h"

namespace zel {

class SceneHost;

inline constexpr GUID IID_ActiveSceneHostEvent = MakeGuid("{25BCA832-546E-476E-A40E-4E13F7A0BB5F}");

class ActiveSceneHostEvent final : public VirtEvent {
public:
    ActiveSceneHostEvent(SceneHost* oldHost_, SceneHost* newHost_) : oldHost(oldHost_), newHost(newHost_) {}

    // The event itself for IID_ActiveSceneHostEvent, null for any other id.
    void* CastTo(const GUID& iid) override { return iid == IID_ActiveSceneHostEvent ? this : nullptr; }
    const GUID& GetIID() override { return IID_ActiveSceneHostEvent; }

    SceneHost* oldHost; // may be null
    SceneHost* newHost; // may be null
};

} // namespace zel
