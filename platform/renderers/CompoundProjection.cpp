/*
 * Combines projection, view and object transform into one matrix, which acts on a point from right
 * to left, and maps object points through it to window pixels.
 */
#include "platform/renderers/CompoundProjection.h"

#include "platform/renderers/VirtRenderer.h"

namespace zel {

namespace {

constexpr float kHalf = 0.5f;

} // namespace

void PrepareCompound(VirtRenderer& renderer, const CTransform& objectXForm, CompoundProjection& out) {
    ProjMat proj;
    ViewMat view;
    // Resetting first leaves the 1 x 1 viewport in place for a renderer that is not a
    // RendererView.
    out = CompoundProjection();
    if (auto* v = dynamic_cast<RendererView*>(&renderer))
        v->GetView(proj, view, out.x0, out.y0, out.width, out.height);
    out.matrix = proj * (view * ViewMat(objectXForm));
}

FVector TransformPoint(const CompoundProjection& c, const FVector& p) {
    FVector q = c.matrix.ApplyProjective(p);
    float x = float(c.x0) + (q.x + 1.0f) * kHalf * float(c.width);
    // y is flipped: with a viewport at (100, 50) of 200 x 100, the point (0, 0) lands on (200,
    // 100), and q.y = 1 on y = 50.
    float y = float(c.y0) + (1.0f - q.y) * kHalf * float(c.height);
    return FVector(x, y, q.z);
}

} // namespace zel
