#pragma once
// SceneView and ViewDisplay: a view of an open scene, as the host implements it.
//
// The host owns its views; the library keeps plain pointers only for the duration of a call or
// while a pane or tool is attached, and relies on the host to keep the view alive meanwhile.

#include "framework/ViewChannels.h"
#include "platform/core/RefPtr.h"
#include "platform/core/TAry.h"
#include "platform/core/geom/Rect.h"

struct HWND__;
typedef HWND__* HWND;

namespace zel {

class InputTool;
class SceneHost;
class ViewPane;
struct ViewPrefs;

// The record ViewDisplay::GetParentWindow answers: the window in which pane windows are opened.
struct DisplayParent {
    HWND hwnd;
};

// The display of a view, handed out counted by SceneView::GetDisplay; panes put their windows in it.
class ViewDisplay {
public:
    virtual int AddRef() = 0;
    virtual int Release() = 0;
    // Places a pane window at `rect` inside the display.
    virtual void AddWindow(HWND window, const TRect<int>& rect) = 0;
    virtual void RemoveWindow(HWND window) = 0;
    virtual DisplayParent GetParentWindow() = 0;

protected:
    virtual ~ViewDisplay() = default;
};

class SceneView {
public:
    // The view's current input tool, or null.
    virtual InputTool* GetInputTool() = 0;
    // Makes `tool` the view's current input tool.
    virtual void SetInputTool(InputTool* tool) = 0;
    // The view stops using `tool` (drops it when it is the current one).
    virtual void DropInputTool(InputTool* tool) = 0;
    virtual void DropInputTools(aryptr<InputTool*> tools) = 0;
    // The view refreshes what `mask` names.
    virtual void ViewChanged(ViewMask mask) = 0;
    // The scene of the view; not null.
    virtual SceneHost* GetSceneHost() = 0;
    // The view's display; the result carries one reference for the caller.
    virtual temp_refptr<ViewDisplay> GetDisplay() = 0;
    virtual void SetActivePane(ViewPane* pane) = 0;
    // The active pane, or null; no reference is taken.
    virtual ViewPane* GetActivePane() = 0;
    // The view takes the pane; the library does not use the result.
    virtual int AddPane(ViewPane* pane) = 0;
    virtual void RemovePane(ViewPane* pane) = 0;
    // The view's preference record; owned by the view.
    virtual ViewPrefs& GetViewPrefs() = 0;

protected:
    virtual ~SceneView() = default;
};

} // namespace zel
