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
    // Element i in row-major order: element 2 is row 0, column 2; element 6 row 1, column 2.
    float& Element(int i) { return m[i / 4][i % 4]; }
    float Element(int i) const { return m[i / 4][i % 4]; }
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

    // The orthographic projection that maps the box [left, right] x [bottom, top] x [-znear, -zfar]
    // to [-1, 1] in x, y and z (w stays 1).
    static ProjMat Ortho(float left, float right, float bottom, float top, float znear, float zfar);
    // The perspective projection with the vertical angle of view `fovyDegrees`, the aspect ratio
    // (width / height), near and far distances along -z, and a zoom factor on both focal scales:
    // SetPerspective(f / aspect, f, znear, zfar) with f = zoom / tan(fovy / 2).
    static ProjMat Perspective(float fovyDegrees, float aspect, float znear, float zfar, float zoom);
    // Scales the projected coordinates: rows 0, 1 and 2 by sx, sy and sz.
    void Scale(float sx, float sy, float sz);
    // This projection times `view`, as 16 floats in row-major order.
    void Product(const Mat4& view, float out[16]) const;
    // x, y and w (rows 0, 1 and 3) of the 16 row-major floats `matrix` times (p, 1).
    static void TransformXY(const float matrix[16], const FVector& p, float& x, float& y, float& w);
};

} // namespace zel
