/*
 * Wraps a child window whose platform messages become named events for the subscribed handlers.
 * wopen creates the object and passes it through the creation parameters; Proc stores it in the
 * window's user data and finds it there for later messages. Mouse messages first save position and
 * keys in the object, then dispatch, so handlers read them from the window. The last platform
 * message deletes the object.
 */
#include "platform/renderers/QWindow.h"

#include <algorithm>

namespace zel {
namespace {

constexpr const char* kClassName = "QWindow";
constexpr int kDefaultSize = 100;

} // namespace

void QWindow::AddHandler(const char* message, Handler handler, const void* owner) {
    handlers_.push_back(Entry{cstring(message), std::move(handler), owner});
}

void QWindow::RemoveHandlers(const void* owner) {
    // Null is the default tag of handlers added without an owner; returning here keeps those from
    // being removed together.
    if (owner == nullptr) return;
    handlers_.erase(std::remove_if(handlers_.begin(), handlers_.end(),
                                   [owner](const Entry& e) { return e.owner == owner; }),
                    handlers_.end());
}

void QWindow::Dispatch(const char* message) {
    // A handler may add or remove handlers: walk a copy of the matching ones.
    std::vector<Handler> matching;
    for (const Entry& e : handlers_)
        if (e.message == message) matching.push_back(e.handler);
    // Because this is a copy, a handler removed by an earlier one still runs this time, and one
    // added now waits for the next message.
    for (Handler& h : matching)
        h(*this);
}

void QWindow::SetSize(int width, int height) {
    RECT r{};
    GetWindowRect(hwnd_, &r);
    POINT p{r.left, r.top};
    // MoveWindow places a child in its parent's client coordinates, while GetWindowRect answers in
    // screen ones. A window at screen (300, 200) in a parent whose client origin is (250, 150)
    // stays at (50, 50).
    ScreenToClient(GetParent(hwnd_), &p);
    MoveWindow(hwnd_, p.x, p.y, width, height, TRUE);
}

void QWindow::SetTitle(const char* title) {
    SetWindowTextA(hwnd_, title);
}

void QWindow::Close() {
    // The destruction messages are handled inside this call, so the object is already deleted on
    // return and no member may be used after it.
    DestroyWindow(hwnd_);
}

LRESULT QWindow::Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_CREATE) {
        auto* cs = reinterpret_cast<CREATESTRUCTA*>(lParam);
        SetWindowLongPtrA(hwnd, GWLP_USERDATA, LONG_PTR(cs->lpCreateParams));
        static_cast<QWindow*>(cs->lpCreateParams)->hwnd_ = hwnd;
        return 0;
    }
    auto* self = reinterpret_cast<QWindow*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    // Some messages arrive before WM_CREATE has stored the pointer, and these get the default
    // handling.
    if (self == nullptr) return DefWindowProcA(hwnd, msg, wParam, lParam);
    auto mouseAt = [&] {
        self->mouse_ = IPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        self->keys_ = wParam;
    };
    switch (msg) {
    case WM_CONTEXTMENU: {
        POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        // This message carries screen coordinates, unlike the button and move messages, so they
        // are converted before being stored.
        ScreenToClient(hwnd, &p);
        self->mouse_ = IPoint(p.x, p.y);
        self->Dispatch(W_CONTEXTMENU);
        return 0;
    }
    case WM_LBUTTONDOWN:
        mouseAt();
        self->Dispatch(W_MOUSEDOWN);
        return 0;
    case WM_LBUTTONUP:
        mouseAt();
        self->Dispatch(W_MOUSEUP);
        return 0;
    case WM_MOUSEMOVE:
        mouseAt();
        self->Dispatch(W_MOUSEMOVE);
        return 0;
    case WM_PAINT:
        if (self->redraw_ != nullptr) self->redraw_->Redraw(self);
        // The default procedure validates the painted area; without that, Windows would keep
        // sending WM_PAINT.
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    case WM_DESTROY:
        self->Dispatch(W_DESTROY);
        return 0;
    case WM_NCDESTROY:
        // Cleared before the delete so that the window no longer leads to a freed object.
        SetWindowLongPtrA(hwnd, GWLP_USERDATA, 0);
        delete self;
        return 0;
    default:
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
}

QWindow* wopen(HWND parent, RendererID renderer, int style, QWinError* error) {
    auto fail = [error](const char* why) -> QWindow* {
        if (error != nullptr) error->message = why;
        return nullptr;
    };
    char name[kRendererNameLength + 1];
    RendererIDToName(renderer, name);
    if (name[0] == '\0') return fail("unknown renderer");
    if (!IsWindow(parent)) return fail("no parent window");
    // A static initialiser runs once, so later windows reuse the registered class.
    static const bool registered = [] {
        WNDCLASSA wc{};
        wc.lpfnWndProc = &QWindow::Proc;
        wc.lpszClassName = kClassName;
        return RegisterClassA(&wc) != 0;
    }();
    (void)registered;
    auto* w = new QWindow(renderer);
    HWND hwnd = CreateWindowExA(0, kClassName, "", WS_CHILD | WS_VISIBLE | DWORD(style), 0, 0, kDefaultSize,
                                kDefaultSize, parent, nullptr, nullptr, w);
    if (hwnd == nullptr) {
        delete w;
        return fail("the window was not created");
    }
    return w;
}

} // namespace zel
