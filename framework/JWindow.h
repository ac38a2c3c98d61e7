#pragma once
// JWindow: a plain child window of its own window class ("JWindowClass") that does no drawing and
// no input handling itself: it passes painting, resizing, destruction, moves, mouse messages and
// context-menu requests on to a list of counted JRedrawHandler objects.
//
// Handlers may be added and removed while a message is being passed on (also from inside a
// handler, also by nested messages): a handler added meanwhile receives nothing of that dispatch
// and is called after the others from the next message on; a handler removed meanwhile receives no
// further call and stays alive until the outermost dispatch ends. A handler that throws ends the
// dispatch (the remaining handlers are not called); the list is put in order before the exception
// goes on.
//
// The window and the JWindow find each other through the window's user-data word, which holds the
// JWindow from Create until the window is destroyed, Destroy is called or the JWindow dies (its
// destructor clears the word, so the window procedure never reaches a dead object). The JWindow does
// not own its window: it never destroys it. Handlers are held by reference from AddRedrawHandler
// until RemoveRedrawHandler (or the JWindow's end). Thread of the window only.

#include "platform/core/TAry.h"
#include "platform/win/Windows.h"

class JWindow;

// A message as the window procedure received it.
struct JWindowMsg {
    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// Counted: AddRef and Release first. The window ignores the results of the notices.
class JRedrawHandler {
public:
    virtual int AddRef() = 0;
    virtual int Release() = 0;
    // WM_PAINT (the update region is already validated).
    virtual int OnPaint(JWindow* window) = 0;
    // WM_SIZE.
    virtual int OnSize(JWindow* window) = 0;
    // WM_DESTROY, or JWindow::Destroy.
    virtual int OnDestroy(JWindow* window) = 0;
    // WM_MOVE, WM_CONTEXTMENU and the mouse messages WM_MOUSEMOVE to WM_MBUTTONDBLCLK.
    virtual int OnMessage(const JWindowMsg* msg) = 0;

protected:
    virtual ~JRedrawHandler() = default;
};

class JWindow {
public:
    JWindow() = default;
    // Clears the window's user-data word when the window still lives and points here.
    ~JWindow();
    JWindow(const JWindow&) = delete;
    JWindow& operator=(const JWindow&) = delete;

    // Makes the window: a child of `parent` at (0, 0) with the parent's outer size, not visible
    // (WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN). The window class is registered on the first
    // call of the process (once; a failure is not retried). Answers the window, null when it could
    // not be made (the JWindow then stays without a window).
    HWND Create(HWND parent);
    operator HWND() const { return window_; }

    // Null and a handler already in the list are ignored.
    void AddRedrawHandler(JRedrawHandler* handler);
    // Null and a handler not in the list are ignored.
    void RemoveRedrawHandler(JRedrawHandler* handler);
    // Detaches from the window (its user-data word is cleared) and passes OnDestroy to the handlers;
    // the window itself and the handlers stay.
    void Destroy();

    // The handlers (an entry is null during a dispatch for a handler removed meanwhile).
    zel::aryptr<JRedrawHandler* const> GetHandlers() const { return handlers_; }
    int GetDispatchDepth() const { return depth_; }

private:
    static LRESULT WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    template <class F>
    void Dispatch(F call);
    void EndDispatch();
    void Detach();

    HWND window_ = nullptr;
    int depth_ = 0;
    zel::RefTAry<JRedrawHandler> pendingAdd_;
    zel::RefTAry<JRedrawHandler> handlers_;
    zel::RefTAry<JRedrawHandler> pendingRemove_;
};
