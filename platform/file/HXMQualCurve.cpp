/*
 * Hands out the curve's aggregate id and text form, and measures the sphere around an object's
 * live vertices.
 */
#include "platform/file/HXMQualCurve.h"

#include "platform/core/geom/BBox.h"
#include "platform/core/mesh/DuTrans.h"

namespace zel {

int HXMQualCurve::GetAggID() {
    static const int id = DuTrans::RegisterAgg();
    return id;
}

void HXMQualCurve::Reflect(AggInfo& info) {
    info.name = "HXMQualCurve";
    cstring text;
    text << ppiX << ' ' << ppiY;
    for (const QualPoint& p : points)
        text << ' ' << p.radius << ':' << p.quality;
    info.text = text;
}

void ComputeCenterAndRadius(DuTrans* obj, FVector& centre, float& radius) {
    centre = FVector();
    radius = 0.0f;
    if (obj == nullptr) return;
    TVBBox<float> box;
    const CTransform& t = obj->GetTransform();
    // Places are taken in world space: a box from (0, 0, 0) to (2, 2, 1) gives centre (1, 1, 0.5)
    // and radius 1.5.
    for (DuVert* v = obj->GetVertList(); v; v = v->next)
        box.Add(t.Apply(obj->verts[v->id]));
    if (box.EmptyQ()) return;
    centre = (box.min + box.max) * 0.5f;
    radius = (box.max - box.min).Length() * 0.5f;
}

} // namespace zel
