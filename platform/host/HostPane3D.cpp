/*
 * Keeps the pane's reference count, interface casts, list of camera transitions and picking entry
 * points. Requests about transitions, camera changes and picking are logged before they act, so
 * the log shows them even when they come to nothing. A change that begins is passed on to the
 * transitions, while its end is only logged.
 */
#include "platform/host/HostPane3D.h"

#include <algorithm>

#include "framework/SceneHost.h"
#include "platform/host/HostRenderPicker.h"

namespace zel::host {

int HostPane3D::Release() {
    int n = --refs_;
    if (n == 0) delete this;
    return n;
}

void* HostPane3D::CastTo(const GUID& iid) {
    // Each base class has its own address inside the object, so the cast must come before the
    // conversion to void*, and the caller must cast back to exactly the interface it asked for. No
    // reference is added.
    if (iid == IID_ViewPane3D) return static_cast<ViewPane3D*>(this);
    if (iid == IID_WithPicking) return static_cast<WithPicking*>(this);
    if (iid == IID_PaneGenCamera && genCamera_) return static_cast<PaneGenCamera*>(this);
    return nullptr;
}

void HostPane3D::AddAnimClient(CamTransition* client) {
    Record("AddAnimClient");
    clients_.push_back(refptr<CamTransition>(client));
}

void HostPane3D::RemoveAnimClient(CamTransition* client) {
    Record("RemoveAnimClient");
    auto it = std::find(clients_.begin(), clients_.end(), client);
    if (it == clients_.end()) return;
    refptr<CamTransition> keep = *it; // released after the list no longer holds it
    clients_.erase(it);
}

void HostPane3D::BeginCamChange(int kind, int arg) {
    Record("BeginCamChange(" + std::to_string(kind) + "," + std::to_string(arg) + ")");
    // Each transition may remove itself; walk a copy.
    std::vector<refptr<CamTransition>> clients = clients_;
    for (const refptr<CamTransition>& c : clients)
        c->CamChanged(kind);
}

void HostPane3D::EndCamChange(int kind) {
    Record("EndCamChange(" + std::to_string(kind) + ")");
}

void HostPane3D::CreatePicker(refptr<VirtPicker>& out) {
    Record("CreatePicker");
    out = new HostRenderPicker;
}

void HostPane3D::Pick(VirtPicker* picker, const IPoint& window) {
    Record("Pick(" + std::to_string(window.x) + "," + std::to_string(window.y) + ")");
    auto* own = dynamic_cast<HostRenderPicker*>(picker);
    if (!own) return;
    TAry<DuTrans*> objs;
    // The list is fetched even when the picker has its own objects; PickAt decides which list
    // counts.
    if (scene_) scene_->GetObjs(objs, false, ObjMask());
    own->PickAt(genCamera_.get(), window, aryptr<DuTrans* const>(objs.Items(), objs.Count()));
}

} // namespace zel::host
