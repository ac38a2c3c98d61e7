#pragma once
// HostRenderPicker: the picker of the headless host's 3-D pane (VirtPicker), over the library's
// picking renderer (RenderPicker). The pane's picking interface makes it and picks with it
// (PickAt): the objects added to the picker, or the pane's scene's objects when none were added,
// are drawn through the pane's camera into an item buffer, and the face under the window point is
// the hit.
//
// Results: GetHit is the number of pixels the hit face owns (0: nothing hit); the hit point is the
// surface point under the window point, in the hit object's own space; the alternative point is the
// corner vertex of the hit face nearest to it (the corner of the largest weight). With the hit-point
// switch off the hit point stays (0, 0, 0); with the alternative switch off so does the alternative
// point, and GetResult gives the hit point.
//
// Set-up: the viewport (SetViewport) clips the camera's viewport; the pick radius widens the search
// to the pixels within that many pixels (the nearest hit pixel wins); faces carrying a bit of the
// face mask (by default the library's 19) are not drawn; back-face culling and selected-only choose
// what is drawn.
//
// Counted: made with new at count 0 (hold it in a refptr); the Release that brings the count to 0
// deletes it. The objects and the camera are not owned and must stay alive and unchanged during
// PickAt; the results keep plain pointers to the hit object and face. Single-threaded.

#include <vector>

#include "framework/VirtPicker.h"
#include "meshedit/RenderPicker.h"
#include "platform/core/RefCounted.h"

namespace zel::host {

class HostRenderPicker final : public RefCounted<VirtPicker> {
public:
    HostRenderPicker() = default;

    // Picks at the window point through `camera` (null: nothing is hit) over the added objects, or
    // over `sceneObjs` when none were added. The previous result is forgotten first.
    void PickAt(GenCamera* camera, const IPoint& window, aryptr<DuTrans* const> sceneObjs);
    // The face hit by the last pick, or null (not part of the interface).
    DuFace* GetHitFace() const { return face_; }

    // --- VirtPicker
    void Reset() override;
    void SetViewport(const TRect<int>& window) override;
    void SetPickRadius(int pixels) override { radius_ = pixels > 0 ? pixels : 0; }
    void SetFaceMask(int mask) override { faceMask_ = mask; }
    void SetBackFaceCulling(bool on) override { cull_ = on; }
    void SetSelectedOnly(bool on) override { selectedOnly_ = on; }
    int GetObjectCount() const override { return int(objects_.size()); }
    DuTrans* GetObject(int i) const override;
    void RemoveObject(DuTrans* obj) override;
    void AddObject(DuTrans* obj) override;
    int GetHit() const override { return hit_; }
    DuTrans* GetHitObject() const override { return object_; }
    FVector GetResult() const override { return alt_ ? altPoint_ : hitPoint_; }
    FVector GetHitPoint() const override { return hitPoint_; }
    FVector GetAltPoint() const override { return altPoint_; }
    void SetAltPointFlag(bool on) override { alt_ = on; }
    void SetHitPointFlag(bool on) override { hitFlag_ = on; }

private:
    ~HostRenderPicker() override = default;
    void ClearResult();

    std::vector<DuTrans*> objects_; // non-null, in the order added
    TRect<int> viewport_;
    bool viewportSet_ = false;
    int radius_ = 0;
    int faceMask_ = kPickFaceMask;
    bool cull_ = false;
    bool selectedOnly_ = false;
    bool alt_ = false;
    bool hitFlag_ = true;

    int hit_ = 0;
    DuTrans* object_ = nullptr;
    DuFace* face_ = nullptr;
    FVector hitPoint_;
    FVector altPoint_;
};

} // namespace zel::host
