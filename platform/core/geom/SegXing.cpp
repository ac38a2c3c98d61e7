/*
 * Solves the two line equations by Cramer's rule; the float overload widens its points and
 * forwards.
 */
#include "platform/core/geom/SegXing.h"

#include <cmath>

namespace zel {

bool SegXing(const DPoint& a0, const DPoint& a1, const DPoint& b0, const DPoint& b1, double& ta, double& tb) {
    const DPoint da = a1 - a0, db = b1 - b0, d0 = b0 - a0;
    const double denom = da.x * db.y - da.y * db.x;
    if (denom == 0.0 || !std::isfinite(denom)) return false;
    const double sa = (d0.x * db.y - d0.y * db.x) / denom;
    const double sb = (d0.x * da.y - d0.y * da.x) / denom;
    // The negated form also refuses a NaN parameter, and ta and tb are written only after this
    // test has passed.
    if (!(sa >= 0.0 && sa <= 1.0 && sb >= 0.0 && sb <= 1.0)) return false;
    ta = sa;
    tb = sb;
    return true;
}

bool SegXing(const FPoint& a0, const FPoint& a1, const FPoint& b0, const FPoint& b1, double& ta, double& tb) {
    return SegXing(DPoint(a0.x, a0.y), DPoint(a1.x, a1.y), DPoint(b0.x, b0.y), DPoint(b1.x, b1.y), ta, tb);
}

} // namespace zel
