#include "platform/core/mesh/IProjMapping.h"

#include "platform/core/mesh/DuFace.h"
#include "platform/core/mesh/DuTrans.h"

namespace zel {

namespace {

// Makes the object keep one texture-coordinate triple per face id, each pointing at a coordinate.
void EnsureTriples(DuTrans& obj) {
    const int span = obj.GetFIndSpan();
    if (obj.tcIdx.EmptyQ() && !obj.tcoords.EmptyQ()) obj.parts.MakeTxtCoordsPerCorner();
    if (obj.tcIdx.Count() >= span) return;
    if (obj.tcoords.EmptyQ()) obj.tcoords.Add(FPoint()); // coordinate 0 for the faces left out
    obj.tcIdx.SetCount(span);
}

} // namespace

void IProjMapping::ComputeTxtCoords(DuTrans* obj, int part, bitptr* faces) {
    if (!obj || !projection_) return;
    EnsureTriples(*obj);
    for (DuFace* f = obj->GetFaceList(); f; f = f->next) {
        if (obj->parts.GetFacePart(f) != part) continue;
        if (faces && (f->id >= faces->Count() || !faces->Get(f->id))) continue;
        for (int k = 0; k < 3; k++) {
            obj->tcIdx[f->id][k] = obj->tcoords.Count();
            obj->tcoords.Add(projection_(*this, obj->verts[f->v[k]->id]));
        }
    }
}

} // namespace zel
