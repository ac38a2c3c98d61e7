/*
 * Drives a tool through one start and stop. Run announces the tool, attaches it through SetHost
 * and hands over to TryInitTool, which does the work and turns a failure into a stop. Attaching
 * and detaching both pass through SetHost, so host_ and VT_ATTACHED change together there, and the
 * undo and stop paths rely on that pair. The remaining queries answer from the factory and fall
 * back to a neutral value without one.
 */
#include "framework/VirtTool.h"

#include "framework/CmdNames.h"
#include "framework/HostClients.h"
#include "framework/HostRegistries.h"
#include "framework/SceneHost.h"
#include "framework/Shell.h"
#include "framework/ToolFactory.h"
#include "framework/ToolRunEvent.h"
#include "framework/VtFlagScope.h"
#include "platform/core/ErrorX.h"
#include "platform/core/Log.h"
#include "platform/core/Memory.h"
#include "platform/core/Warnings.h"
#include "undo/IUndoHost.h"

namespace zel {

void* VirtTool::operator new(std::size_t size) {
    return malloc_chk(size);
}

void VirtTool::operator delete(void* block) noexcept {
    free_chk(block);
}

VirtTool::~VirtTool() {
    // Derived parts are already destroyed here, so OnDetachHost can no longer be called; logging
    // is all that is left.
    if (flags_.AnyQ(VT_ATTACHED) && LogEnabledQ()) LogLine("Tool destroyed before OnDetachHost called!");
}

void VirtTool::Run(SceneHost* host) {
    if (flags_.AnyQ(VT_RUNNING)) return;
    if (host && host->BusyQ()) return;
    if (flags_.AnyQ(VT_ATTACHED)) return;
    // Cleared on every exit: a start that raises must not leave the tool unable to run again.
    VtFlagScope running(*this, VT_RUNNING);
    if (CanRun(host)) {
        ToolRunEvent event(host, this);
        // Listeners get the event while the tool is still detached; a nested Run from one returns
        // at the VT_RUNNING test.
        GetEventDispatcher().SendFrom(GetShell()->GetEventSource(), event);
        SetHost(host);
        TryInitTool();
    }
}

void VirtTool::SetHost(SceneHost* host) {
    if (flags_.AnyQ(VT_IN_SET_HOST)) return;
    VtFlagScope inSetHost(*this, VT_IN_SET_HOST);
    if (host == host_) return;
    if (host_) {
        VtFlagScope detaching(*this, VT_DETACHING);
        host_->OnToolDetached(this);
        // host_ and VT_ATTACHED still describe the old host here, so AddUndo(record) keeps working
        // inside OnDetachHost.
        OnDetachHost();
    }
    host_ = host;
    // Set before the callbacks below, so they already find the tool attached.
    flags_.Put(VT_ATTACHED, host != nullptr);
    if (host) {
        host->OnToolAttached(this);
        OnAttachHost();
    }
}

void VirtTool::StopRunning(bool) {
    if (flags_.AnyQ(VT_IN_SET_HOST)) {
        AddWarning("VirtTool::StopRunning: Illegal call from SetHost", true);
        return;
    }
    SetHost(nullptr);
}

void VirtTool::GetUIInfo(SceneHost* host, UIInfo* ui) {
    ui->Enable(CanRun(host));
    ui->SetCheck(IsCheckedQ(host));
}

void* VirtTool::CastTo(const GUID& iid) {
    return iid == IID_VirtTool ? this : nullptr;
}

int VirtTool::GetCmdID() const {
    return factory_ ? factory_->GetCmdID() : -1;
}

HINSTANCE VirtTool::GetHInstance() const {
    return factory_ ? factory_->GetHInstance() : nullptr;
}

bool VirtTool::IsGlobal() const {
    return factory_ && factory_->GetFlags().AnyQ(TF_GLOBAL);
}

cstring VirtTool::GetRegistryKey() const {
    if (!factory_) return cstring();
    cstring key = GetAppRegistryKey();
    key << "\\" << GetCmdName(GetCmdID());
    return key;
}

void VirtTool::AddUndo(IUndoInfo* record) {
    if (flags_.AnyQ(VT_ATTACHED) && host_) host_->GetUndoHost()->AddUndo(record, GetCmdID());
}

void VirtTool::AddUndo(SceneHost* host, IUndoInfo* record) {
    // The flag is this tool's own, while `host` may differ from host_.
    if (flags_.AnyQ(VT_ATTACHED) && host) host->GetUndoHost()->AddUndo(record, GetCmdID());
}

bool VirtTool::TryInitTool() {
    cstring prefix = GetCmdName(GetCmdID());
    prefix << ": ";
    TempErrorPrefix scope(prefix);
    try {
        DoWork();
        // The base StopRunning clears VT_ATTACHED, so a one-shot tool returns false below unless
        // its factory has TF_NO_DOCUMENT.
        if (flags_.AnyQ(VT_ONE_SHOT)) StopRunning(true);
        bool noDocument = factory_ && factory_->GetFlags().AnyQ(TF_NO_DOCUMENT);
        return noDocument || flags_.AnyQ(VT_ATTACHED);
    } catch (const ErrorX& e) {
        // The prefix scope lies outside the try, so it still applies to this stop and the warning.
        StopRunning(false);
        AddWarning(e.GetMessage(), false);
        return false;
    } catch (...) {
        // Not ours to report: leave the host as before the start and let the caller see it.
        StopRunning(false);
        throw;
    }
}

} // namespace zel
