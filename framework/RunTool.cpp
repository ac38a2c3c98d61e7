/*
 * Turns a command id into a running, stopped or queried tool. Each command entry point resolves
 * the id first, then asks a factory for it: the scene's own with a host, the global registry's
 * without one. RunTool and UpdateUI fall back to input tools only when no factory answers, so a
 * factory hides an input tool of the same id. Both may create the tool through GetOrCreate,
 * whereas StopTool looks only at one that already exists.
 */
#include "framework/RunTool.h"

#include "framework/CmdNames.h"
#include "framework/HostClients.h"
#include "framework/InputToolHost.h"
#include "framework/SceneHost.h"
#include "framework/SceneView.h"
#include "framework/ToolFactory.h"
#include "framework/VirtTool.h"
#include "platform/core/RefCounted.h"
#include "platform/core/Timers.h"
#include "platform/core/Warnings.h"
#include "undo/IUndoInfo.h"

namespace zel {

namespace {

// The record of one tool invocation: undoing it stops the tool, once.
class InvocationUndo final : public RefCounted<IUndoInfo>, public IUndoCast {
public:
    explicit InvocationUndo(VirtTool* tool) : tool_(tool) {}
    void Redo() override {}
    void Undo() override {
        if (!tool_) return;
        // The local reference keeps the tool alive through StopRunning once the member is cleared.
        // Clearing first means that a nested or repeated Undo finds null and returns.
        refptr<VirtTool> keep = tool_;
        tool_ = nullptr;
        keep->StopRunning(false);
    }
    void AddMemUsage(double&, double&, double&) override {}
    void* CastTo(const GUID&) override { return nullptr; }

private:
    refptr<VirtTool> tool_;
};

InputTool* FindGlobalInputTool(int id) {
    // The global host is absent outside the subsystem's life: then no input tool answers.
    InputToolHost* global = GetGlobalInputToolHost();
    return global ? global->FindInputTool(id) : nullptr;
}

// `text` must contain %1, which is replaced by the name of the resolved id.
void WarnCannotExecute(int id, const char* text) {
    AddWarning(cstring(text).Replaced("%1", GetCmdName(id)), true);
}

// The tool's Run, measured: the scopes wrap exactly the run, not the factory's OnRun.
void MeasuredRun(VirtTool* tool, SceneHost* host) {
    ReportMemChange memory("");
    RealTimer timer;
    tool->Run(host);
}

} // namespace

bool RunTool(SceneHost* host, int cmd, RunFlags flags) {
    int id = GetCmdNames()->Resolve(cmd);
    if (!host) {
        VirtToolFactory* factory = GetToolFactory(id);
        if (factory && factory->GetFlags().AnyQ(TF_NO_DOCUMENT)) {
            refptr<VirtTool> tool = factory->GetOrCreate();
            // A refusal returns before the factory's OnRun, so OnRun follows actual runs only.
            if (!tool->CanRun(nullptr)) return true;
            MeasuredRun(tool, nullptr);
            factory->OnRun();
            return true;
        }
        if (factory) {
            if (flags.AnyQ(RUN_WARN))
                WarnCannotExecute(id, "Cannot execute \"%1\", because there is no document.");
            return true;
        }
        // With no scene there is no view to receive the input tool; the command is known, so it
        // succeeds without effect or warning.
        if (FindGlobalInputTool(id)) return true;
    } else if (VirtToolFactory* factory = host->FindToolFactory(id)) {
        refptr<VirtTool> tool = factory->GetOrCreate();
        // The host is asked before the attached check, so a refusal also keeps RUN_TOGGLE from
        // stopping a running tool.
        if (host->AcceptToolQ(tool) == 0) return true;
        if (tool->AttachedQ()) {
            // Stopping needs both the caller's RUN_TOGGLE and the tool's VT_TOGGLE; with either
            // missing, the attached tool runs on undisturbed. The stop passes keep = true, unlike
            // the undo record, which passes false.
            if (flags.AnyQ(RUN_TOGGLE) && tool->GetVtFlags().AnyQ(VT_TOGGLE)) tool->StopRunning(true);
            return true;
        }
        if (tool->CanRun(host)) {
            MeasuredRun(tool, host);
            factory->OnRun();
        }
        return true;
    } else if (InputTool* input = host->GetInputToolHost()->FindInputTool(id)) {
        // Without an active view nothing is set, yet the command still counts as handled.
        if (SceneView* view = host->GetActiveView()) view->SetInputTool(input);
        return true;
    }
    if (flags.AnyQ(RUN_WARN)) WarnCannotExecute(id, "Cannot execute \"%1\", because it doesn't exist.");
    return false;
}

bool StopTool(SceneHost* host, int cmd, bool keep) {
    int id = GetCmdNames()->Resolve(cmd);
    VirtToolFactory* factory = host ? host->FindToolFactory(id) : GetToolFactory(id);
    VirtTool* tool = factory ? factory->GetTool() : nullptr;
    if (!tool || !tool->AttachedQ()) return false;
    // This reference keeps the tool valid until StopRunning returns, even if stopping drops the
    // others.
    refptr<VirtTool> hold(tool);
    tool->StopRunning(keep);
    return true;
}

bool MaybeSetInputTool(SceneView* view, int inputToolId) {
    if (!view) return false;
    SceneHost* scene = view->GetSceneHost();
    // The lookup goes through the scene's registry alone; the global input-tool host is not
    // consulted.
    InputTool* tool = scene ? scene->GetInputToolHost()->FindInputTool(inputToolId) : nullptr;
    if (!tool) return false;
    view->SetInputTool(tool);
    return true;
}

bool MaybeSetInputTool(SceneView* view, InputTool* tool) {
    if (!view || !tool) return false;
    view->SetInputTool(tool);
    return true;
}

refptr<IUndoInfo> CreateInvocationUndo(VirtTool* tool) {
    return refptr<IUndoInfo>(new InvocationUndo(tool));
}

int GetToolID(const GUID& module, cstring name) {
    CmdInfo* rec = GetCmdNames()->Find(module, name);
    return rec ? rec->id : -1;
}

int GetToolID(cstring module, cstring name) {
    GUID guid;
    // Text that does not parse ends here, so the lookup never sees an unfilled GUID.
    if (!ParseGuid(module, guid)) return -1;
    return GetToolID(guid, name);
}

} // namespace zel

using namespace zel;

bool UpdateUI(SceneHost* host, int cmd, UIInfo* ui) {
    int id = GetCmdNames()->Resolve(cmd);
    if (!host) {
        VirtToolFactory* factory = GetToolFactory(id);
        if (!factory) {
            // When this returns false, `ui` has not been touched.
            if (!FindGlobalInputTool(id)) return false;
            ui->Enable(false);
            return true;
        }
        if (!factory->GetFlags().AnyQ(TF_NO_DOCUMENT)) {
            ui->Enable(false);
            return true;
        }
        factory->GetOrCreate()->GetUIInfo(nullptr, ui);
        return true;
    }
    if (VirtToolFactory* factory = host->FindToolFactory(id)) {
        factory->GetOrCreate()->GetUIInfo(host, ui);
        return true;
    }
    InputTool* tool = host->GetInputToolHost()->FindInputTool(id);
    if (!tool) return false;
    ui->Enable(true);
    // Without an active view the check state stays as the caller left it.
    if (SceneView* view = host->GetActiveView()) ui->SetCheck(view->GetInputTool() == tool);
    return true;
}
