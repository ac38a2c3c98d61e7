/*
 * Supplies the default behaviour for renderers without mesh drawing. Drawing calls do nothing,
 * while the pair and packed-colour calls reduce to AddVert and SetColor, so a renderer that
 * overrides those gets the combined forms too.
 */
#include "platform/renderers/VirtRenderer.h"

namespace zel {

VirtRenderer::~VirtRenderer() = default;

void w3dmode(VirtRenderer& r) {
    r.DepthTestOn();
}

void viewortho(VirtRenderer& r, float left, float right, float bottom, float top, float znear, float zfar) {
    r.SetProjection(ProjMat::Ortho(left, right, bottom, top, znear, zfar));
}

void VirtRenderer::DrawTriangle(const VRVert&, const VRVert&, const VRVert&, int) {}
void VirtRenderer::SetFaceNormal(const FVector&) {}
void VirtRenderer::DrawSegment(const VRVert&, const VRVert&, int) {}
int VirtRenderer::GetMode() const {
    return mode_;
}
void VirtRenderer::SetMode(int mode) {
    mode_ = mode;
}
void VirtRenderer::BeginWireFaces() {}
void VirtRenderer::EndWireFaces() {}
void VirtRenderer::BeginLineList() {}
void VirtRenderer::EndLineList() {}
void VirtRenderer::AddVert(const VRVert&, int) {}
void VirtRenderer::AddVerts(const VRVert& a, const VRVert& b, int fmt) {
    AddVert(a, fmt);
    AddVert(b, fmt);
}
void VirtRenderer::AddVertPos(const FVector&) {}
// Channels are unpacked from the low byte up and scaled by 255: 0xFF0000FF becomes (1, 0, 0, 1),
// opaque red.
void VirtRenderer::SetPackedColor(uint32_t abgr) {
    const float c[4] = {float(abgr & 0xff) / 255.0f, float((abgr >> 8) & 0xff) / 255.0f,
                        float((abgr >> 16) & 0xff) / 255.0f, float((abgr >> 24) & 0xff) / 255.0f};
    SetColor(c);
}

void DrawWireFace(VirtRenderer& r, DuFace*, VRVert* const verts, int fmt, int edgeFlags) {
    // The modulo wraps round the triangle: bit 1 joins corners 2 and 0. Edge flags 5 add two
    // lines, 1-2 and 0-1.
    for (int k = 0; k < 3; k++)
        if (edgeFlags & (1 << k)) r.AddVerts(verts[(k + 1) % 3], verts[(k + 2) % 3], fmt);
}

} // namespace zel
