#pragma once
// HostView and HostDisplay: the headless host's view of a scene and the view's display. Both record
// what the library asks of them.
//
// Ownership: the view owns nothing it is given (its scene, panes, input tools, preference record);
// they must outlive their use. The display is counted; HostView holds one reference to its display
// for its whole life. Single-threaded.

#include <string>
#include <vector>

#include "framework/SceneView.h"
#include "platform/core/RefCounted.h"
#include "platform/core/RefPtr.h"

namespace zel::host {

class HostDisplay final : public RefCounted<ViewDisplay> {
public:
    struct Placement {
        HWND window;
        TRect<int> rect;
    };

    // Made with count 0: the first holder's AddRef makes it 1; Release at 0 deletes it.
    HostDisplay() = default;

    void SetParentWindow(HWND parent) { parent_ = parent; }
    const std::vector<Placement>& Windows() const { return windows_; }
    void AddWindow(HWND window, const TRect<int>& rect) override;
    void RemoveWindow(HWND window) override;
    DisplayParent GetParentWindow() override { return DisplayParent{parent_}; }

private:
    ~HostDisplay() override = default;
    HWND parent_ = nullptr;
    std::vector<Placement> windows_;
};

class HostView : public SceneView {
public:
    explicit HostView(SceneHost* scene = nullptr);
    ~HostView() override;
    HostView(const HostView&) = delete;
    HostView& operator=(const HostView&) = delete;

    // --- set-up
    void SetSceneHost(SceneHost* scene) { scene_ = scene; }
    // The record GetViewPrefs hands out; must be set before the library asks for it.
    void SetViewPrefs(ViewPrefs* prefs) { prefs_ = prefs; }
    HostDisplay& Display() { return *display_; }

    // --- what was received
    const std::vector<std::string>& Calls() const { return calls_; }
    const std::vector<ViewMask>& ViewChanges() const { return viewChanges_; }
    const std::vector<ViewPane*>& Panes() const { return panes_; }
    const std::vector<InputTool*>& DroppedTools() const { return dropped_; }
    void ClearRecords();

    // --- SceneView
    InputTool* GetInputTool() override { return inputTool_; }
    void SetInputTool(InputTool* tool) override;
    void DropInputTool(InputTool* tool) override;
    void DropInputTools(aryptr<InputTool*> tools) override;
    void ViewChanged(ViewMask mask) override;
    SceneHost* GetSceneHost() override { return scene_; }
    temp_refptr<ViewDisplay> GetDisplay() override;
    void SetActivePane(ViewPane* pane) override;
    ViewPane* GetActivePane() override { return activePane_; }
    int AddPane(ViewPane* pane) override;
    void RemovePane(ViewPane* pane) override;
    ViewPrefs& GetViewPrefs() override;

private:
    void Record(std::string call) { calls_.push_back(std::move(call)); }

    SceneHost* scene_;
    refptr<HostDisplay> display_;
    ViewPrefs* prefs_ = nullptr;
    InputTool* inputTool_ = nullptr;
    ViewPane* activePane_ = nullptr;
    std::vector<ViewPane*> panes_;
    std::vector<std::string> calls_;
    std::vector<ViewMask> viewChanges_;
    std::vector<InputTool*> dropped_;
};

} // namespace zel::host
