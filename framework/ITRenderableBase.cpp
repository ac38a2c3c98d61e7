#include "framework/ITRenderableBase.h"

#include "framework/SceneView.h"
#include "framework/ViewPane.h"

namespace zel {

// A part that dies while attached would leave the pane drawing a dead object.
ITRenderableBase::~ITRenderableBase() {
    RemoveRenderable();
}

void ITRenderableBase::AddRenderable(SceneView* view) {
    RemoveRenderable();
    if (!view) return;
    pane_ = CastPane3D(view->GetActivePane());
    if (pane_) pane_->AddRenderable(this);
}

void ITRenderableBase::RemoveRenderable() {
    if (!pane_) return;
    pane_->RemoveRenderable(this);
    pane_ = nullptr;
}

} // namespace zel
