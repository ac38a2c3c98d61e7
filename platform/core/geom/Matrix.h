#pragma once
// 4x4 float matrices: `ViewMat` (an affine view or model transform) and `ProjMat` (a projection).
// Row-major, m[r][c]; points are column vectors: p' = M * (p, 1). Value types; nothing throws.

#include "platform/core/geom/Transform.h"
#include "platform/core/geom/Vector.h"

namespace zel {

struct Mat4 {
    float m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};

    float* operator[](int r) { return m[r]; }
    const float* operator[](int r) const { return m[r]; }
    Mat4 operator*(const Mat4& b) const;
    // The affine image of p (the fourth row is ignored).
    FVector Apply(const FVector& p) const;
    // The projected image of p: divided by the fourth coordinate (left as is when that is 0).
    FVector ApplyProjective(const FVector& p) const;
};

struct ViewMat : Mat4 {
    ViewMat() = default;
    explicit ViewMat(const CTransform& t) { Set(t); }
    // Becomes the matrix of the transform: rotation scaled, translation in the last column.
    void Set(const CTransform& t);
};

struct ProjMat : Mat4 {
    // A perspective projection with the given focal scales and near and far distances along -z.
    void SetPerspective(float sx, float sy, float znear, float zfar);
};

} // namespace zel
