/*
 * Validate lends the cache's arrays to a temporary GenProjection, has the camera fill it, and
 * takes them back along with the flags and the back-projection.
 */
#include "platform/core/camera/GenProjCache.h"

#include "platform/core/mesh/DuTrans.h"

namespace zel {

// Needs points filled first, as vertex ids are checked against its count. Face ids that no face
// carries keep (-1, -1, -1).
void GenProjection::SetCornersOf(const DuTrans* obj) {
    corners.SetCount(obj->GetFIndSpan());
    for (IVector& c : corners)
        c = IVector(-1, -1, -1);
    for (DuFace* f = obj->GetFaceList(); f; f = f->next) {
        if (f->id < 0 || f->id >= corners.Count()) continue;
        IVector c;
        for (int k = 0; k < 3; ++k) {
            const int id = f->v[k] ? f->v[k]->id : -1;
            c[k] = id >= 0 && id < points.Count() ? id : -1;
        }
        corners[f->id] = c;
    }
}

void GenProjCache::Clear() {
    object = nullptr;
    back = nullptr;
    valid = withDepths = false;
    corners.Empty();
    points.Empty();
}

bool GenProjCache::Validate(GenCamera* camera, DuTrans* obj) {
    Clear();
    if (!camera || !obj) return false;
    GenProjection proj;
    proj.points.Swap(points); // reuse the buffers
    proj.corners.Swap(corners);
    bool ok = camera->ProjectMesh(obj, proj);
    refptr<GenBackProjection> newBack(proj.back); // takes the new object's first reference
    points.Swap(proj.points);
    corners.Swap(proj.corners);
    // A refusing camera may have filled the arrays partly, so they are emptied; newBack drops its
    // reference on return.
    if (!ok) {
        points.Empty();
        corners.Empty();
        return false;
    }
    object = obj;
    back = newBack;
    valid = true;
    withDepths = proj.withDepths;
    return true;
}

} // namespace zel
