#pragma once
// Bounding boxes: `TPBBox<T>` (2-D, min and max per axis) and `TVBBox<T>` (3-D).
//
// A new box is empty: its minimum is +3.4028235e38 (FLT_MAX) and its maximum -3.4028235e38 on
// every axis, so the first point added sets both. A box is empty when any extent is negative.

#include "platform/core/geom/Vector.h"

#include <cfloat>

namespace zel {

template <class T>
struct TPBBox {
    T minx = T(FLT_MAX), miny = T(FLT_MAX), maxx = T(-FLT_MAX), maxy = T(-FLT_MAX);

    void Clear() { *this = TPBBox(); }
    bool EmptyQ() const { return maxx < minx || maxy < miny; }
    void Add(T x, T y) {
        if (x < minx) minx = x;
        if (x > maxx) maxx = x;
        if (y < miny) miny = y;
        if (y > maxy) maxy = y;
    }
    void Add(const FPoint& p) { Add(T(p.x), T(p.y)); }
};

template <class T>
struct TVBBox {
    FVector min{FLT_MAX, FLT_MAX, FLT_MAX};
    FVector max{-FLT_MAX, -FLT_MAX, -FLT_MAX};

    void Clear() { *this = TVBBox(); }
    bool EmptyQ() const { return max.x < min.x || max.y < min.y || max.z < min.z; }
    void Add(const FVector& p) {
        for (int i = 0; i < 3; i++) {
            if (p[i] < min[i]) min[i] = p[i];
            if (p[i] > max[i]) max[i] = p[i];
        }
    }
    void Add(const TVBBox& b) {
        if (!b.EmptyQ()) {
            Add(b.min);
            Add(b.max);
        }
    }
    FVector Extent() const { return max - min; }
    FVector Center() const { return (min + max) * 0.5f; }
};

} // namespace zel
