/*
 * Projects meshes through a pinhole looking along -z and can undo that projection. ProjectMesh
 * moves each vertex to world space, runs it through ProjectWorld and then has the corner table
 * built from the finished points. The window conversions only scale by the focal length and shift
 * by the centre.
 */
#include "platform/core/camera/PerspCamera.h"

#include "platform/core/camera/GenProjCache.h"
#include "platform/core/mesh/DuTrans.h"

namespace zel {

namespace {

// Undoes the projection: depth -1/d gives d, the plane point gives X and Y, the object's
// transform is taken back.
class PerspBackProjection : public GenBackProjection {
public:
    PerspBackProjection(const FVector& eye, const CTransform& xform) : eye_(eye), xform_(xform) {}
    // With the eye at (0, 0, 10), world point (2, 0, 6) has d = 4 and projects to (0.5, 0, -0.25);
    // here -1 / -0.25 gives d = 4 again, then x = 0.5 * 4 = 2 and z = 10 - 4 = 6.
    void BackProject(FVector& p) override {
        float d = p.z < 0.0f ? -1.0f / p.z : 0.0f;
        FVector world(eye_.x + p.x * d, eye_.y + p.y * d, eye_.z - d);
        p = xform_.UnApply(world);
    }

private:
    FVector eye_;
    CTransform xform_;
};

} // namespace

void PerspCamera::PointToWindow(const FPoint& projected, float& x, float& y) {
    x = p_.centre.x + p_.focal * projected.x;
    y = p_.centre.y + p_.focal * projected.y;
}

FPoint PerspCamera::PixelToPoint(const IPoint& window) {
    return {(float(window.x) - p_.centre.x) / p_.focal, (float(window.y) - p_.centre.y) / p_.focal};
}

FVector PerspCamera::ProjectWorld(const FVector& world) const {
    float x = world.x - p_.eye.x, y = world.y - p_.eye.y, d = p_.eye.z - world.z;
    // Written as a negation so that a NaN distance also skips the division.
    if (!(d > 0.0f)) return {x, y, 0.0f};
    return {x / d, y / d, -1.0f / d};
}

bool PerspCamera::ProjectMesh(DuTrans* obj, GenProjection& out) {
    out.points.Empty();
    out.corners.Empty();
    out.back = nullptr;
    if (!obj) return false;
    const CTransform& t = obj->GetTransform();
    out.points.SetCount(obj->verts.Count());
    for (int i = 0; i < obj->verts.Count(); ++i) {
        FVector q = ProjectWorld(t.Apply(obj->verts[i]));
        if (!p_.withDepths) q.z = -1.0f;
        out.points[i] = q;
    }
    out.SetCornersOf(obj);
    out.withDepths = p_.withDepths;
    if (p_.withBackProjection) out.back = new PerspBackProjection(p_.eye, t);
    return true;
}

} // namespace zel
