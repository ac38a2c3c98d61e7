/*
 * Turns lines into sides and tests whether each side is present in a triangulation as a path of
 * counted edges. SidesOf makes the list, CheckSideChains searches for one path per side, and
 * CheckLineTriang starts that search only when the triangulation's own check gives no message.
 * DistanceToLines stands apart and works on the raw lines.
 */
#include "tests/support/PlaneTriangCheck.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <set>
#include <utility>

namespace zel::test {

namespace {

using Key = std::pair<double, double>;

// Crossings rounded onto a vertex near a side's end can sit at the same parameter as the end (in
// double): a chain may stay level by this much, and step back by the tolerance.
constexpr double kAlongSlack = 1e-9;

Key KeyOf(const DPoint& p) {
    return {p.x, p.y};
}

} // namespace

std::vector<LineSide> SidesOf(aryptr<const TAry<FPoint>> lines, bool closed) {
    std::vector<LineSide> sides;
    for (const TAry<FPoint>& line : lines) {
        std::vector<DPoint> pts;
        for (const FPoint& f : line) {
            if (!std::isfinite(f.x) || !std::isfinite(f.y)) continue;
            const DPoint p(f.x, f.y);
            if (pts.empty() || !(pts.back() == p)) pts.push_back(p);
        }
        for (std::size_t i = 0; i + 1 < pts.size(); ++i)
            sides.push_back(LineSide{pts[i], pts[i + 1]});
        // When the last point equals the first, this adds a side of zero length, which
        // CheckSideChains skips.
        if (closed && pts.size() >= 2) sides.push_back(LineSide{pts.back(), pts.front()});
    }
    return sides;
}

std::string CheckSideChains(const DuPlaneTriang& t, const std::vector<LineSide>& sides,
                            ChainTolerance tolerance) {
    // Side ends are looked up by exact coordinates; the tolerance applies only to the vertices
    // between them.
    std::map<Key, const DuVert*> byPos;
    for (const DuVert* v = t.GetVertList(); v; v = v->next)
        byPos[KeyOf(t.Pos(v))] = v;
    std::map<const DuVert*, std::vector<const DuVert*>> linked;
    // Links are directed: a face adds its counted edge from the Next3(k) vertex to the Prev3(k)
    // one, and the reverse comes only from another face that counts it.
    for (const DuFace* f = t.GetFaceList(); f; f = f->next)
        for (int k = 0; k < 3; ++k)
            if (t.SideCount(f, k) > 0) linked[f->v[Next3(k)]].push_back(f->v[Prev3(k)]);
    for (std::size_t s = 0; s < sides.size(); ++s) {
        const LineSide& side = sides[s];
        if (side.a == side.b) continue;
        auto ia = byPos.find(KeyOf(side.a));
        auto ib = byPos.find(KeyOf(side.b));
        const std::string name = "side " + std::to_string(s);
        if (ia == byPos.end() || ib == byPos.end()) return name + ": an end is no vertex";
        const DPoint d = side.b - side.a;
        const double len2 = d * d;
        const double len = std::sqrt(len2);
        const double scale =
            std::max({std::fabs(side.a.x), std::fabs(side.a.y), std::fabs(side.b.x), std::fabs(side.b.y)});
        const double offMax = tolerance.relative * scale + tolerance.absolute;
        // Parameters along the side, and the slack a chain may step back (within the tolerance).
        auto along = [&](const DuVert* v) { return (t.Pos(v) - side.a) * d / len2; };
        // Dividing by len turns the allowed distance into a parameter step. With the default
        // tolerance, a side (0,0)-(10,0) has offMax about 1e-4 and back about 1e-5.
        const double back = kAlongSlack + offMax / len;
        auto off = [&](const DuVert* v) { return std::fabs((t.Pos(v) - side.a) ^ d) / len; };
        std::vector<const DuVert*> stack{ia->second};
        std::set<const DuVert*> seen{ia->second};
        bool reached = false;
        while (!stack.empty() && !reached) {
            const DuVert* v = stack.back();
            stack.pop_back();
            for (const DuVert* w : linked[v]) {
                // A vertex turned down here is not marked as seen, since the backward test depends
                // on v and another vertex may still lead to it.
                if (seen.count(w) || along(w) < along(v) - back || off(w) > offMax) continue;
                if (w == ib->second) reached = true;
                seen.insert(w);
                stack.push_back(w);
            }
        }
        if (!reached) return name + ": no chain of edges along it";
    }
    return "";
}

double DistanceToLines(aryptr<const TAry<FPoint>> lines, const FPoint& p) {
    // This value is returned unchanged when the lines hold no points.
    double best = std::numeric_limits<double>::max();
    const DPoint q(p.x, p.y);
    for (const TAry<FPoint>& l : lines)
        for (int i = 0; i < l.Count(); ++i) {
            const FPoint &fa = l[i], &fb = l[(i + 1) % l.Count()];
            const DPoint a(fa.x, fa.y), d = DPoint(fb.x, fb.y) - a;
            const double len2 = d * d;
            // The clamp keeps the nearest point on the side. For (0,0)-(4,0) and q (6,0), 24/16 =
            // 1.5 becomes 1, so the distance is 2; a side of zero length is measured from its
            // point a.
            const double s = len2 > 0 ? std::clamp(((q - a) * d) / len2, 0.0, 1.0) : 0.0;
            const DPoint off = a + d * s - q;
            best = std::min(best, std::sqrt(off * off));
        }
    return best;
}

std::string CheckLineTriang(const DuPlaneTriang& t, const std::vector<LineSide>& sides,
                            ChainTolerance tolerance) {
    std::string m = t.CheckMessage();
    if (m.empty()) m = CheckSideChains(t, sides, tolerance);
    return m;
}

} // namespace zel::test
