#include "platform/core/mesh/TriangLine.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace zel {

namespace {

// A closed line needs this many distinct points to have a side back to its start.
constexpr std::size_t kMinClosedPoints = 2;

// The finite points of a line, consecutive ones closer than `tolerance` merged.
std::vector<DPoint> CleanLine(aryptr<const FPoint> points, double tolerance) {
    std::vector<DPoint> out;
    for (const FPoint& f : points) {
        if (!std::isfinite(f.x) || !std::isfinite(f.y)) continue;
        const DPoint p(f.x, f.y);
        if (!out.empty()) {
            const DPoint d = p - out.back();
            if (std::sqrt(d * d) < tolerance) continue;
        }
        out.push_back(p);
    }
    return out;
}

struct PointBox {
    DPoint lo, hi;
    bool empty = true;
    void Add(const DPoint& p) {
        if (empty) {
            lo = hi = p;
            empty = false;
            return;
        }
        lo = DPoint(std::min(lo.x, p.x), std::min(lo.y, p.y));
        hi = DPoint(std::max(hi.x, p.x), std::max(hi.y, p.y));
    }
};

} // namespace

TriangLine::TriangLine(DuPlaneTriang* triang, double tolerance)
    : TriangWithLinkRank(triang), tolerance_(tolerance) {}

TriangLine::~TriangLine() = default;

void TriangLine::AddLine(aryptr<const FPoint> points, bool closed) {
    const TAry<FPoint> one(points);
    const TAry<FPoint>* first = &one;
    AddLines(aryptr<const TAry<FPoint>>(first, 1), closed);
}

void TriangLine::AddLines(aryptr<const TAry<FPoint>> lines, bool closed) {
    // 1. The finite points, and their box.
    std::vector<std::vector<DPoint>> cleaned;
    PointBox box;
    for (const TAry<FPoint>& line : lines) {
        cleaned.push_back(CleanLine(line, tolerance_));
        for (const DPoint& p : cleaned.back())
            box.Add(p);
    }
    if (box.empty) return;
    // 2. A frame around them.
    if (!triang_) {
        triang_ = new DuPlaneTriang(box.lo, box.hi);
        owns_ = true;
    } else if (!triang_->InFrameQ(box.lo) || !triang_->InFrameQ(box.hi)) {
        triang_->Reframe(box.lo, box.hi);
    }
    // 3. Every point, then every side.
    std::vector<std::vector<DuVert*>> verts(cleaned.size());
    for (std::size_t i = 0; i < cleaned.size(); ++i)
        for (const DPoint& p : cleaned[i])
            if (DuVert* v = triang_->InsertPoint(p)) verts[i].push_back(v);
    for (const std::vector<DuVert*>& line : verts) {
        for (std::size_t i = 0; i + 1 < line.size(); ++i)
            triang_->InsertSide(line[i], line[i + 1]);
        if (closed && line.size() >= kMinClosedPoints) triang_->InsertSide(line.back(), line.front());
    }
    ranks_.clear();
}

} // namespace zel
