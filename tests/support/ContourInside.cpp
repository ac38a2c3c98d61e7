/*
 * The constructor flattens the contours into one edge list and grows a box over their points.
 * Inside first rejects points by that box, then counts the edges crossed to the right of the
 * point.
 */
#include "tests/support/ContourInside.h"

#include <cmath>

namespace zel {

namespace {
// Fewer points than this enclose no area.
constexpr int kMinContourPoints = 3;
} // namespace

ContourInside::ContourInside(aryptr<const TAry<FPoint>> contours) {
    for (const TAry<FPoint>& c : contours) {
        if (c.Count() < kMinContourPoints) continue;
        for (int i = 0; i < c.Count(); ++i) {
            const FPoint& a = c[i];
            const FPoint& b = c[(i + 1) % c.Count()];
            if (!std::isfinite(a.x) || !std::isfinite(a.y) || !std::isfinite(b.x) || !std::isfinite(b.y))
                continue;
            edges_.push_back(Edge{a.x, a.y, b.x, b.y});
            box_.Add(a.x, a.y);
        }
    }
}

bool ContourInside::Inside(const FPoint& p) const {
    const double x = p.x, y = p.y;
    if (edges_.empty() || !std::isfinite(x) || !std::isfinite(y)) return false;
    if (x < box_.minx || x > box_.maxx || y < box_.miny || y > box_.maxy) return false;
    bool inside = false;
    for (const Edge& e : edges_) {
        // Half-open in y, so a vertex on the ray counts once.
        if ((e.y0 > y) == (e.y1 > y)) continue;
        // The test above leaves only edges whose two y values differ, so the divisor is not zero.
        // For the edge (4,0)-(4,4) and the point (1,2), xi is 4, which is > 1 and flips the
        // answer.
        const double xi = e.x0 + (y - e.y0) * (e.x1 - e.x0) / (e.y1 - e.y0);
        if (xi > x) inside = !inside;
    }
    return inside;
}

} // namespace zel
