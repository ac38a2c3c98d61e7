#pragma once
// ITRenderableBase: the part of an input tool that draws into a 3-D pane. It is attached to the
// active pane of one view at a time and holds a reference to that pane while attached.

#include "platform/core/RefPtr.h"

namespace zel {

class SceneView;
class ViewPane3D;

class ITRenderableBase {
public:
    ITRenderableBase() = default;
    ITRenderableBase(const ITRenderableBase&) = delete;
    ITRenderableBase& operator=(const ITRenderableBase&) = delete;
    // Detaches from the pane.
    virtual ~ITRenderableBase();

    ViewPane3D* GetPane() const { return pane_.get(); }

protected:
    // Detaches from the pane it is attached to, then attaches to the active pane of `view` when
    // that is a 3-D pane. A null view only detaches.
    void AddRenderable(SceneView* view);
    // Detaches from its pane, if any.
    void RemoveRenderable();

private:
    refptr<ViewPane3D> pane_;
};

} // namespace zel
