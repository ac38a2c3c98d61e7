#include "platform/core/mesh/Wedges.h"

#include "platform/core/mesh/DuTrans.h"

#include <unordered_map>

namespace zel {

void Wedges::ComputeWedges(const DuTrans* obj) {
    wedges.Empty();
    corners.Empty();
    if (!obj) return;
    const TAry<IVector>& idx = obj->norms.normIdx;
    // Stage 1: one wedge per distinct index, in order of first use; count its corners.
    std::unordered_map<int, int> wedgeOf;
    auto forEachCorner = [&](auto&& visit) {
        for (DuFace* f = obj->GetFaceList(); f; f = f->next) {
            if (f->id < 0 || f->id >= idx.Count()) continue;
            for (int k = 0; k < 3; k++)
                if (idx[f->id][k] >= 0) visit(f, k, idx[f->id][k]);
        }
    };
    forEachCorner([&](DuFace*, int, int n) {
        auto [it, added] = wedgeOf.try_emplace(n, wedges.Count());
        if (added) wedges.Add(Wedge{n, 0, 0});
        wedges[it->second].count++;
    });
    // Stage 2: slices of the corner array, then the corners in face order.
    int at = 0;
    for (Wedge& w : wedges) {
        w.first = at;
        at += w.count;
        w.count = 0;
    }
    corners.SetCount(at);
    forEachCorner([&](DuFace* f, int k, int n) {
        Wedge& w = wedges[wedgeOf[n]];
        corners[w.first + w.count++] = Corner{f, k};
    });
}

} // namespace zel
