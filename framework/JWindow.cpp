/*
 * Passes window messages to a list of handlers that keeps its positions while it is being walked.
 * WindowProc finds the object through the window's user-data word and sends each notice through
 * Dispatch, which counts the nesting depth. Adding and removing consult that depth: at zero they
 * change the list at once, otherwise they leave work for EndDispatch, which applies it when the
 * depth is back at zero.
 */
#include "framework/JWindow.h"

#include "platform/win/Modules.h"

namespace {

constexpr const char* kClassName = "JWindowClass";
constexpr UINT kClassStyle = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;           // 11
constexpr DWORD kWindowStyle = WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN; // 0x46000000

bool HandlerMessageQ(UINT message) {
    // WM_MOUSEWHEEL lies just above this range, so it gets the default handling.
    return message == WM_MOVE || message == WM_CONTEXTMENU ||
           (message >= WM_MOUSEMOVE && message <= WM_MBUTTONDBLCLK);
}

JWindow* WindowObject(HWND window) {
    return reinterpret_cast<JWindow*>(GetWindowLongA(window, GWL_USERDATA));
}

} // namespace

JWindow::~JWindow() {
    Detach();
}

void JWindow::Detach() {
    if (window_ && IsWindow(window_) && WindowObject(window_) == this)
        SetWindowLongA(window_, GWL_USERDATA, 0);
}

HWND JWindow::Create(HWND parent) {
    static bool classTried = false;
    if (!classTried) {
        classTried = true;
        WNDCLASSA wc{};
        wc.style = kClassStyle;
        wc.lpfnWndProc = &JWindow::WindowProc;
        wc.cbClsExtra = 0;
        wc.cbWndExtra = 0;
        wc.hInstance = nullptr;
        wc.hIcon = nullptr;
        wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
        // Without a background brush Windows erases nothing, so the handlers must paint the whole
        // client area.
        wc.hbrBackground = nullptr;
        wc.lpszMenuName = nullptr;
        wc.lpszClassName = kClassName;
        RegisterClassA(&wc);
    }
    RECT r{0, 0, 0, 0};
    GetWindowRect(parent, &r);
    HWND w = CreateWindowExA(0, kClassName, "", kWindowStyle, 0, 0, r.right - r.left, r.bottom - r.top,
                             parent, nullptr, GetModuleHandleA(nullptr), nullptr);
    // Messages sent during CreateWindowExA find the word still zero and get default handling, so
    // handlers hear nothing of the creation.
    if (w) SetWindowLongA(w, GWL_USERDATA, reinterpret_cast<LONG_PTR>(this));
    window_ = w;
    return w;
}

void JWindow::AddRedrawHandler(JRedrawHandler* h) {
    if (!h || handlers_.Find(h) >= 0) return;
    // A handler removed and added again within one dispatch is no longer found in the list, so it
    // is queued and ends up last.
    if (depth_ == 0)
        handlers_.Add(h);
    else if (pendingAdd_.Find(h) < 0)
        pendingAdd_.Add(h);
}

void JWindow::RemoveRedrawHandler(JRedrawHandler* h) {
    if (!h) return;
    int i = handlers_.Find(h);
    if (i >= 0) {
        if (depth_ == 0) {
            handlers_.RemoveAt(i);
        } else {
            // The reference is taken before the slot is cleared; otherwise a handler that removes
            // itself could be destroyed in the middle of its own call.
            pendingRemove_.Add(h); // keeps it alive until the dispatch ends
            // Clearing the slot keeps the positions: if B leaves A, B, C, then C stays at index 2
            // and the running loop still reaches it.
            handlers_.SetAt(i, nullptr);
        }
    } else if (depth_ > 0) {
        pendingAdd_.RemoveValue(h);
    }
}

void JWindow::Destroy() {
    // The word is cleared first, so a later WM_DESTROY does not notify the handlers a second time.
    if (window_ && IsWindow(window_)) SetWindowLongA(window_, GWL_USERDATA, 0);
    Dispatch([this](JRedrawHandler* h) { h->OnDestroy(this); });
}

template <class F>
void JWindow::Dispatch(F call) {
    ++depth_;
    try {
        // The count stays valid throughout, because the list neither grows nor shrinks while the
        // depth is above zero.
        const int n = handlers_.Count();
        for (int i = 0; i < n; ++i)
            if (JRedrawHandler* h = handlers_[i]) call(h);
    } catch (...) {
        EndDispatch();
        throw;
    }
    EndDispatch();
}

void JWindow::EndDispatch() {
    // A nested message goes from depth 2 back to 1 and leaves the list alone, since the outer loop
    // is still walking it.
    if (--depth_ != 0) return;
    for (int i = handlers_.Count() - 1; i >= 0; --i)
        if (!handlers_[i]) handlers_.RemoveAt(i);
    for (JRedrawHandler* h : pendingAdd_)
        handlers_.Add(h);
    pendingAdd_.Free();
    pendingRemove_.Free();
}

LRESULT JWindow::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    JWindow* self = WindowObject(window);
    if (!self) return DefWindowProcA(window, message, wParam, lParam);
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        // This pair validates the update region, without which Windows would keep sending
        // WM_PAINT. It runs before the handlers, so one that throws cannot leave the region
        // invalid.
        BeginPaint(window, &ps);
        EndPaint(window, &ps);
        self->Dispatch([self](JRedrawHandler* h) { h->OnPaint(self); });
        return 0;
    }
    case WM_SIZE:
        self->Dispatch([self](JRedrawHandler* h) { h->OnSize(self); });
        return 0;
    case WM_DESTROY:
        SetWindowLongA(window, GWL_USERDATA, 0);
        self->Dispatch([self](JRedrawHandler* h) { h->OnDestroy(self); });
        return 0;
    default:
        if (HandlerMessageQ(message)) {
            // The message lives on the stack, so a handler must not keep the pointer after its
            // call returns.
            const JWindowMsg msg{window, message, wParam, lParam};
            self->Dispatch([&msg](JRedrawHandler* h) { h->OnMessage(&msg); });
            return 0;
        }
        return DefWindowProcA(window, message, wParam, lParam);
    }
}
