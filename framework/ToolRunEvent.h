#pragma once
// The tool-run event: sent through the core event dispatcher, from the shell's event source, when
// a tool starts (VirtTool::Run), before it attaches. Nothing in the library listens to it.

#include "platform/core/EventDispatcher.h"
#include "platform/core/Guid.h"

namespace zel {

class SceneHost;
class VirtTool;

// {4EDCB338-8D1E-4124-8D60-9F3304AAACFC}
inline constexpr GUID IID_ToolRunEvent = MakeGuid("{4EDCB338-8D1E-4124-8D60-9F3304AAACFC}");

struct ToolRunEvent final : VirtEvent {
    ToolRunEvent(SceneHost* h, VirtTool* t) : host(h), tool(t) {}
    SceneHost* host; // may be null
    VirtTool* tool;

    void* CastTo(const GUID& iid) override { return iid == IID_ToolRunEvent ? this : nullptr; }
    const GUID& GetIID() override { return IID_ToolRunEvent; }
};

} // namespace zel
