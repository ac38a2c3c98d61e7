/*
 * Searches by brute force for an offset that brings a new box beside the occupied ones. Boxes
 * enter through Add or Accomodate; both widen them and hand them to Record, which grows the union
 * and marks the order stale. Accomodate sorts again when needed, then checks four sides of each
 * stored box against the whole list, so one placement takes quadratic time in the number of boxes.
 */
#include "meshedit/SceneHoleFinder.h"

#include "platform/core/geom/Matrix.h"
#include "platform/core/mesh/DuTrans.h"

#include <algorithm>
#include <cfloat>

namespace zel {

namespace {

constexpr float kThin = 2e-5f;   // an axis thinner than this is widened ...
constexpr float kWiden = 1e-5f;  // ... by this much on each side
constexpr float kApart = 0.501f; // not 0.5: a placed box stands a little apart from its neighbour

float LargestExtent(const TVBBox<float>& b) {
    FVector e = b.Extent();
    return std::max(e.x, std::max(e.y, e.z));
}

TVBBox<float> Moved(TVBBox<float> b, const FVector& by) {
    b.min += by;
    b.max += by;
    return b;
}

bool CentreLess(const TVBBox<float>& a, const TVBBox<float>& b) {
    FVector ca = (a.min + a.max) * 0.5f;
    FVector cb = (b.min + b.max) * 0.5f;
    if (ca.x != cb.x) return ca.x < cb.x;
    if (ca.y != cb.y) return ca.y < cb.y;
    return ca.z < cb.z;
}

} // namespace

TVBBox<float> SceneHoleFinder::GetXFormedBBox(DuTrans* obj) {
    TVBBox<float> box;
    if (!obj) return box;
    // Each vertex is transformed before it enters the box; boxing first and transforming
    // afterwards would give a looser result under rotation.
    const ViewMat m(obj->GetTransform());
    for (DuVert* v = obj->GetVertList(); v; v = v->next)
        if (v->id >= 0 && v->id < obj->verts.Count()) box.Add(m.Apply(obj->verts[v->id]));
    return box;
}

TVBBox<float> SceneHoleFinder::Widened(TVBBox<float> box) {
    for (int a = 0; a < 3; ++a) {
        // A box of zero thickness can never pass the strict test in OverlapQ, so others could be
        // placed straight through it. Widening both sides equally keeps the centre, so the offset
        // found also fits the original box.
        if (box.max[a] - box.min[a] < kThin) {
            box.min[a] -= kWiden;
            box.max[a] += kWiden;
        }
    }
    return box;
}

bool SceneHoleFinder::OverlapQ(const TVBBox<float>& a, const TVBBox<float>& b) {
    for (int k = 0; k < 3; ++k)
        if (!(std::min(a.max[k], b.max[k]) - std::max(a.min[k], b.min[k]) > 0)) return false;
    return true;
}

void SceneHoleFinder::Record(const TVBBox<float>& widened) {
    boxes.Add(widened);
    sceneBox.Add(widened);
    sorted = 0;
}

void SceneHoleFinder::SortBoxes() {
    // Equal centres keep no particular order; a stable sort costs nothing here and keeps runs
    // reproducible.
    std::stable_sort(boxes.begin(), boxes.end(), CentreLess);
    sorted = 1;
}

void SceneHoleFinder::Add(TVBBox<float> box) {
    if (box.EmptyQ()) return;
    Record(Widened(box));
}

FVector SceneHoleFinder::Accomodate(TVBBox<float> box) {
    FVector best(0, 0, 0);
    // An empty box occupies nothing: leave it where it is and record nothing.
    if (box.EmptyQ()) return best;
    if (!sorted) SortBoxes();
    const TVBBox<float> n = Widened(box);
    const FVector sN = n.Extent();
    const FVector cN = n.Center();
    float bestScore = FLT_MAX;

    for (int i = 0; i < boxes.Count(); ++i) {
        const TVBBox<float> b = boxes[i];
        // d brings the centres together and gap then shifts along x or y, while z stays centred.
        // Two boxes of width 1 end with centres 1.002 apart, leaving 0.002 between their faces.
        const FVector d = b.Center() - cN;
        const FVector gap = (b.Extent() + sN) * kApart;
        const FVector candidates[4] = {
            d + FVector(gap.x, 0, 0),
            d - FVector(gap.x, 0, 0),
            d + FVector(0, gap.y, 0),
            d - FVector(0, gap.y, 0),
        };
        for (const FVector& c : candidates) {
            const TVBBox<float> moved = Moved(n, c);
            bool free = true;
            for (int j = 0; j < boxes.Count() && free; ++j)
                free = !OverlapQ(moved, boxes[j]);
            if (!free) continue;
            TVBBox<float> all = sceneBox;
            all.Add(moved);
            const float score = LargestExtent(all);
            if (score < bestScore) {
                bestScore = score;
                best = c;
            }
        }
    }
    // Stored only after the loop, because Record appends to the list being scanned.
    Record(Moved(n, best));
    return best;
}

} // namespace zel
