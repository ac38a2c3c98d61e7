#pragma once
// The projection of the contour tests: the object seen from +z, projected point (x, y) with depth
// -1 - z (in front of the camera), corners by face id from the live faces.

#include "platform/core/camera/GenProjCache.h"
#include "platform/core/mesh/DuTrans.h"

namespace zel::test {

inline void FillTopViewCache(DuTrans* obj, GenProjCache& cache) {
    cache.object = obj;
    cache.valid = true;
    for (const FVector& p : obj->verts)
        cache.points.Add(FVector(p.x, p.y, -1.0f - p.z));
    cache.corners.SetCount(obj->GetFIndSpan());
    for (DuFace* f = obj->GetFaceList(); f; f = f->next)
        cache.corners[f->id] = IVector(f->v[0]->id, f->v[1]->id, f->v[2]->id);
}

} // namespace zel::test
