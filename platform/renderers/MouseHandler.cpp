/*
 * Supplies the default handler behaviour: events are ignored, the yes/no queries answer false, and
 * destruction is reported to the host.
 */
#include "platform/renderers/MouseHandler.h"

namespace zel {

VirtMouseHandler::~VirtMouseHandler() {
    // The derived part is already destroyed here, so the host may use the pointer only to find and
    // drop its own copies.
    if (host_) host_->HandlerGone(this);
}

void VirtMouseHandler::SetViewport(int32_t, int32_t, int32_t, int32_t) {}
void VirtMouseHandler::MouseWheel(IPoint, int) {}
void VirtMouseHandler::MouseDown(IPoint) {}
void VirtMouseHandler::MouseMove(IPoint) {}
void VirtMouseHandler::MouseUp(IPoint, int) {}
bool VirtMouseHandler::WantsDoubleClickQ() {
    return false;
}
void VirtMouseHandler::MouseHover(IPoint) {}
void VirtMouseHandler::MouseDrag(IPoint, IPoint, IPoint) {}
void VirtMouseHandler::CancelMouse() {}
bool VirtMouseHandler::CapturesMouseQ() {
    return false;
}
bool VirtMouseHandler::WantsKeysQ() {
    return false;
}

} // namespace zel
