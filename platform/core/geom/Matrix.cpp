/*
 * Builds and applies 4x4 matrices for column vectors, so in a product the right-hand matrix acts
 * first. ViewMat::Set turns a transform into a matrix, the ProjMat builders make projections, and
 * Product flattens projection times view into the 16 floats that TransformXY reads.
 */
#include "platform/core/geom/Matrix.h"

#include <cmath>

namespace zel {

Mat4 Mat4::operator*(const Mat4& b) const {
    Mat4 r;
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++) {
            float s = 0.0f;
            for (int k = 0; k < 4; k++)
                s += m[i][k] * b.m[k][j];
            r.m[i][j] = s;
        }
    return r;
}

FVector Mat4::Apply(const FVector& p) const {
    return {m[0][0] * p.x + m[0][1] * p.y + m[0][2] * p.z + m[0][3],
            m[1][0] * p.x + m[1][1] * p.y + m[1][2] * p.z + m[1][3],
            m[2][0] * p.x + m[2][1] * p.y + m[2][2] * p.z + m[2][3]};
}

FVector Mat4::ApplyProjective(const FVector& p) const {
    FVector q = Apply(p);
    float w = m[3][0] * p.x + m[3][1] * p.y + m[3][2] * p.z + m[3][3];
    // A zero w has no finite image, so the undivided point is returned.
    return w != 0.0f ? q / w : q;
}

void ViewMat::Set(const CTransform& t) {
    FVector ax, ay, az;
    t.rot.UnApplyXYZ(ax, ay, az);
    FVector cols[3] = {ax * t.scale, ay * t.scale, az * t.scale};
    for (int r = 0; r < 3; r++) {
        for (int c = 0; c < 3; c++)
            m[r][c] = cols[c][r];
        m[r][3] = t.trans[r];
    }
    m[3][0] = m[3][1] = m[3][2] = 0.0f;
    m[3][3] = 1.0f;
}

void ProjMat::SetPerspective(float sx, float sy, float znear, float zfar) {
    *this = ProjMat();
    m[0][0] = sx;
    m[1][1] = sy;
    // With znear 1 and zfar 3 this row is (0, 0, -2, -3). At z = -1 it gives -1 over w = 1, so -1;
    // at z = -3 it gives 3 over w = 3, so 1.
    m[2][2] = (zfar + znear) / (znear - zfar);
    m[2][3] = 2.0f * zfar * znear / (znear - zfar);
    m[3][2] = -1.0f;
    m[3][3] = 0.0f;
}

namespace {
constexpr float kPi = 3.1415927f;
constexpr float kRadiansPerDegree = kPi / 180.0f;
} // namespace

// Each axis needs a nonzero extent, as it is a divisor. For left 0 and right 4 the x row scales by
// 0.5 and shifts by -1, taking 0 to -1 and 4 to 1.
ProjMat ProjMat::Ortho(float left, float right, float bottom, float top, float znear, float zfar) {
    ProjMat p;
    p.m[0][0] = 2.0f / (right - left);
    p.m[0][3] = -(right + left) / (right - left);
    p.m[1][1] = 2.0f / (top - bottom);
    p.m[1][3] = -(top + bottom) / (top - bottom);
    p.m[2][2] = -2.0f / (zfar - znear);
    p.m[2][3] = -(zfar + znear) / (zfar - znear);
    return p;
}

ProjMat ProjMat::Perspective(float fovyDegrees, float aspect, float znear, float zfar, float zoom) {
    float f = zoom / std::tan(fovyDegrees * 0.5f * kRadiansPerDegree);
    ProjMat p;
    p.SetPerspective(f / aspect, f, znear, zfar);
    return p;
}

// The fourth row stays untouched; scaling w as well would cancel out in the division.
void ProjMat::Scale(float sx, float sy, float sz) {
    const float s[3] = {sx, sy, sz};
    for (int r = 0; r < 3; r++)
        for (int c = 0; c < 4; c++)
            m[r][c] *= s[r];
}

void ProjMat::Product(const Mat4& view, float out[16]) const {
    Mat4 p = *this * view;
    for (int i = 0; i < 16; i++)
        out[i] = p.Element(i);
}

// Row 2 is skipped because depth is not returned. x and y come back undivided, so the caller
// divides by w after checking it.
void ProjMat::TransformXY(const float matrix[16], const FVector& p, float& x, float& y, float& w) {
    x = matrix[0] * p.x + matrix[1] * p.y + matrix[2] * p.z + matrix[3];
    y = matrix[4] * p.x + matrix[5] * p.y + matrix[6] * p.z + matrix[7];
    w = matrix[12] * p.x + matrix[13] * p.y + matrix[14] * p.z + matrix[15];
}

} // namespace zel
