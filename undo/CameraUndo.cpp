/*
 * Holds one set of camera parameters and trades it with the pane's camera on each step, so the
 * opposite step leads back. The constructor fills params_, ChangedQ compares it with a fresh
 * reading, and Exchange replaces it.
 */
#include "undo/CameraUndo.h"

#include "framework/ViewCamera.h"
#include "framework/ViewPane.h"
#include "platform/core/RefCounted.h"
#include "platform/renderers/CamParams.h"

namespace zel {
namespace {

class CameraUndoImpl final : public RefCounted<CameraUndo> {
public:
    explicit CameraUndoImpl(ViewPane3D* pane) : pane_(pane) {
        if (pane_ != nullptr) params_.CopyFrom(pane_->GetPaneCamera());
    }

    void Redo() override { Exchange(); }
    void Undo() override { Exchange(); }
    void AddMemUsage(double&, double&, double&) override {}
    void* CastTo(const GUID&) override { return nullptr; }

    bool ChangedQ() override {
        if (pane_ == nullptr) return false;
        CamParams present;
        present.CopyFrom(pane_->GetPaneCamera());
        return !(present == params_);
    }

    temp_refptr<CameraUndo> RemoveUnchanged() override {
        if (!ChangedQ()) return nullptr;
        return temp_refptr<CameraUndo>(this);
    }

private:
    ~CameraUndoImpl() override = default;

    void Exchange() {
        if (pane_ == nullptr) return;
        // The held camera is copied out first because the next line overwrites params_, and the
        // pane must be read before SetCamParams starts to move it.
        CamParams target = params_;
        params_.CopyFrom(pane_->GetPaneCamera());
        SetCamParams(pane_, target, true);
    }

    CamParams params_;
    refptr<ViewPane3D> pane_;
};

} // namespace

CameraUndo* CreateCameraUndo(ViewPane3D* pane) {
    return new CameraUndoImpl(pane);
}

} // namespace zel
