/*
 * Averages edge lengths in one pass over the object's linked face list, looking up each end by
 * vertex id in the position array. Weights and face flags only decide which edges enter the sum.
 */
#include "simplify/AvgLinkLen.h"

#include "platform/core/mesh/DuTrans.h"
#include "undo/VertSel.h"

#include <cmath>

namespace zel {

float GetAvgLinkLen(DuTrans* object, bool selectedOnly) {
    const TAry<float>& weights = GetVertSel(object)->GetWeights();
    if (weights.EmptyQ()) selectedOnly = false;
    if (!object->GetFaceList()) return 0.0f;
    // The bound check makes a vertex beyond the weight array count as unselected.
    auto selectedQ = [&](const DuVert* v) { return v->id < weights.Count() && weights[v->id] != 0.0f; };
    double sum = 0.0;
    long counted = 0;
    for (DuFace* f = object->GetFaceList(); f; f = f->next) {
        const bool faceSelected = FACE_SELECTED != 0 && (f->flags & uint32_t(FACE_SELECTED)) != 0;
        for (int k = 0; k < 3; k++) {
            const DuVert* a = f->v[Prev3(k)];
            const DuVert* b = f->v[Next3(k)];
            if (selectedOnly && !(selectedQ(a) && selectedQ(b)) && !faceSelected) continue;
            const FVector& pa = object->verts[a->id];
            const FVector& pb = object->verts[b->id];
            const double dx = double(pa.x) - pb.x, dy = double(pa.y) - pb.y, dz = double(pa.z) - pb.z;
            sum += std::sqrt(dx * dx + dy * dy + dz * dz);
            counted++;
        }
    }
    // The test avoids dividing by zero when the selection lets no edge through.
    return counted ? float(sum / double(counted)) : 0.0f;
}

} // namespace zel
