/*
 * Binds one window to a SceneView. CreateViewPane fills view_, display_ and window_, and the
 * window's own events drive the pane from then on. Teardown ends in OnDestroy, reached through the
 * W_DESTROY handler; a null view_ there means nothing is left to undo.
 */
#include "framework/SimpleViewPane.h"

#include <algorithm>

#include "framework/CmdNames.h"
#include "framework/HostRegistries.h"
#include "framework/InputTool.h"
#include "framework/SceneView.h"
#include "framework/ViewPrefs.h"
#include "platform/renderers/QWindow.h"

using namespace zel;

SimpleViewPane::SimpleViewPane(const TRect<int>& rect) : rect_(rect) {}

SimpleViewPane::~SimpleViewPane() {
    // A pane destroyed with its window open: the window must not call back into it.
    if (window_ != nullptr) window_->RemoveHandlers(this);
}

void SimpleViewPane::OnContextMenu(IPoint) {}

void SimpleViewPane::CreateViewPane(SceneView* view, QRedrawHandler* redraw, bool attachMouse) {
    view_ = view;
    if (view_ == nullptr) return;
    display_ = view_->GetDisplay();
    view_->AddPane(this);
    addedTo_.push_back(view_);
    // A repeated call still records one more AddPane above, but keeps the window it already has.
    if (window_ != nullptr) return;

    const HWND parent = display_ != nullptr ? display_->GetParentWindow().hwnd : nullptr;
    window_ = wopen(parent, view_->GetViewPrefs().rendererID, kPaneWindowStyle, nullptr);
    if (window_ == nullptr) return;

    window_->AddHandler(
        W_CONTEXTMENU, [this](QWindow& w) { OnContextMenu(w.GetEventMouse()); }, this);
    if (redraw != nullptr) window_->SetRedrawHandler(redraw);
    // Both handlers are registered under `this`, the key by which the destructor removes them.
    window_->AddHandler(
        W_DESTROY, [this](QWindow&) { OnDestroy(); }, this);
    if (attachMouse) {
        dispatcher_.Attach(window_);
        dispatcher_.SetClient(this);
    }
    if (display_ != nullptr) display_->AddWindow(window_->winval(), rect_);
}

void SimpleViewPane::ActivateViewPane() {
    if (view_ == nullptr || view_->GetActivePane() == this) return;
    view_->SetActivePane(this);
    view_->ViewChanged(VIEW_PANE);
}

VirtMouseHandler* SimpleViewPane::ChooseMouseHandler(IPoint, bool press) {
    if (press) ActivateViewPane();
    return view_ != nullptr ? view_->GetInputTool() : nullptr;
}

void SimpleViewPane::OnDestroy() {
    if (view_ == nullptr) return;
    if (display_ != nullptr) {
        display_->RemoveWindow(winval(window_));
        display_ = nullptr;
    }
    std::vector<SceneView*> views;
    // The list is emptied before the calls, so a call back into the pane during RemovePane finds
    // no entry left to remove twice.
    views.swap(addedTo_);
    for (SceneView* v : views)
        v->RemovePane(this);
    view_ = nullptr;
    window_ = nullptr;
}

void SimpleViewPane::Close() {
    if (window_ == nullptr) return;
    if (display_ != nullptr) {
        display_->RemoveWindow(window_->winval());
        // With display_ cleared, the OnDestroy that follows the window's closing does not call
        // RemoveWindow a second time.
        display_ = nullptr;
    }
    window_->Close();
}

void SimpleViewPane::UnuseInputTools(aryptr<InputTool*> tools) {
    VirtMouseHandler* current = dispatcher_.GetMouseHandler();
    if (current == nullptr) return;
    for (InputTool* t : tools) {
        // The dispatcher knows its handler only as a VirtMouseHandler, so the tool is converted to
        // that base before the pointers are compared.
        if (static_cast<VirtMouseHandler*>(t) == current) {
            dispatcher_.SetMouseHandler(nullptr);
            return;
        }
    }
}

void* SimpleViewPane::CastTo(const GUID& iid) {
    return iid == IID_SimpleViewPane ? static_cast<ViewPane*>(this) : nullptr;
}

cstring SimpleViewPane::GetRegistryKey() {
    cstring key = GetAppRegistryKey();
    key << "\\" << GetCmdName(GetCmdID());
    return key;
}
