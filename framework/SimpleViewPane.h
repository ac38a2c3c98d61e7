#pragma once
// SimpleViewPane: the library's ready-made view pane on which the host builds its panes. It opens the
// pane window with the view's renderer inside the view's display, routes the window's mouse input to
// the view's current input tool, makes itself the view's active pane when clicked, and leaves the
// view when its window is destroyed.
//
// Interfaces in order: the mouse dispatcher's client, ViewPane, the cast interface (answering
// IID_SimpleViewPane with the ViewPane interface; it is not a 3-D pane). Counting (AddRef, Release),
// GetCmdID and the context menu are the final class's. The view is borrowed (the host keeps it alive
// while the pane is attached); the display is held counted. The window owns itself and ends in
// OnDestroy. A pane added to a view several times (CreateViewPane called again) is removed from it
// as many times when its window goes, so no view keeps a pointer to it. Host's thread.

#include <vector>

#include "framework/ViewPane.h"
#include "platform/core/CString.h"
#include "platform/core/RefPtr.h"
#include "platform/core/geom/Rect.h"
#include "platform/renderers/QMouseDispatcher.h"

namespace zel {
class QRedrawHandler;
class SceneView;
class ViewDisplay;

// Interface id answered by a SimpleViewPane's cast interface: {740AA950-2430-11D3-AC42-00104B98EC2B}.
inline constexpr GUID IID_SimpleViewPane = MakeGuid("{740AA950-2430-11D3-AC42-00104B98EC2B}");
} // namespace zel

class SimpleViewPane : public zel::QMouseDispatcherClient, public zel::ViewPane, public zel::PaneCast {
public:
    explicit SimpleViewPane(const zel::TRect<int>& rect);
    ~SimpleViewPane() override;
    SimpleViewPane(const SimpleViewPane&) = delete;
    SimpleViewPane& operator=(const SimpleViewPane&) = delete;

    // --- mouse dispatcher client
    // With `press`, first activates the pane; answers the view's current input tool (null without a
    // view or a tool).
    zel::VirtMouseHandler* ChooseMouseHandler(zel::IPoint at, bool press) override;
    void MouseLeft() override {}
    // The final class shows its context menu at `at`; nothing here.
    virtual void OnContextMenu(zel::IPoint at);

    // Attaches the pane to `view` (null: only clears the view) and opens its window when it has none:
    // with the view's renderer, `redraw` as its redraw handler, and with `attachMouse` the mouse routed
    // through the pane.
    void CreateViewPane(zel::SceneView* view, zel::QRedrawHandler* redraw, bool attachMouse);
    // Makes the pane the view's active pane (ViewChanged(VIEW_PANE)) unless it is already.
    void ActivateViewPane();
    // The pane's settings key: the application key, "\", the command name of GetCmdID().
    zel::cstring GetRegistryKey();

    // --- ViewPane
    zel::QWindow* GetWindow() override { return window_; }
    void UnuseInputTools(zel::aryptr<zel::InputTool*> tools) override;
    void Close() override;

    // --- cast interface
    void* CastTo(const zel::GUID& iid) override;

    zel::QMouseDispatcher& Dispatcher() { return dispatcher_; }
    zel::SceneView* GetView() const { return view_; }

protected:
    // The window is being destroyed: leave the display and the view.
    virtual void OnDestroy();

private:
    zel::QMouseDispatcher dispatcher_;
    zel::QWindow* window_ = nullptr;
    zel::refptr<zel::ViewDisplay> display_;
    zel::SceneView* view_ = nullptr;
    zel::TRect<int> rect_;
    std::vector<zel::SceneView*> addedTo_; // one entry per AddPane
};
