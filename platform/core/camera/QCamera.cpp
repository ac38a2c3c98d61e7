/*
 * Keeps the projection scales and the framing normalization, and builds both matrices lazily.
 * Setters mark them stale, and the getters call Update, which rebuilds them once.
 */
#include "platform/core/camera/QCamera.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <numbers>

namespace zel {

void QCamera::SetViewportSize(int w, int h) {
    width = std::max(w, 1);
    height = std::max(h, 1);
    UpdateScales();
    stale = true;
}

void QCamera::FrameSphere(const FVector& centre, float radius) {
    sphereCentre = centre;
    sphereRadius = radius;
    // The tiny addend keeps the divisor nonzero for radius 0. Radius 2 gives scale 0.5, and centre
    // (4, 0, 0) then gets offset (-2, 0, 0).
    normScale = 1.0f / (radius + std::copysign(FLT_MIN, radius));
    normOffset = centre * -normScale;
    stale = true;
}

void QCamera::Update() {
    if (!stale) return;
    const float hx = 1.0f / sx, hy = 1.0f / sy;
    proj_ = ProjMat::Ortho(-hx, hx, -hy, hy, -1.0f, 1.0f);
    const CRotation back = xform.rot.Inverse();
    // The translation is added after the rotation, so the offset must be rotated too.
    view_ = CTransform{normScale, back, back.Apply(normOffset)};
    stale = false;
}

const ProjMat& QCamera::GetProjection() {
    Update();
    return proj_;
}

const CTransform& QCamera::GetViewTransform() {
    Update();
    return view_;
}

void QCamera::UpdateScales() {
    const float aspect = float(width) / float(height);
    if (fov <= 0.0f) {
        sy = kOrthoScale;
    } else {
        // At 90 degrees half is 45 degrees and sy is 1; a 200 x 100 window then gets sx = 0.5.
        const float half = fov * (std::numbers::pi_v<float> / 180.0f) * 0.5f;
        sy = 1.0f / std::tan(half);
    }
    sx = sy / aspect;
}

} // namespace zel
