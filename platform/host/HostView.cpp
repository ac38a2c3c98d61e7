/*
 * Keeps the view's current input tool, active pane, pane list and display, and logs the requests
 * that touch them. Dropping a tool or removing a pane also clears the matching current pointer, so
 * the view doesn't go on pointing at something its owner may destroy.
 */
#include "platform/host/HostView.h"

#include <algorithm>
#include <cassert>

namespace zel::host {

void HostDisplay::AddWindow(HWND window, const TRect<int>& rect) {
    windows_.push_back({window, rect});
}

void HostDisplay::RemoveWindow(HWND window) {
    windows_.erase(std::remove_if(windows_.begin(), windows_.end(),
                                  [window](const Placement& p) { return p.window == window; }),
                   windows_.end());
}

HostView::HostView(SceneHost* scene) : scene_(scene), display_(new HostDisplay) {}

HostView::~HostView() = default;

void HostView::ClearRecords() {
    calls_.clear();
    viewChanges_.clear();
    dropped_.clear();
}

void HostView::SetInputTool(InputTool* tool) {
    Record("SetInputTool");
    inputTool_ = tool;
}

void HostView::DropInputTool(InputTool* tool) {
    Record("DropInputTool");
    dropped_.push_back(tool);
    // The drop is recorded for any tool, but the current one is cleared only if it is the tool
    // being dropped.
    if (inputTool_ == tool) inputTool_ = nullptr;
}

void HostView::DropInputTools(aryptr<InputTool*> tools) {
    Record("DropInputTools");
    for (InputTool* tool : tools) {
        dropped_.push_back(tool);
        if (inputTool_ == tool) inputTool_ = nullptr;
    }
}

void HostView::ViewChanged(ViewMask mask) {
    Record("ViewChanged");
    viewChanges_.push_back(mask);
}

temp_refptr<ViewDisplay> HostView::GetDisplay() {
    Record("GetDisplay");
    // The display is made with the view, and each call hands out that same object.
    return temp_refptr<ViewDisplay>(display_.get());
}

void HostView::SetActivePane(ViewPane* pane) {
    Record("SetActivePane");
    activePane_ = pane;
}

int HostView::AddPane(ViewPane* pane) {
    Record("AddPane");
    panes_.push_back(pane);
    // The index is the position at this moment. Removing an earlier pane shifts later ones down:
    // with panes at 0 and 1, removing the first moves the second to 0.
    return int(panes_.size()) - 1;
}

void HostView::RemovePane(ViewPane* pane) {
    Record("RemovePane");
    // One entry per call: a pane added twice is held until it is removed twice.
    auto it = std::find(panes_.begin(), panes_.end(), pane);
    if (it != panes_.end()) panes_.erase(it);
    // Happens even if another entry for the same pane remains in the list.
    if (activePane_ == pane) activePane_ = nullptr;
}

ViewPrefs& HostView::GetViewPrefs() {
    Record("GetViewPrefs");
    assert(prefs_ && "HostView: SetViewPrefs before the library asks for the preference record");
    return *prefs_;
}

} // namespace zel::host
