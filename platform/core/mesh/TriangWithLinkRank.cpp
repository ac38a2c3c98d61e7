/*
 * Ranks the faces of a triangulation by the fewest line sides crossed from its border, then sets
 * or clears flag bits by the parity of that rank. Mark rebuilds the ranks, indexed by face id, and
 * LinkRank reads them back. The triangulation is deleted here only while owns_ is set, which
 * DetachTriang ends.
 */
#include "platform/core/mesh/TriangWithLinkRank.h"

#include <climits>
#include <functional>
#include <queue>
#include <utility>

namespace zel {

TriangWithLinkRank::~TriangWithLinkRank() {
    if (owns_) delete triang_;
}

DuPlaneTriang* TriangWithLinkRank::DetachTriang() {
    DuPlaneTriang* t = triang_;
    triang_ = nullptr;
    owns_ = false;
    ranks_.clear();
    return t;
}

int TriangWithLinkRank::LinkRank(const DuFace* f) const {
    if (!f || f->id < 0 || std::size_t(f->id) >= ranks_.size()) return -1;
    return ranks_[std::size_t(f->id)];
}

void TriangWithLinkRank::Mark(uint32_t flag, int mode) {
    if (!triang_) return;
    // Least crossings from the outer region: Dijkstra over the faces, an edge costing its side count.
    ranks_.assign(std::size_t(triang_->GetFIndSpan()), INT_MAX);
    using Entry = std::pair<int, DuFace*>;
    std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> queue;
    // Faces lacking a neighbour lie on the border and start the search at rank 0.
    for (DuFace* f = triang_->GetFaceList(); f; f = f->next)
        if (!f->n[0] || !f->n[1] || !f->n[2]) {
            ranks_[std::size_t(f->id)] = 0;
            queue.emplace(0, f);
        }
    while (!queue.empty()) {
        const auto [rank, f] = queue.top();
        queue.pop();
        // A face is queued again when its rank drops; this skips the outdated entries.
        if (rank != ranks_[std::size_t(f->id)]) continue;
        for (int k = 0; k < 3; ++k) {
            if (!f->n[k]) continue;
            DuFace* g = FaceOf(f->n[k]);
            const long next = long(rank) + triang_->SideCount(f, k);
            // Capped one below INT_MAX, which stands for a face not reached yet.
            const int capped = next > INT_MAX - 1 ? INT_MAX - 1 : int(next);
            if (capped < ranks_[std::size_t(g->id)]) {
                ranks_[std::size_t(g->id)] = capped;
                queue.emplace(capped, g);
            }
        }
    }
    for (DuFace* f = triang_->GetFaceList(); f; f = f->next) {
        // With two nested closed lines the outside has rank 0, the ring 1 and the inside 2, so
        // kMarkOdd picks the ring alone.
        const bool even = ranks_[std::size_t(f->id)] % 2 == 0;
        const bool chosen = (mode == kMarkEven && even) || (mode == kMarkOdd && !even);
        if (chosen)
            f->flags |= flag;
        else
            f->flags &= ~flag;
    }
}

} // namespace zel
