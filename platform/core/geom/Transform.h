#pragma once
// Rigid-body-plus-scale transforms of the core library.
//
// `CRotation` is a unit quaternion {x, y, z, w} (identity {0, 0, 0, 1}); `CTransform` is
// {scale, rotation, translation} and maps a point p to Rotate(p * scale) + translation. Eight floats,
// compared float by float. Everything is by value; nothing allocates or throws.

#include "platform/core/geom/Vector.h"

namespace zel {

struct CRotation {
    float x = 0.0f, y = 0.0f, z = 0.0f, w = 1.0f;

    constexpr CRotation() = default;
    constexpr CRotation(float ax, float ay, float az, float aw) : x(ax), y(ay), z(az), w(aw) {}
    // The rotation by `angle` radians about `axis` (need not be unit length; a zero axis gives identity).
    CRotation(const FVector& axis, float angle);

    FVector Apply(const FVector& p) const;         // rotates p
    FVector UnApply(const FVector& p) const;       // rotates p back
    CRotation operator*(const CRotation& b) const; // first b, then this
    CRotation Inverse() const { return {-x, -y, -z, w}; }
    // The images of the three axes: the columns of the rotation matrix (scale 1).
    void UnApplyXYZ(FVector& ax, FVector& ay, FVector& az) const;
    bool operator==(const CRotation& b) const { return x == b.x && y == b.y && z == b.z && w == b.w; }
    bool operator!=(const CRotation& b) const { return !(*this == b); }
};

struct CTransform {
    float scale = 1.0f;
    CRotation rot;
    FVector trans;

    FVector Apply(const FVector& p) const { return rot.Apply(p * scale) + trans; }
    FVector UnApply(const FVector& p) const { return rot.UnApply(p - trans) / scale; }
    // Applies `b` first, then this.
    CTransform operator*(const CTransform& b) const;
    // Becomes this transform applied after the model transform `m` (*this = *this * m).
    CTransform& ModelTransform(const CTransform& m) { return *this = *this * m; }
    bool IdentityQ() const { return scale == 1.0f && rot == CRotation() && trans == FVector(); }
    bool operator==(const CTransform& b) const {
        return scale == b.scale && rot == b.rot && trans == b.trans;
    }
    bool operator!=(const CTransform& b) const { return !(*this == b); }
};

} // namespace zel
