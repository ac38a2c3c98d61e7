/*
 * Implements quaternion rotation and the joining and undoing of scaled rigid transforms. Products
 * apply the right operand first, and the transform operations build on the matching rotation ones.
 */
#include "platform/core/geom/Transform.h"

#include <cmath>

namespace zel {

CRotation::CRotation(const FVector& axis, float angle) {
    float len = axis.Length();
    if (len == 0.0f) return;
    // Dividing by the length here normalises the axis and scales it by the half-angle sine in one
    // step.
    float s = std::sin(angle * 0.5f) / len;
    x = axis.x * s;
    y = axis.y * s;
    z = axis.z * s;
    w = std::cos(angle * 0.5f);
}

FVector CRotation::Apply(const FVector& p) const {
    // v' = v + 2w (q x v) + 2 q x (q x v), with q the vector part.
    FVector q(x, y, z);
    FVector t = (q ^ p) * 2.0f;
    return p + t * w + (q ^ t);
}

FVector CRotation::UnApply(const FVector& p) const {
    return Inverse().Apply(p);
}

CRotation CRotation::operator*(const CRotation& b) const {
    return {w * b.x + x * b.w + y * b.z - z * b.y, w * b.y - x * b.z + y * b.w + z * b.x,
            w * b.z + x * b.y - y * b.x + z * b.w, w * b.w - x * b.x - y * b.y - z * b.z};
}

void CRotation::UnApplyXYZ(FVector& ax, FVector& ay, FVector& az) const {
    ax = Apply(FVector(1, 0, 0));
    ay = Apply(FVector(0, 1, 0));
    az = Apply(FVector(0, 0, 1));
}

CTransform CTransform::operator*(const CTransform& b) const {
    CTransform r;
    r.scale = scale * b.scale;
    r.rot = rot * b.rot;
    // The translation of b passes through this whole transform: with scale 2, no rotation and
    // translation (1, 0, 0), a b.trans of (3, 0, 0) becomes (7, 0, 0).
    r.trans = Apply(b.trans);
    return r;
}

CTransform& CTransform::WorldRotate(const CRotation& r) {
    CTransform turn;
    turn.rot = r;
    return WorldTransform(turn);
}

CTransform CTransform::Inverse() const {
    CTransform r;
    r.scale = 1.0f / scale;
    r.rot = rot.Inverse();
    r.trans = r.rot.Apply(trans) * -r.scale;
    return r;
}

} // namespace zel
