#pragma once
// ViewPane and ViewPane3D: the panes of a view.
//
// A pane object carries its ViewPane interface and, after it, a cast interface (PaneCast) that
// answers interface ids; a 3-D pane answers the id of ViewPane3D. Library code reaches the cast
// interface from a ViewPane* with CastPane below. The library's SimpleViewPane and the host's panes
// implement ViewPane; the host's 3-D panes implement ViewPane3D.

#include "platform/core/Guid.h"
#include "platform/core/TAry.h"

struct HWND__;
typedef HWND__* HWND;

namespace zel {

class QWindow;
class InputTool;
class QCamera;
class CamTransition;
class ITRenderableBase;
class ViewPane3D;

// Interface id of ViewPane3D: {5F4580DA-0AF0-4D5F-A2A1-FD67A808991D}.
inline constexpr GUID IID_ViewPane3D = MakeGuid("{5F4580DA-0AF0-4D5F-A2A1-FD67A808991D}");

// The cast interface of a pane object: the interface for `iid` or null.
class PaneCast {
public:
    virtual void* CastTo(const GUID& iid) = 0;

protected:
    virtual ~PaneCast() = default;
};

class ViewPane {
public:
    // Counting is supplied by the final class.
    virtual int AddRef() = 0;
    virtual int Release() = 0;
    // The pane's window, or null while it has none.
    virtual QWindow* GetWindow() = 0;
    // The command id of the pane.
    virtual int GetCmdID() = 0;
    // The pane stops using those input tools.
    virtual void UnuseInputTools(aryptr<InputTool*> tools) = 0;
    // Closes the pane's window; by default closes GetWindow()'s window when there is one.
    virtual void Close();

protected:
    virtual ~ViewPane() = default;
};

// The cast interface of `pane`'s object, answered for `iid`: null when `pane` is null, carries no
// cast interface or does not know the id.
void* CastPane(ViewPane* pane, const GUID& iid);

// The 3-D interface of `pane`, or null (no reference is taken).
ViewPane3D* CastPane3D(ViewPane* pane);

// The 3-D side of a pane, reached through its cast interface with IID_ViewPane3D. Counted: parts
// that keep a pane (camera transitions, renderable parts) hold a reference. The operations with a
// body in brackets have that plain behaviour unless a pane replaces it.
class ViewPane3D {
public:
    virtual int AddRef() = 0;
    virtual int Release() = 0;
    // The pane's window (its client rectangle is the pane's drawing area), or null while it has
    // none. [null]
    virtual HWND GetPaneWindow() { return nullptr; }
    // The pane's live camera; owned by the pane.
    virtual QCamera* GetPaneCamera() = 0;
    // The pane keeps the transition while its animation runs and tells it of later camera changes.
    virtual void AddAnimClient(CamTransition* client) = 0;
    virtual void RemoveAnimClient(CamTransition* client) = 0;
    // A camera change of `kind` (1, 2 or 3) begins; the library passes 0 for `arg`.
    virtual void BeginCamChange(int kind, int arg) = 0;
    // The change of that kind is complete; the pane redraws.
    virtual void EndCamChange(int kind) = 0;
    virtual void RemoveRenderable(ITRenderableBase* part) = 0;
    // What the part shows changed: the pane redraws it (a part it does not hold is ignored).
    // [nothing]
    virtual void InvalidateRenderable(ITRenderableBase*) {}
    virtual void AddRenderable(ITRenderableBase* part) = 0;

protected:
    virtual ~ViewPane3D() = default;
};

} // namespace zel
