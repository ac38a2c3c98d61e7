#pragma once
// Triangle helpers of the core library. Pure functions on values; nothing allocates or throws.

#include "platform/core/geom/Vector.h"

namespace zel {

// The unnormalised face normal (b - a) x (c - a): twice the triangle's area in length, pointing to
// the side from which a, b, c run counter-clockwise.
FVector Normal(const FVector& a, const FVector& b, const FVector& c);

// Normal(a, b, c) scaled to unit length; the zero vector for a degenerate triangle.
FVector UnitNormal(const FVector& a, const FVector& b, const FVector& c);

// Barycentric weights of p with respect to the triangle a, b, c (p projected into its plane):
// p ~ w.x a + w.y b + w.z c, summing to 1. A degenerate triangle gives (1/3, 1/3, 1/3).
FVector GetWeights(const FVector& a, const FVector& b, const FVector& c, const FVector& p);

// Corner weights of a triangle: each corner's interior angle divided by pi, so the three sum to 1.
// A degenerate triangle (a corner of zero length edges) gives (1/3, 1/3, 1/3).
FVector GetFWeights(const FVector& p0, const FVector& p1, const FVector& p2);

} // namespace zel
