#include "platform/renderers/VirtRenderer.h"

namespace zel {

VirtRenderer::~VirtRenderer() = default;

void w3dmode(VirtRenderer& r) {
    r.DepthTestOn();
}

void viewortho(VirtRenderer& r, float left, float right, float bottom, float top, float znear, float zfar) {
    r.SetProjection(ProjMat::Ortho(left, right, bottom, top, znear, zfar));
}

} // namespace zel
