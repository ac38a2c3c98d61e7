#pragma once
// `Area`: the area of the 3-D triangle a, b, c (half the length of (b - a) x (c - a)), in double.

#include "platform/core/geom/Vector.h"

#include <cmath>

namespace zel {

inline double Area(const FVector& a, const FVector& b, const FVector& c) {
    const double ux = double(b.x) - a.x, uy = double(b.y) - a.y, uz = double(b.z) - a.z;
    const double vx = double(c.x) - a.x, vy = double(c.y) - a.y, vz = double(c.z) - a.z;
    const double nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
    return 0.5 * std::sqrt(nx * nx + ny * ny + nz * nz);
}

} // namespace zel
