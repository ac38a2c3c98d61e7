#pragma once
// `Tensor`: a symmetric 3x3 matrix of doubles (six stored elements), used to sum outer products of
// directions and read their principal axes. Value type; nothing allocates or throws.

#include "platform/core/geom/Vector.h"

namespace zel {

struct Tensor {
    // xx, xy, xz, yy, yz, zz
    double a[6] = {0, 0, 0, 0, 0, 0};

    void Zero() { *this = Tensor(); }
    // Becomes the outer product v v^T.
    void Square(const FVector& v);
    Tensor operator+(const Tensor& b) const;
    Tensor& operator+=(const Tensor& b);
    Tensor operator*(double s) const;
    // Diagonal element i (0 xx, 1 yy, 2 zz).
    double Diag(int i) const { return i == 0 ? a[0] : (i == 1 ? a[3] : a[5]); }
    double At(int r, int c) const;
    // The unit eigenvector of eigenvalue number `which`, eigenvalues numbered in ascending order
    // (2 = the largest). When `value` is not null it receives that eigenvalue. A zero tensor gives
    // the x axis.
    FVector EigenVector(int which, double* value) const;
};

} // namespace zel
