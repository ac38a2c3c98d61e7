#include "platform/core/geom/Orient2.h"

#include <cmath>

namespace zel {

namespace {

// Relative bound of the filter's rounding error: (3 + 16 eps) eps with eps = 2^-53.
constexpr double kFilterBound = 3.3306690738754716e-16;
// Terms of the exact determinant: two products of two-term differences, four partial products each,
// each product exact as two doubles.
constexpr int kTerms = 16;

// a + b = s + e exactly.
inline void TwoSum(double a, double b, double& s, double& e) {
    s = a + b;
    const double bv = s - a;
    const double av = s - bv;
    e = (a - av) + (b - bv);
}

// a * b = p + e exactly (no overflow, no underflow).
inline void TwoProduct(double a, double b, double& p, double& e) {
    p = a * b;
    e = std::fma(a, b, -p);
}

// Adds b to the non-overlapping expansion h[0..n) (increasing magnitude); answers the new length.
int GrowExpansion(double* h, int n, double b) {
    double q = b;
    for (int i = 0; i < n; ++i) {
        double s, e;
        TwoSum(q, h[i], s, e);
        h[i] = e;
        q = s;
    }
    h[n] = q;
    return n + 1;
}

// The exact determinant as a non-overlapping expansion h[0..n) of increasing magnitude; answers n.
int ExactExpansion(const DPoint& a, const DPoint& b, const DPoint& c, double* h) {
    double d[4][2]; // acx, bcy, acy, bcx as hi + lo
    TwoSum(a.x, -c.x, d[0][0], d[0][1]);
    TwoSum(b.y, -c.y, d[1][0], d[1][1]);
    TwoSum(a.y, -c.y, d[2][0], d[2][1]);
    TwoSum(b.x, -c.x, d[3][0], d[3][1]);
    double terms[kTerms];
    int t = 0;
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j) {
            double p, e;
            TwoProduct(d[0][i], d[1][j], p, e);
            terms[t++] = p;
            terms[t++] = e;
            TwoProduct(d[2][i], d[3][j], p, e);
            terms[t++] = -p;
            terms[t++] = -e;
        }
    int n = 0;
    for (double x : terms)
        n = GrowExpansion(h, n, x);
    return n;
}

int ExactSign(const DPoint& a, const DPoint& b, const DPoint& c) {
    double h[kTerms + 1];
    const int n = ExactExpansion(a, b, c, h);
    for (int i = n - 1; i >= 0; --i)
        if (h[i] != 0.0) return h[i] > 0.0 ? 1 : -1;
    return 0;
}

} // namespace

double Orient2Approx(const DPoint& a, const DPoint& b, const DPoint& c) {
    return (a.x - c.x) * (b.y - c.y) - (a.y - c.y) * (b.x - c.x);
}

double Orient2Value(const DPoint& a, const DPoint& b, const DPoint& c) {
    double h[kTerms + 1];
    const int n = ExactExpansion(a, b, c, h);
    double sum = 0.0;
    for (int i = 0; i < n; ++i)
        sum += h[i];
    return sum;
}

int Orient2Sign(const DPoint& a, const DPoint& b, const DPoint& c) {
    const double left = (a.x - c.x) * (b.y - c.y);
    const double right = (a.y - c.y) * (b.x - c.x);
    const double det = left - right;
    if (!std::isfinite(det)) return 0;
    const double bound = kFilterBound * (std::fabs(left) + std::fabs(right));
    if (det > bound) return 1;
    if (-det > bound) return -1;
    return ExactSign(a, b, c);
}

} // namespace zel
