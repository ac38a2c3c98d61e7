/*
 * Computes triangle normals and two kinds of corner weights: those that locate a point, and those
 * that follow the interior angles. Degenerate triangles get fixed fallback values instead of a
 * division by zero.
 */
#include "platform/core/geom/Geometry.h"

#include <cmath>

namespace zel {

FVector Normal(const FVector& a, const FVector& b, const FVector& c) {
    return (b - a) ^ (c - a);
}

FVector UnitNormal(const FVector& a, const FVector& b, const FVector& c) {
    FVector n = Normal(a, b, c);
    float len = n.Length();
    return len > 0.0f ? n * (1.0f / len) : FVector();
}

// Solves the 2 x 2 least-squares system for p - a = v * e0 + w * e1 by Cramer's rule. For a = (0,
// 0, 0), b = (1, 0, 0), c = (0, 1, 0), p = (0.25, 0.5, 0), v = 0.25 and w = 0.5, leaving 0.25 for
// a.
FVector GetWeights(const FVector& a, const FVector& b, const FVector& c, const FVector& p) {
    // Solved in double: the weights of nearly flat triangles stay usable.
    double e0[3] = {double(b.x) - a.x, double(b.y) - a.y, double(b.z) - a.z};
    double e1[3] = {double(c.x) - a.x, double(c.y) - a.y, double(c.z) - a.z};
    double d[3] = {double(p.x) - a.x, double(p.y) - a.y, double(p.z) - a.z};
    double d00 = 0, d01 = 0, d11 = 0, d20 = 0, d21 = 0;
    for (int i = 0; i < 3; i++) {
        d00 += e0[i] * e0[i];
        d01 += e0[i] * e1[i];
        d11 += e1[i] * e1[i];
        d20 += d[i] * e0[i];
        d21 += d[i] * e1[i];
    }
    double den = d00 * d11 - d01 * d01;
    if (!(std::fabs(den) > 0.0)) return FVector(1.0f / 3, 1.0f / 3, 1.0f / 3);
    double v = (d11 * d20 - d01 * d21) / den;
    double w = (d00 * d21 - d01 * d20) / den;
    return FVector(float(1.0 - v - w), float(v), float(w));
}

static double Angle(const FVector& at, const FVector& p, const FVector& q) {
    FVector u = p - at, v = q - at;
    double lu = u.Length(), lv = v.Length();
    // No angle exists at a zero-length edge; -1 can flag this because acos never returns a
    // negative value.
    if (lu == 0.0 || lv == 0.0) return -1.0;
    double c = double(u * v) / (lu * lv);
    // Rounding can push the cosine just past 1, where acos would give NaN.
    if (c > 1.0) c = 1.0;
    if (c < -1.0) c = -1.0;
    return std::acos(c);
}

FVector GetFWeights(const FVector& p0, const FVector& p1, const FVector& p2) {
    double a0 = Angle(p0, p1, p2), a1 = Angle(p1, p2, p0), a2 = Angle(p2, p0, p1);
    double sum = a0 + a1 + a2;
    if (a0 < 0 || a1 < 0 || a2 < 0 || !(sum > 0.0)) return FVector(1.0f / 3, 1.0f / 3, 1.0f / 3);
    // Dividing by the computed sum rather than pi absorbs rounding. A right isosceles triangle
    // gives 0.5, 0.25, 0.25.
    return FVector(float(a0 / sum), float(a1 / sum), float(a2 / sum));
}

} // namespace zel
