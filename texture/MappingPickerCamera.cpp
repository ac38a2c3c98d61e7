/*
 * Turns the mapping's normalised projection into image pixels and leaves the depth as it is. The
 * image size is asked from the mapping on each call, so nothing has to be refreshed when
 * SetMapping replaces it.
 */
#include "texture/MappingPickerCamera.h"

#include "platform/core/mesh/DuTrans.h"

#include <utility>

namespace zel {

namespace {

// The one scale of the camera: window pixels and projected units are the same.
constexpr float kPixelScale = 1.0f;

} // namespace

MappingPickerCamera::MappingPickerCamera(objptr<ICameraMapping> mapping) : mapping_(std::move(mapping)) {}

void MappingPickerCamera::SetMapping(objptr<ICameraMapping> mapping) {
    mapping_ = std::move(mapping);
}

TRect<int> MappingPickerCamera::GetViewport() {
    if (!mapping_) return TRect<int>(0, 0, 0, 0);
    const IPoint size = mapping_->GetImageSize();
    return TRect<int>(0, 0, size.x, size.y);
}

float MappingPickerCamera::GetScale() {
    return kPixelScale;
}

void MappingPickerCamera::PointToWindow(const FPoint& projected, float& x, float& y) {
    x = projected.x;
    y = projected.y;
}

// With a height of 480, row 0 gives 480 and row 480 gives 0; without a mapping the height counts
// as 0.
FPoint MappingPickerCamera::PixelToPoint(const IPoint& window) {
    const int height = mapping_ ? mapping_->GetImageSize().y : 0;
    return FPoint(float(window.x), float(height - window.y));
}

bool MappingPickerCamera::Test() {
    return false;
}

// Clears `out` before the checks, so a refused call leaves no points of an earlier mesh. Points
// keep the order of the vertices, which the corner indices rely on.
bool MappingPickerCamera::ProjectMesh(DuTrans* obj, GenProjection& out) {
    out.points.Empty();
    out.corners.Empty();
    out.back = nullptr;
    out.withDepths = false;
    if (!obj || !mapping_) return false;
    const IPoint size = mapping_->GetImageSize();
    const float w = float(size.x), h = float(size.y);
    out.points.SetCount(obj->verts.Count());
    for (int i = 0; i < obj->verts.Count(); i++) {
        const FVector q = mapping_->ProjectWithDepth(obj->verts[i]);
        // For a 640 x 480 image, (0.5, 0.25, 3) becomes (320, 120, 3).
        out.points[i] = FVector(q.x * w, q.y * h, q.z);
    }
    out.SetCornersOf(obj);
    out.withDepths = true;
    return true;
}

} // namespace zel
