#pragma once
// `ForEachFaceRegion`: walks the faces of an object in face-list order and grows, from each face
// not yet visited that `inRegionQ` accepts, the region of faces of the same kind reached across
// mutual links only (a border fan's closing link is no neighbour). Each link from a region face to
// a face that `inRegionQ` rejects counts as a border edge. `visit(region, borderEdges)` is called
// once per region; every face is visited once. Faces with ids outside the object's span are
// skipped. Nothing throws but allocation.

#include "platform/core/mesh/DuFace.h"
#include "platform/core/mesh/DuTrans.h"

#include <vector>

namespace zel {

template <class InRegion, class Visit>
void ForEachFaceRegion(DuTrans* obj, InRegion&& inRegionQ, Visit&& visit) {
    std::vector<bool> visited(std::size_t(obj->GetFIndSpan()), false);
    auto seen = [&](const DuFace* f) {
        return f->id < 0 || f->id >= int(visited.size()) || visited[std::size_t(f->id)];
    };
    std::vector<DuFace*> region;
    for (DuFace* f = obj->GetFaceList(); f; f = f->next) {
        if (seen(f)) continue;
        visited[std::size_t(f->id)] = true;
        if (!inRegionQ(f)) continue;
        region.assign(1, f);
        int border = 0;
        for (std::size_t r = 0; r < region.size(); ++r) {
            DuFace* g = region[r];
            for (int k = 0; k < 3; ++k) {
                if (!MutualNeighQ(g, k)) continue;
                DuFace* h = FaceOf(g->n[k]);
                if (!inRegionQ(h)) {
                    ++border;
                } else if (!seen(h)) {
                    visited[std::size_t(h->id)] = true;
                    region.push_back(h);
                }
            }
        }
        visit(region, border);
    }
}

} // namespace zel
