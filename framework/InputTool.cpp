/*
 * Moves a tool between hosts and finds its scene, view, pane, camera and undo host by asking the
 * current host anew on each call. The host pointer is therefore the one link to the rest of the
 * program: while it is null the lookups answer null and the actions do nothing. A tool needs a
 * non-zero id before it can connect, because hosts file tools by that id.
 */
#include "framework/InputTool.h"

#include "framework/CmdNames.h"
#include "framework/InputToolHost.h"
#include "framework/RunTool.h"
#include "framework/SceneHost.h"
#include "framework/SceneView.h"
#include "framework/ViewPane.h"
#include "platform/core/Warnings.h"
#include "undo/IUndoHost.h"

namespace zel {

void* InputToolCast::CastTo(const GUID&) {
    return nullptr;
}

InputTool::~InputTool() {
    // Derived parts are already destroyed here, so a virtual call made on the tool during this
    // step runs the version of InputTool.
    UnuseInputTool(this);
}

void InputTool::MouseDown(IPoint) {
    if (MaybeSelectObjects()) SelectObjects();
}

int InputTool::GetPropertyPageID() {
    return -1;
}
void InputTool::OnActivateInputTool() {}
void InputTool::OnDeactivateInputTool() {}
void InputTool::OnConnectInputTool() {}
void InputTool::OnDisconnectInputTool() {}
void InputTool::OnViewChanged() {}
bool InputTool::CompatibleWithPaneQ(const GUID& paneIid) {
    return paneIid == IID_ViewPane3D;
}
bool InputTool::MaybeSelectObjects() {
    return false;
}

void InputTool::SelectObjects() {
    SceneHost* scene = host_ ? host_->GetSceneHost() : nullptr;
    if (!scene) return;
    // With 5 objects of which 2 are selected, the first test ends the call; with none selected the
    // command runs; an empty scene stops at the second test.
    if (scene->GetObjCount(true) != 0 || scene->GetObjCount(false) == 0) return;
    if (CmdInfo* cmd = GetCmdNames()->Find(0, strptr("Select All Objects")))
        RunTool(scene, cmd->id, RunFlags());
}

void InputTool::ConnectInputTool(InputToolHost* host) {
    if (id_ == 0) {
        AddWarning("Call SetInputToolID before calling ConnectInputTool", true);
        return;
    }
    if (host == host_) return;
    if (host_) {
        // The notice comes before the removal, while host_ still names the old host, so an
        // override can still reach the old scene and view.
        OnDisconnectInputTool();
        host_->RemoveInputTool(this);
    }
    // Set before AddInputTool and the notice, so OnConnectInputTool already sees the new host.
    host_ = host;
    if (host) {
        host->AddInputTool(this);
        OnConnectInputTool();
    }
}

void InputTool::DisconnectInputTool() {
    if (!host_ || disconnecting_) return;
    disconnecting_ = true;
    OnDisconnectInputTool();
    InputToolHost* old = host_;
    // Cleared before the removal, so the tool already counts as unconnected while the old host
    // lets go of it.
    host_ = nullptr;
    old->RemoveInputTool(this);
    disconnecting_ = false;
}

void InputTool::AddUndo(IUndoInfo* record) {
    SceneHost* scene = host_ ? host_->GetSceneHost() : nullptr;
    if (scene) scene->GetUndoHost()->AddUndo(record, id_);
}

QWindow* InputTool::GetWindow() {
    SceneView* view = host_ ? host_->GetSceneView() : nullptr;
    ViewPane* pane = view ? view->GetActivePane() : nullptr;
    return pane ? pane->GetWindow() : nullptr;
}

ViewPane3D* InputTool3D::GetPane3D() {
    InputToolHost* host = GetInputToolHost();
    SceneView* view = host ? host->GetSceneView() : nullptr;
    return view ? CastPane3D(view->GetActivePane()) : nullptr;
}

QCamera* InputTool3D::GetCamera() {
    ViewPane3D* pane = GetPane3D();
    return pane ? pane->GetPaneCamera() : nullptr;
}

} // namespace zel
