#pragma once
// `QWindow`: a renderer's window of the renderers library, over a platform/win child window.
//
// wopen opens one inside a parent window for a renderer id; the window routes its messages to
// handlers added by message name (W_CONTEXTMENU, W_DESTROY, the mouse names), in the order they were
// added, and WM_PAINT to its redraw handler. GetEventMouse answers the mouse position of the message
// being handled, in the window's client coordinates. Close destroys the platform window: the
// W_DESTROY handlers run, then the QWindow deletes itself (it owns itself from wopen to destruction;
// callers keep the pointer only until their W_DESTROY handler has run).
//
// The platform handle is the first field (winval answers it). Handlers added with an owner tag can be
// removed together (RemoveHandlers). User-interface thread only; nothing throws.

#include <functional>
#include <vector>

#include "platform/core/CString.h"
#include "platform/core/geom/Vector.h"
#include "platform/renderers/RendererNames.h"
#include "platform/win/Windows.h"

namespace zel {

class QWindow;

// Message names of AddHandler.
inline constexpr const char* W_CONTEXTMENU = "contextmenu";
inline constexpr const char* W_DESTROY = "destroy";
inline constexpr const char* W_MOUSEDOWN = "mousedown";
inline constexpr const char* W_MOUSEUP = "mouseup";
inline constexpr const char* W_MOUSEMOVE = "mousemove";

// The window style of view panes.
inline constexpr int kPaneWindowStyle = 40;

// Redraws a window's content.
class QRedrawHandler {
public:
    virtual void Redraw(QWindow* window) = 0;

protected:
    ~QRedrawHandler() = default;
};

// What wopen reports when it opens no window.
struct QWinError {
    cstring message;
};

class QWindow {
public:
    using Handler = std::function<void(QWindow&)>;

    HWND winval() const { return hwnd_; }
    void AddHandler(const char* message, Handler handler, const void* owner = nullptr);
    // Removes every handler added with `owner` (not null).
    void RemoveHandlers(const void* owner);
    void SetRedrawHandler(QRedrawHandler* redraw) { redraw_ = redraw; }
    // The mouse position of the message being handled.
    IPoint GetEventMouse() const { return mouse_; }
    // The mouse key flags (MK_...) of the message being handled.
    WPARAM GetEventKeys() const { return keys_; }
    void SetSize(int width, int height);
    void SetTitle(const char* title);
    // Destroys the window (the W_DESTROY handlers run, then the object goes).
    void Close();
    RendererID GetRendererID() const { return renderer_; }

private:
    friend QWindow* wopen(HWND parent, RendererID renderer, int style, QWinError* error);
    struct Entry {
        cstring message;
        Handler handler;
        const void* owner;
    };
    QWindow(RendererID renderer) : renderer_(renderer) {}
    static LRESULT Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    void Dispatch(const char* message);

    HWND hwnd_ = nullptr;
    RendererID renderer_;
    std::vector<Entry> handlers_;
    QRedrawHandler* redraw_ = nullptr;
    IPoint mouse_;
    WPARAM keys_ = 0;
};

// Opens a window for renderer `renderer` inside `parent` with `style`. Null when the parent is not a
// window or the renderer is unknown; then `error` (when not null) says why.
QWindow* wopen(HWND parent, RendererID renderer, int style, QWinError* error);

inline HWND winval(const QWindow* window) {
    return window != nullptr ? window->winval() : nullptr;
}

} // namespace zel
