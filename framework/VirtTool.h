#pragma once
// VirtTool: the base of every command that is not a mouse tool.
//
// A tool is made on demand by its VirtToolFactory (ToolFactory.h), which keeps it; it attaches to
// a scene host while it works (Run) and detaches when it stops (StopRunning). Tools are counted:
// the final class supplies AddRef and Release, and Release at zero deletes the tool. A tool's
// memory comes from the core's checked allocation (operator new/delete of this class), so that a
// tool built by its factory in malloc_chk memory is freed by the matching free_chk.
//
// Used from the host's thread only. Errors raised while a tool starts (DoWork) are turned into a
// warning and a cancelled stop; they never leave Run.

#include "platform/core/CString.h"
#include "platform/core/Guid.h"
#include "platform/core/QFlags.h"
#include "platform/win/Modules.h"

#include <cstddef>

namespace zel {

class SceneHost;
class UIInfo;
class IUndoInfo;
class VirtToolFactory;

enum _VTFlags : unsigned int {
    VT_IN_SET_HOST = 2,      // SetHost runs; guards it against re-entry
    VT_RUNNING = 4,          // Run starts the tool; guards Run against re-entry
    VT_TOGGLE = 8,           // running the command again stops the tool
    VT_ATTACHED = 16,        // the tool is attached to a host
    VT_ONE_SHOT = 32,        // TryInitTool stops the tool, keeping its work, right after DoWork
    VT_RESERVED_64 = 64,     // declared; nothing tests it
    VT_DETACHING = 128,      // the tool is leaving its old host
    VT_NO_WAIT_CURSOR = 256, // a modifying tool raises no wait cursor
};
using VTFlags = QFlags<_VTFlags, unsigned int>;

// Interface id answered by VirtTool::CastTo: {71BD0040-3895-11D3-AC45-00104B98EC2B}.
inline constexpr GUID IID_VirtTool = MakeGuid("{71BD0040-3895-11D3-AC45-00104B98EC2B}");

// The secondary interface of a tool: the interface for an id, or null.
class VirtToolCast {
public:
    virtual void* CastTo(const GUID& iid) = 0;

protected:
    ~VirtToolCast() = default;
};

class VirtTool : public VirtToolCast {
public:
    VirtTool() = default;
    VirtTool(const VirtTool&) = delete;
    VirtTool& operator=(const VirtTool&) = delete;

    virtual int AddRef() = 0;
    virtual int Release() = 0;
    // Logs "Tool destroyed before OnDetachHost called!" when the tool is still attached.
    virtual ~VirtTool();
    // The tool has just been attached to its host.
    virtual void OnAttachHost() = 0;
    // The tool is being detached; the host is still set.
    virtual void OnDetachHost() = 0;
    // The tool's own work at its start (called by TryInitTool); may throw ErrorX.
    virtual void DoWork() = 0;
    // Starts the tool on `host` (may be null): unless it is running, the host is busy or the tool
    // is attached, and when CanRun allows it, sends the tool-run event, attaches and initialises.
    virtual void Run(SceneHost* host);
    // Detaches the tool (`keep` is for derived tools); warns when called from inside SetHost.
    virtual void StopRunning(bool keep);
    // A notice derived tools give themselves from OnAttachHost (true) and OnDetachHost (false).
    virtual void OnAttachChange(bool attached) = 0;
    // Whether the tool can run now on `host` (may be null).
    virtual bool CanRun(SceneHost* host) = 0;
    // The checked state shown for the command.
    virtual bool IsCheckedQ(SceneHost* host) = 0;
    // Enable(CanRun(host)), then SetCheck(IsCheckedQ(host)).
    virtual void GetUIInfo(SceneHost* host, UIInfo* ui);

    // The tool itself for IID_VirtTool, null otherwise; derived tools extend it.
    void* CastTo(const GUID& iid) override;

    // The factory's command id; -1 without a factory.
    int GetCmdID() const;
    // The factory's module handle; null without a factory.
    HINSTANCE GetHInstance() const;
    // Whether the factory is shared by every scene (TF_GLOBAL); false without a factory.
    bool IsGlobal() const;
    void SetVtFlag(const VTFlags& flags, bool on) { flags_.Put(flags, on); }
    VTFlags GetVtFlags() const { return flags_; }
    bool AttachedQ() const { return flags_.AnyQ(VT_ATTACHED); }
    SceneHost* GetHost() const { return host_; }
    VirtToolFactory* GetFactory() const { return factory_; }
    // The application's registry key, "\" and the command's name; empty without a factory.
    cstring GetRegistryKey() const;
    // Hands `record` to the undo host of the tool's host under the command id; nothing while the
    // tool is detached. The undo host takes its own reference.
    void AddUndo(IUndoInfo* record);
    // The same with the undo host of `host`; also nothing while the tool is detached.
    void AddUndo(SceneHost* host, IUndoInfo* record);

    // Tool memory is the core's checked allocation (see the file comment).
    static void* operator new(std::size_t size);
    static void* operator new(std::size_t, void* place) noexcept { return place; }
    static void operator delete(void* block) noexcept;
    static void operator delete(void*, void*) noexcept {}

protected:
    // Moves the tool to `host` (null detaches): OnToolDetached/OnDetachHost on the old host, then
    // OnToolAttached/OnAttachHost on the new one. Re-entrant calls are ignored.
    void SetHost(SceneHost* host);
    // DoWork under the error prefix "<command name>: "; a one-shot tool is stopped (keep) after it.
    // True when the command needs no document or the tool is still attached. An ErrorX becomes a
    // warning (flag false) and a cancelled stop; any other exception also stops the tool (cancel)
    // and goes on to the caller.
    bool TryInitTool();

private:
    friend class VirtToolFactory;

    SceneHost* host_ = nullptr;
    VirtToolFactory* factory_ = nullptr;
    VTFlags flags_;
};

} // namespace zel
