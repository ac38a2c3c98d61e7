/*
 * Keeps symmetric matrices as six sums and finds their principal axes. EigenVector expands the six
 * elements through At into a full array, rotates that array towards diagonal form while gathering
 * the rotations in a second one, and picks a column of the latter by the rank of its eigenvalue.
 */
#include "platform/core/geom/Tensor.h"

#include <cmath>
#include <utility>

namespace zel {

void Tensor::Square(const FVector& v) {
    double x = v.x, y = v.y, z = v.z;
    a[0] = x * x;
    a[1] = x * y;
    a[2] = x * z;
    a[3] = y * y;
    a[4] = y * z;
    a[5] = z * z;
}

Tensor Tensor::operator+(const Tensor& b) const {
    Tensor r = *this;
    r += b;
    return r;
}

Tensor& Tensor::operator+=(const Tensor& b) {
    for (int i = 0; i < 6; i++)
        a[i] += b.a[i];
    return *this;
}

Tensor Tensor::operator*(double s) const {
    Tensor r = *this;
    for (double& e : r.a)
        e *= s;
    return r;
}

double Tensor::At(int r, int c) const {
    // Mirrored positions share one stored element: (1, 2) and (2, 1) both give a[4]. Both indices
    // must be 0 to 2.
    static const int idx[3][3] = {{0, 1, 2}, {1, 3, 4}, {2, 4, 5}};
    return a[idx[r][c]];
}

FVector Tensor::EigenVector(int which, double* value) const {
    // Cyclic Jacobi rotations: small, robust and exact enough for 3x3.
    double m[3][3], v[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (int r = 0; r < 3; r++)
        for (int c = 0; c < 3; c++)
            m[r][c] = At(r, c);
    for (int sweep = 0; sweep < 50; sweep++) {
        double off = m[0][1] * m[0][1] + m[0][2] * m[0][2] + m[1][2] * m[1][2];
        if (off < 1e-300) break;
        for (int p = 0; p < 2; p++)
            for (int q = p + 1; q < 3; q++) {
                // Skipping a zero element also keeps the division for theta defined.
                if (m[p][q] == 0.0) continue;
                double theta = (m[q][q] - m[p][p]) / (2.0 * m[p][q]);
                // The smaller root of t * t + 2 * theta * t - 1 = 0 turns by at most 45 degrees
                // and brings m[p][q] to zero. With both diagonal elements 2 and m[p][q] 1, theta
                // is 0, t is 1, and the diagonal becomes 1 and 3.
                double t = (theta >= 0 ? 1.0 : -1.0) / (std::fabs(theta) + std::sqrt(theta * theta + 1.0));
                double c = 1.0 / std::sqrt(t * t + 1.0), s = t * c;
                for (int k = 0; k < 3; k++) {
                    double mkp = m[k][p], mkq = m[k][q];
                    m[k][p] = c * mkp - s * mkq;
                    m[k][q] = s * mkp + c * mkq;
                }
                for (int k = 0; k < 3; k++) {
                    double mpk = m[p][k], mqk = m[q][k];
                    m[p][k] = c * mpk - s * mqk;
                    m[q][k] = s * mpk + c * mqk;
                }
                // Gathers the same column rotation, so column k of v stays paired with m[k][k].
                for (int k = 0; k < 3; k++) {
                    double vkp = v[k][p], vkq = v[k][q];
                    v[k][p] = c * vkp - s * vkq;
                    v[k][q] = s * vkp + c * vkq;
                }
            }
    }
    int order[3] = {0, 1, 2};
    for (int i = 0; i < 3; i++)
        for (int j = i + 1; j < 3; j++)
            if (m[order[j]][order[j]] < m[order[i]][order[i]]) std::swap(order[i], order[j]);
    if (which < 0) which = 0;
    if (which > 2) which = 2;
    int k = order[which];
    if (value) *value = m[k][k];
    return FVector(float(v[0][k]), float(v[1][k]), float(v[2][k]));
}

} // namespace zel
