#include "platform/core/mesh/TriangLine.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <utility>
#include <vector>

namespace zel {

namespace {

// The insertion order's shuffle is fixed, so that a triangulation is reproducible.
constexpr std::uint32_t kShuffleSeed = 0x5eed;
// Cells per axis of the Z order that sorts each round of insertions.
constexpr int kZOrderBits = 16;
constexpr std::uint32_t kZOrderCells = 1u << kZOrderBits;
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

// The Z-order (Morton) key of p in the box: its cell coordinates' bits interleaved.
std::uint32_t ZOrder(const DPoint& p, const PointBox& box) {
    auto cell = [](double v, double lo, double hi) {
        const double f = hi > lo ? (v - lo) / (hi - lo) : 0.0;
        return std::uint32_t(std::clamp(f, 0.0, 1.0) * double(kZOrderCells - 1));
    };
    const std::uint32_t x = cell(p.x, box.lo.x, box.hi.x), y = cell(p.y, box.lo.y, box.hi.y);
    std::uint32_t key = 0;
    for (int bit = 0; bit < kZOrderBits; ++bit)
        key |= ((x >> bit) & 1u) << (2 * bit) | ((y >> bit) & 1u) << (2 * bit + 1);
    return key;
}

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
    // 3. Every point, in a biased random order (points along a curve in their own order make the
    // Delaunay flips quadratic; a plain shuffle makes the walks long), then every side.
    std::vector<std::pair<std::size_t, std::size_t>> order;
    std::vector<std::vector<DuVert*>> verts(cleaned.size());
    for (std::size_t i = 0; i < cleaned.size(); ++i) {
        verts[i].assign(cleaned[i].size(), nullptr);
        for (std::size_t j = 0; j < cleaned[i].size(); ++j)
            order.emplace_back(i, j);
    }
    std::mt19937 shuffle(kShuffleSeed);
    std::shuffle(order.begin(), order.end(), shuffle);
    // Rounds of doubling size, each in Z order, so that a walk to the next point stays short.
    auto key = [&](const std::pair<std::size_t, std::size_t>& e) {
        return ZOrder(cleaned[e.first][e.second], box);
    };
    for (std::size_t lo = 0, hi = 1; lo < order.size(); lo = hi, hi *= 2)
        std::sort(order.begin() + std::ptrdiff_t(lo),
                  order.begin() + std::ptrdiff_t(std::min(hi, order.size())),
                  [&](const auto& x, const auto& y) { return key(x) < key(y); });
    for (const auto& [i, j] : order)
        verts[i][j] = triang_->InsertPoint(cleaned[i][j]);
    for (std::vector<DuVert*>& line : verts) {
        line.erase(std::remove(line.begin(), line.end(), nullptr), line.end());
        for (std::size_t i = 0; i + 1 < line.size(); ++i)
            triang_->InsertSide(line[i], line[i + 1]);
        if (closed && line.size() >= kMinClosedPoints) triang_->InsertSide(line.back(), line.front());
    }
    ranks_.clear();
}

} // namespace zel
