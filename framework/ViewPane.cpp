#include "framework/ViewPane.h"

#include "platform/renderers/QWindow.h"

namespace zel {

void ViewPane::Close() {
    if (QWindow* w = GetWindow()) w->Close();
}

void* CastPane(ViewPane* pane, const GUID& iid) {
    // The cast interface is a sibling base of the pane object; reach it across the hierarchy.
    PaneCast* cast = dynamic_cast<PaneCast*>(pane);
    return cast ? cast->CastTo(iid) : nullptr;
}

ViewPane3D* CastPane3D(ViewPane* pane) {
    return static_cast<ViewPane3D*>(CastPane(pane, IID_ViewPane3D));
}

} // namespace zel
