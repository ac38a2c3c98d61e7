/*
 * Turns a window point into a hit face by drawing the candidate objects and then probing pixels
 * outward from that point. Set-up calls only store options, which take effect at the next PickAt.
 * Each pick clears the old result first, so an early return reads as a miss.
 */
#include "platform/host/HostRenderPicker.h"

#include <algorithm>

#include "platform/core/mesh/DuFace.h"
#include "platform/core/mesh/DuTrans.h"

namespace zel::host {

namespace {

// The pixel offsets within `radius` of the pick point, nearest first (ties in row order).
std::vector<IPoint> SearchOrder(int radius) {
    // Radius 1 gives five offsets in the order (0,0), (0,-1), (-1,0), (1,0), (0,1); radius 0 gives
    // just the point itself.
    std::vector<IPoint> order;
    for (int dy = -radius; dy <= radius; ++dy)
        for (int dx = -radius; dx <= radius; ++dx)
            if (dx * dx + dy * dy <= radius * radius) order.push_back(IPoint(dx, dy));
    std::stable_sort(order.begin(), order.end(), [](const IPoint& a, const IPoint& b) {
        return a.x * a.x + a.y * a.y < b.x * b.x + b.y * b.y;
    });
    return order;
}

} // namespace

void HostRenderPicker::ClearResult() {
    hit_ = 0;
    object_ = nullptr;
    face_ = nullptr;
    hitPoint_ = FVector();
    altPoint_ = FVector();
}

// The viewport, radius, face mask and switches survive a reset.
void HostRenderPicker::Reset() {
    objects_.clear();
    ClearResult();
}

void HostRenderPicker::SetViewport(const TRect<int>& window) {
    viewport_ = window;
    viewportSet_ = true;
}

DuTrans* HostRenderPicker::GetObject(int i) const {
    return i >= 0 && i < int(objects_.size()) ? objects_[std::size_t(i)] : nullptr;
}

void HostRenderPicker::RemoveObject(DuTrans* obj) {
    objects_.erase(std::remove(objects_.begin(), objects_.end(), obj), objects_.end());
}

void HostRenderPicker::AddObject(DuTrans* obj) {
    if (obj) objects_.push_back(obj);
}

void HostRenderPicker::PickAt(GenCamera* camera, const IPoint& window, aryptr<DuTrans* const> sceneObjs) {
    ClearResult();
    if (!camera) return;
    TAry<DuTrans*> drawn;
    auto consider = [&](DuTrans* obj) {
        if (obj && (!selectedOnly_ || obj->selected)) drawn.Add(obj);
    };
    // The choice of list is made before the selection filter: if objects were added but
    // selected-only rejects them all, the scene's objects are not tried instead.
    if (!objects_.empty())
        for (DuTrans* obj : objects_)
            consider(obj);
    else
        for (DuTrans* obj : sceneObjs)
            consider(obj);
    if (drawn.Count() == 0) return;

    RenderPicker picker;
    picker.Init(camera, viewportSet_ ? &viewport_ : nullptr);
    picker.Render(drawn.View(), cull_ ? RVFlags(RV_CULL) : RVFlags(RV_NONE), faceMask_);
    RenderPickInfo info;
    bool found = false;
    for (const IPoint& d : SearchOrder(radius_))
        if (picker.Pick(IPoint(window.x + d.x, window.y + d.y), info)) {
            found = true;
            break;
        }
    if (!found || !info.face || !info.object) return;

    // At least 1, because a count of 0 means a miss to callers of GetHit.
    hit_ = std::max(info.pixelCount, 1);
    object_ = info.object;
    face_ = info.face;
    if (hitFlag_) hitPoint_ = info.point;
    if (alt_) {
        int nearest = 0;
        // Weights 0.2, 0.5, 0.3 choose corner 1. On a tie the lower index stays, since only a
        // strictly larger weight replaces it.
        for (int k = 1; k < 3; ++k)
            if (info.weights[k] > info.weights[nearest]) nearest = k;
        const DuVert* v = info.face->v[nearest];
        // The position is read from the hit object's vertex array by the corner's id; without a
        // valid id the point keeps the value ClearResult gave it.
        if (v && v->id >= 0 && v->id < info.object->verts.Count()) altPoint_ = info.object->verts[v->id];
    }
}

} // namespace zel::host
