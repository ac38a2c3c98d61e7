/*
 * Produces unit directions one at a time: the axes first, then midpoints of ever smaller
 * triangles. The heap holds the triangles still to be split; after the axes, a call to Next takes
 * one new midpoint from the top triangle, which gives way to its children only when its edges are
 * used up. Midpoints are remembered by edge, so triangles sharing an edge do not yield its
 * direction twice.
 */
#include "simplify/SphereSampler.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace zel {
namespace {

constexpr int kAxisDirections = 6;
constexpr int kOctahedronFaces[8][3] = {{0, 1, 2}, {0, 2, 4}, {0, 4, 5}, {0, 5, 1},
                                        {3, 2, 1}, {3, 1, 5}, {3, 5, 4}, {3, 4, 2}};

} // namespace

SphereSampler::SphereSampler() {
    dirs_ = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {-1, 0, 0}, {0, -1, 0}, {0, 0, -1}};
    for (const auto& f : kOctahedronFaces)
        Push(1, f[0], f[1], f[2]);
}

void SphereSampler::Push(int level, int a, int b, int c) {
    heap_.push_back(Tri{level, a, b, c, pushes_++});
    std::push_heap(heap_.begin(), heap_.end(), TriLater());
}

int SphereSampler::Midpoint(int a, int b, bool& made) {
    // The smaller id goes first, so both triangles at an edge build the same key.
    const std::pair<int, int> key(std::min(a, b), std::max(a, b));
    auto it = mids_.find(key);
    made = it == mids_.end();
    if (!made) return it->second;
    const FVector sum = dirs_[size_t(a)] + dirs_[size_t(b)];
    const double len2 = double(sum.Length2());
    const float scale = float(std::sqrt(1.0 / (len2 + DBL_MIN)));
    dirs_.push_back(sum * scale);
    const int id = int(dirs_.size()) - 1;
    mids_[key] = id;
    return id;
}

FVector SphereSampler::Next() {
    if (handed_ < kAxisDirections) return dirs_[size_t(handed_++)];
    for (;;) {
        // A copy, because the pop and the pushes below rearrange heap_ while t is still needed.
        const Tri t = heap_.front();
        bool made = false;
        const int edges[3][2] = {{t.a, t.b}, {t.b, t.c}, {t.c, t.a}};
        for (const auto& e : edges) {
            const int m = Midpoint(e[0], e[1], made);
            if (made) {
                ++handed_;
                return dirs_[size_t(m)];
            }
        }
        std::pop_heap(heap_.begin(), heap_.end(), TriLater());
        heap_.pop_back();
        bool unused = false;
        const int mab = Midpoint(t.a, t.b, unused), mbc = Midpoint(t.b, t.c, unused),
                  mca = Midpoint(t.c, t.a, unused);
        // The children keep the corner order, and so the winding, of their parent.
        Push(t.level + 1, t.a, mab, mca);
        Push(t.level + 1, t.b, mbc, mab);
        Push(t.level + 1, t.c, mca, mbc);
        Push(t.level + 1, mab, mbc, mca);
    }
}

} // namespace zel
