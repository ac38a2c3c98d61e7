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
    // Takes the four components in storage order {x, y, z, w}, as they stand (no normalising).
    void SetQuaternion(float q0, float q1, float q2, float q3) {
        x = q0;
        y = q1;
        z = q2;
        w = q3;
    }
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
    // Becomes this transform followed by `x`, applied in the space this transform maps into
    // (*this = x * *this).
    CTransform& WorldTransform(const CTransform& x) { return *this = x * *this; }
    // Becomes this transform followed by the rotation `r` about the origin of the space it maps into.
    CTransform& WorldRotate(const CRotation& r);
    // The transform that undoes this one: Inverse().Apply(Apply(p)) == p up to rounding (scale 0
    // gives infinite values).
    CTransform Inverse() const;
    bool IdentityQ() const { return scale == 1.0f && rot == CRotation() && trans == FVector(); }
    bool operator==(const CTransform& b) const {
        return scale == b.scale && rot == b.rot && trans == b.trans;
    }
    bool operator!=(const CTransform& b) const { return !(*this == b); }
};

} // namespace zel
