#pragma once
// HostPane3D: the headless host's 3-D view pane. It carries the ViewPane interface, the cast
// interface (answering IID_ViewPane3D with its 3-D interface, IID_WithPicking with its picking
// interface, IID_PaneGenCamera with its projecting camera while one is set) and ViewPane3D; it owns
// its camera and records what the library asks of it.
//
// Picking: CreatePicker makes a HostRenderPicker; Pick picks with it through the projecting camera
// over the picker's objects, or over the objects of the scene set by SetScene when the picker was
// given none. Without a projecting camera nothing is hit; a picker of another kind is left alone.
//
// Counted (count 0 after construction; Release at 0 deletes). It keeps the camera transitions given
// to AddAnimClient counted until RemoveAnimClient, and tells them of every camera change that begins
// (BeginCamChange), so that a conflicting change stops a running transition. Single-threaded.

#include <string>
#include <vector>

#include "framework/CamTransition.h"
#include "framework/ViewPane.h"
#include "framework/WithPicking.h"
#include "platform/core/RefPtr.h"
#include "platform/core/camera/GenCamera.h"
#include "platform/core/camera/PaneGenCamera.h"
#include "platform/core/camera/QCamera.h"

namespace zel {
class SceneHost;
} // namespace zel

namespace zel::host {

class HostPane3D final : public ViewPane,
                         public PaneCast,
                         public ViewPane3D,
                         public WithPicking,
                         public PaneGenCamera {
public:
    explicit HostPane3D(int cmdId = 0) : cmdId_(cmdId) {}

    int AddRef() override { return ++refs_; }
    int Release() override;

    // --- ViewPane
    QWindow* GetWindow() override { return nullptr; }
    int GetCmdID() override { return cmdId_; }
    void UnuseInputTools(aryptr<InputTool*>) override { Record("UnuseInputTools"); }
    void Close() override { Record("Close"); }

    // --- PaneCast
    void* CastTo(const GUID& iid) override;

    // --- ViewPane3D
    HWND GetPaneWindow() override { return window_; }
    QCamera* GetPaneCamera() override { return &camera_; }
    void AddAnimClient(CamTransition* client) override;
    void RemoveAnimClient(CamTransition* client) override;
    void BeginCamChange(int kind, int arg) override;
    void EndCamChange(int kind) override;
    void RemoveRenderable(ITRenderableBase*) override { Record("RemoveRenderable"); }
    void InvalidateRenderable(ITRenderableBase*) override { Record("InvalidateRenderable"); }
    void AddRenderable(ITRenderableBase*) override { Record("AddRenderable"); }

    // --- WithPicking
    void CreatePicker(refptr<VirtPicker>& out) override;
    void Pick(VirtPicker* picker, const IPoint& window) override;

    // --- PaneGenCamera (answered for IID_PaneGenCamera while a camera is set)
    GenCamera* GetGenCamera() override { return genCamera_.get(); }
    // Sets the projecting camera (counted; null clears it).
    void SetGenCamera(GenCamera* camera) { genCamera_ = camera; }
    // The window GetPaneWindow answers (not owned; null by default).
    void SetPaneWindow(HWND window) { window_ = window; }
    // The scene whose objects a picker without objects of its own picks from (not owned; null:
    // none).
    void SetScene(SceneHost* scene) { scene_ = scene; }

    // --- what was received
    QCamera& Camera() { return camera_; }
    const std::vector<std::string>& Calls() const { return calls_; }
    int AnimClientCount() const { return int(clients_.size()); }
    int RefCount() const { return refs_; }
    void ClearRecords() { calls_.clear(); }

private:
    ~HostPane3D() override = default;
    void Record(std::string call) { calls_.push_back(std::move(call)); }

    int cmdId_;
    int refs_ = 0;
    QCamera camera_;
    refptr<GenCamera> genCamera_;
    HWND window_ = nullptr;
    SceneHost* scene_ = nullptr;
    std::vector<refptr<CamTransition>> clients_;
    std::vector<std::string> calls_;
};

} // namespace zel::host
