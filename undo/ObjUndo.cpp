#include "undo/ObjUndo.h"

#include "framework/SceneHost.h"
#include "undo/IUndoHost.h"

namespace zel {

void* UndoCastTo(IUndoInfo* rec, const GUID& iid) {
    // Records from outside the library may lack the secondary interface; they answer nothing.
    auto* cast = dynamic_cast<IUndoCast*>(rec);
    return cast ? cast->CastTo(iid) : nullptr;
}

temp_refptr<ObjUndo> ObjUndo::Simplify() {
    return temp_refptr<ObjUndo>(this);
}

SceneHost* ObjUndo::GetHost() {
    return host;
}

void ObjUndo::NoAnimation() {}

void* ObjUndo::CastTo(const GUID&) {
    return nullptr;
}

temp_refptr<ObjUndo> ObjUndo::AddIt(bool notify, int cmdId) {
    // Everything below works on the pruned record r: for a composite that may be one child, and the
    // notice then covers only what changed.
    temp_refptr<ObjUndo> r = RemoveUnchanged();
    if (!r) return temp_refptr<ObjUndo>();
    SceneHost* sceneHost = r->GetHost();
    if (!sceneHost) return temp_refptr<ObjUndo>();
    temp_refptr<ObjUndo> s = r->Simplify();
    sceneHost->GetUndoHost()->AddUndo(s.get(), cmdId);
    if (notify) r->NotifyHost();
    return s;
}

} // namespace zel
