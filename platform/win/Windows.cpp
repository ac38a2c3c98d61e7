/*
 * Keeps windows, classes, device contexts and a message trace in one process-wide state, and
 * delivers messages by calling the window's procedure directly. Public calls check a handle
 * against the set of live windows before using it, then either change the record or go through
 * Send, which logs the message first. A procedure can destroy its own window while handling a
 * message, so code that continues after Send looks the handle up again. Creation enters a window
 * in the live set before WM_CREATE, and Destroy removes it after WM_NCDESTROY and frees it.
 */
#include "platform/win/Windows.h"

#include "platform/win/Keys.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <map>
#include <set>
#include <string>

struct HWND__ {
    std::string className;
    UINT classStyle = 0;
    WNDPROC proc = nullptr;
    HWND parent = nullptr;
    std::vector<HWND> children; // the top of the order first
    int x = 0, y = 0, width = 0, height = 0;
    DWORD style = 0, exStyle = 0;
    std::string text;
    LONG_PTR user = 0;
    bool needsPaint = true;
    // Raised at the start of Destroy, so a DestroyWindow call made from within the teardown
    // answers TRUE without starting a second one.
    bool destroying = false;
    // Owned by the window: ListBoxProc allocates it on the first message it gets, and Destroy
    // deletes it after WM_NCDESTROY.
    zel::ListBoxState* listBox = nullptr;
};

struct HDC__ {
    HWND window;
};

namespace {

struct WinClass {
    std::string name;
    UINT style;
    WNDPROC proc;
};

constexpr std::size_t kTraceLimit = 4096;
// Text metrics and dialog base units at start and after ResetWinForTest.
constexpr int kCharWidth = 7, kLineHeight = 16;
constexpr int kBaseX = 8, kBaseY = 16;
// Registered window classes get atoms from here up, as string atoms do.
constexpr ATOM kFirstClassAtom = 0xC000;
// Resource numbers (MAKEINTRESOURCE) fit in 16 bits; larger values are text pointers.
constexpr uintptr_t kMaxResourceNumber = 0xFFFF;

// Folds ASCII letters only, so class keys do not depend on the locale; null becomes the empty
// text.
std::string Fold(const char* s) {
    std::string out(s ? s : "");
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return out;
}

LRESULT ListBoxProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

struct WinState {
    std::map<std::string, WinClass> classes;
    std::set<HWND> windows;
    std::set<HDC> dcs;
    std::deque<zel::WinMessage> trace;
    int charWidth = kCharWidth, lineHeight = kLineHeight;
    int baseX = kBaseX, baseY = kBaseY;
    ATOM nextAtom = kFirstClassAtom;

    // The key must be in folded form, because lookups go through Fold; the record keeps the name
    // in capitals.
    WinState() { classes["listbox"] = WinClass{"LISTBOX", CS_DBLCLKS, &ListBoxProc}; }
};

WinState& S() {
    static WinState* s = new WinState; // never destroyed: windows may be torn down during exit
    return *s;
}

// Compares the pointer's value with the set and never follows it, so a handle to a freed window
// can be tested.
bool Live(HWND w) {
    return w && S().windows.count(w) != 0;
}

// Positions are relative to the parent and windows have no frame, so the origin is the sum up the
// chain: a child at (10, 5) in a top-level window at (100, 50) starts at (110, 55).
void ScreenOrigin(HWND w, LONG& x, LONG& y) {
    x = y = 0;
    for (; w; w = w->parent) {
        x += w->x;
        y += w->y;
    }
}

// The message is logged before the procedure runs, so messages sent from inside it follow it in
// the trace. The window may be gone on return; callers that go on using it must check Live again.
LRESULT Send(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
    WinState& s = S();
    s.trace.push_back(zel::WinMessage{w, message, wParam, lParam});
    if (s.trace.size() > kTraceLimit) s.trace.pop_front();
    return w->proc ? w->proc(w, message, wParam, lParam) : DefWindowProcA(w, message, wParam, lParam);
}

void Destroy(HWND w) {
    w->destroying = true;
    Send(w, WM_DESTROY, 0, 0);
    // Iterates over a copy, because each destroyed child erases itself from the parent's list. The
    // Live test skips children that a procedure has already destroyed, and the destroying test
    // skips those whose teardown is still running further up the call stack.
    std::vector<HWND> children = w->children;
    for (HWND c : children)
        if (Live(c) && !c->destroying) Destroy(c);
    Send(w, WM_NCDESTROY, 0, 0);
    if (w->parent && Live(w->parent)) {
        auto& siblings = w->parent->children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), w), siblings.end());
    }
    // This also covers a child whose WM_DESTROY handler destroyed its parent: with the link
    // cleared, the rest of the child's teardown does not touch the freed parent.
    for (HWND c : w->children)
        if (Live(c)) c->parent = nullptr; // children a procedure kept alive become top-level
    S().windows.erase(w);
    delete w->listBox;
    delete w;
}

// A device context of `window` (null: the screen), live until FreeDC.
HDC NewDC(HWND window) {
    HDC dc = new HDC__{window};
    S().dcs.insert(dc);
    return dc;
}

// Frees a device context from NewDC; false for one that is not live.
bool FreeDC(HDC dc) {
    if (S().dcs.erase(dc) == 0) return false;
    delete dc;
    return true;
}

// The size includes the terminator: "hello" into 4 chars stores "hel" and a zero, and answers 3.
int CopyText(const std::string& text, char* buffer, std::size_t size) {
    if (!buffer || size == 0) return 0;
    std::size_t n = std::min(text.size(), size - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = 0;
    return int(n);
}

// The index is unsigned, so a -1 passed as wParam becomes a huge value and fails here.
bool ValidItem(const zel::ListBoxState& lb, WPARAM index) {
    return index < lb.items.size();
}

// The items and selected vectors run in parallel, so each insertion or removal must change both at
// the same index. The current item is an index of its own, with -1 for none.
LRESULT ListBoxProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!window->listBox) window->listBox = new zel::ListBoxState;
    zel::ListBoxState& lb = *window->listBox;
    switch (message) {
    case LB_ADDSTRING:
        lb.items.emplace_back(reinterpret_cast<const char*>(lParam));
        lb.selected.push_back(false);
        return LRESULT(lb.items.size() - 1);
    case LB_INSERTSTRING: {
        // A negative index appends; an index equal to the count does the same, and a larger one is
        // refused.
        std::size_t at = LRESULT(wParam) < 0 ? lb.items.size() : std::size_t(wParam);
        if (at > lb.items.size()) return LB_ERR;
        lb.items.insert(lb.items.begin() + long(at), zel::cstring(reinterpret_cast<const char*>(lParam)));
        lb.selected.insert(lb.selected.begin() + long(at), false);
        // Keeps the current index on the same item: with current 2, an insertion at 1 makes it 3.
        // No current item (-1) is below any position and stays.
        if (lb.current >= int(at)) ++lb.current;
        return LRESULT(at);
    }
    case LB_DELETESTRING:
        if (!ValidItem(lb, wParam)) return LB_ERR;
        lb.items.erase(lb.items.begin() + long(wParam));
        lb.selected.erase(lb.selected.begin() + long(wParam));
        // Deleting the current item leaves none current; deleting one before it shifts the index
        // down, so current 3 becomes 2 when item 1 goes.
        if (lb.current == int(wParam))
            lb.current = -1;
        else if (lb.current > int(wParam))
            --lb.current;
        return LRESULT(lb.items.size());
    case LB_RESETCONTENT:
        lb.items.clear();
        lb.selected.clear();
        lb.current = -1;
        return 0;
    case LB_GETCOUNT:
        return LRESULT(lb.items.size());
    case LB_GETTEXTLEN:
        return ValidItem(lb, wParam) ? LRESULT(lb.items[wParam].Length()) : LB_ERR;
    case LB_GETTEXT: {
        if (!ValidItem(lb, wParam) || !lParam) return LB_ERR;
        const zel::cstring& t = lb.items[wParam];
        // Copies the terminator too, with no size to check against, so the caller's buffer needs
        // the LB_GETTEXTLEN answer plus 1 chars.
        std::memcpy(reinterpret_cast<char*>(lParam), t.c_str(), t.size() + 1);
        return LRESULT(t.Length());
    }
    case LB_GETCURSEL:
        return lb.current >= 0 ? LRESULT(lb.current) : LB_ERR;
    case LB_SETCURSEL:
        if (!ValidItem(lb, wParam)) {
            lb.current = -1;
            return LB_ERR;
        }
        lb.current = int(wParam);
        return LRESULT(wParam);
    case LB_GETSEL:
        if (!ValidItem(lb, wParam)) return LB_ERR;
        // LB_SETCURSEL and LB_SETSEL keep separate state, and an item counts as selected by either
        // one.
        return (lb.selected[wParam] || lb.current == int(wParam)) ? 1 : 0;
    case LB_SETSEL:
        // An lParam of -1 applies the choice to the whole list; otherwise lParam is the item and
        // wParam the new state.
        if (lParam == -1) {
            std::fill(lb.selected.begin(), lb.selected.end(), wParam != 0);
            return 0;
        }
        if (lParam < 0 || !ValidItem(lb, WPARAM(lParam))) return LB_ERR;
        lb.selected[std::size_t(lParam)] = wParam != 0;
        return 0;
    case LB_SETTABSTOPS: {
        const int* stops = reinterpret_cast<const int*>(lParam);
        // A null array clears the stops whatever count wParam gives.
        lb.tabStops.assign(stops, stops ? stops + wParam : stops);
        return TRUE;
    }
    case LB_SETCOLUMNWIDTH:
        lb.columnWidth = int(wParam);
        return 0;
    case LB_INITSTORAGE:
        lb.storageItems = int(wParam);
        return LRESULT(wParam);
    case WM_SETREDRAW:
        lb.redraw = wParam != 0;
        ++lb.redrawChanges;
        return 0;
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}

} // namespace

ATOM RegisterClassA(const WNDCLASSA* windowClass) {
    if (!windowClass || !windowClass->lpszClassName || !windowClass->lpfnWndProc) return 0;
    WinState& s = S();
    std::string key = Fold(windowClass->lpszClassName);
    if (s.classes.count(key)) return 0; // a class of that name exists
    s.classes[key] = WinClass{windowClass->lpszClassName, windowClass->style, windowClass->lpfnWndProc};
    return s.nextAtom++;
}

BOOL UnregisterClassA(LPCSTR className, HINSTANCE) {
    std::string key = Fold(className);
    if (key == "listbox") return FALSE;
    // Windows already created keep working, since CreateWindowExA copies the class's name, style
    // and procedure into each window.
    return S().classes.erase(key) ? TRUE : FALSE;
}

HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE instance, void* param) {
    WinState& s = S();
    auto it = s.classes.find(Fold(className));
    if (it == s.classes.end() || (parent && !Live(parent))) return nullptr;
    HWND w = new HWND__;
    w->className = it->second.name;
    w->classStyle = it->second.style;
    w->proc = it->second.proc;
    w->parent = parent;
    w->x = x;
    w->y = y;
    w->width = width > 0 ? width : 0;
    w->height = height > 0 ? height : 0;
    w->style = style;
    w->exStyle = exStyle;
    w->text = windowName ? windowName : "";
    // Registered and linked to the parent before WM_CREATE, because the procedure may already call
    // functions that check the handle. Inserting at the front puts the newest child on top.
    s.windows.insert(w);
    if (parent) parent->children.insert(parent->children.begin(), w);
    // The structure lists height before width and y before x, hence the order of the values.
    CREATESTRUCTA cs{param, instance, menu,        parent,     w->height, w->width,
                     y,     x,        LONG(style), windowName, className, exStyle};
    if (Send(w, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        Destroy(w);
        return nullptr;
    }
    if (!Live(w)) return nullptr; // destroyed by its own WM_CREATE
    Send(w, WM_SIZE, SIZE_RESTORED, MAKELPARAM(w->width, w->height));
    if (Live(w)) Send(w, WM_MOVE, 0, MAKELPARAM(w->x, w->y));
    return Live(w) ? w : nullptr;
}

BOOL DestroyWindow(HWND window) {
    if (!Live(window)) return FALSE;
    if (!window->destroying) Destroy(window);
    return TRUE;
}

BOOL IsWindow(HWND window) {
    return Live(window) ? TRUE : FALSE;
}

LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return Live(window) ? Send(window, message, wParam, lParam) : 0;
}

// Text calls end up here unless the window's procedure answers them itself, so this is where the
// stored text is read and changed.
LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!Live(window)) return 0;
    switch (message) {
    case WM_SETTEXT:
        window->text = lParam ? reinterpret_cast<const char*>(lParam) : "";
        return TRUE;
    case WM_GETTEXT:
        return CopyText(window->text, reinterpret_cast<char*>(lParam), std::size_t(wParam));
    case WM_GETTEXTLENGTH:
        return LRESULT(window->text.size());
    case WM_PAINT:
        window->needsPaint = false;
        return 0;
    case WM_CONTEXTMENU:
        // Each parent that also leaves the message to this default passes it on in turn, so it
        // climbs until a procedure handles it or a top-level window is reached.
        if (window->parent && Live(window->parent))
            return SendMessageA(window->parent, WM_CONTEXTMENU, wParam, lParam);
        return 0;
    default:
        return 0;
    }
}

LONG_PTR GetWindowLongPtrA(HWND window, int index) {
    if (!Live(window)) return 0;
    switch (index) {
    case GWLP_USERDATA:
        return window->user;
    case GWLP_WNDPROC:
        return reinterpret_cast<LONG_PTR>(window->proc);
    case GWL_STYLE:
        return LONG_PTR(window->style);
    default:
        return 0;
    }
}

LONG_PTR SetWindowLongPtrA(HWND window, int index, LONG_PTR value) {
    if (!Live(window)) return 0;
    // Read before the switch overwrites it; a caller replacing the procedure needs the old one to
    // forward messages to.
    LONG_PTR old = GetWindowLongPtrA(window, index);
    switch (index) {
    case GWLP_USERDATA:
        window->user = value;
        break;
    case GWLP_WNDPROC:
        window->proc = reinterpret_cast<WNDPROC>(value);
        break;
    case GWL_STYLE:
        window->style = DWORD(value);
        break;
    default:
        return 0;
    }
    return old;
}

LONG_PTR GetWindowLongA(HWND window, int index) {
    return GetWindowLongPtrA(window, index);
}

LONG_PTR SetWindowLongA(HWND window, int index, LONG_PTR value) {
    return SetWindowLongPtrA(window, index, value);
}

HWND GetParent(HWND window) {
    return Live(window) ? window->parent : nullptr;
}

BOOL GetWindowRect(HWND window, RECT* rect) {
    if (!Live(window) || !rect) return FALSE;
    LONG x, y;
    ScreenOrigin(window, x, y);
    *rect = RECT{x, y, x + window->width, y + window->height};
    return TRUE;
}

BOOL GetClientRect(HWND window, RECT* rect) {
    if (!Live(window) || !rect) return FALSE;
    *rect = RECT{0, 0, window->width, window->height};
    return TRUE;
}

BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint) {
    if (!Live(window)) return FALSE;
    bool moved = x != window->x || y != window->y;
    bool sized = width != window->width || height != window->height;
    window->x = x;
    window->y = y;
    window->width = width > 0 ? width : 0;
    window->height = height > 0 ? height : 0;
    if (repaint) window->needsPaint = true;
    if (moved) Send(window, WM_MOVE, 0, MAKELPARAM(x, y));
    // The WM_MOVE handler may have destroyed the window, so it is checked again before its size is
    // read.
    if (sized && Live(window))
        Send(window, WM_SIZE, SIZE_RESTORED, MAKELPARAM(window->width, window->height));
    return TRUE;
}

BOOL ClientToScreen(HWND window, POINT* point) {
    if (!Live(window) || !point) return FALSE;
    LONG x, y;
    ScreenOrigin(window, x, y);
    point->x += x;
    point->y += y;
    return TRUE;
}

BOOL ScreenToClient(HWND window, POINT* point) {
    if (!Live(window) || !point) return FALSE;
    LONG x, y;
    ScreenOrigin(window, x, y);
    point->x -= x;
    point->y -= y;
    return TRUE;
}

HWND ChildWindowFromPoint(HWND parent, POINT point) {
    if (!Live(parent)) return nullptr;
    // Right and bottom edges are exclusive: a width of 100 covers x from 0 to 99.
    if (point.x < 0 || point.y < 0 || point.x >= parent->width || point.y >= parent->height) return nullptr;
    // The list runs from the top down, so the first hit is the topmost child. Only direct children
    // are searched, and the visible style is not consulted.
    for (HWND c : parent->children)
        if (point.x >= c->x && point.y >= c->y && point.x < c->x + c->width && point.y < c->y + c->height)
            return c;
    return parent;
}

BOOL SetWindowTextA(HWND window, LPCSTR text) {
    return Live(window) && SendMessageA(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)) ? TRUE : FALSE;
}

int GetWindowTextA(HWND window, LPSTR buffer, int size) {
    if (!Live(window) || size <= 0) return 0;
    return int(SendMessageA(window, WM_GETTEXT, WPARAM(size), reinterpret_cast<LPARAM>(buffer)));
}

int GetWindowTextLengthA(HWND window) {
    return int(SendMessageA(window, WM_GETTEXTLENGTH, 0, 0));
}

BOOL InvalidateRect(HWND window, const RECT*, BOOL) {
    if (!Live(window)) return FALSE;
    window->needsPaint = true;
    return TRUE;
}

BOOL UpdateWindow(HWND window) {
    if (!Live(window)) return FALSE;
    // The flag is cleared by BeginPaint or DefWindowProcA, not here; a procedure that calls
    // neither gets WM_PAINT again on the next UpdateWindow.
    if (window->needsPaint) Send(window, WM_PAINT, 0, 0);
    return TRUE;
}

HDC BeginPaint(HWND window, PAINTSTRUCT* paint) {
    if (!Live(window) || !paint) return nullptr;
    // Clears the update flag at once and reports the whole client area as the paint rectangle. The
    // device context stays live until EndPaint frees it.
    window->needsPaint = false;
    HDC dc = NewDC(window);
    std::memset(paint, 0, sizeof *paint);
    paint->hdc = dc;
    paint->rcPaint = RECT{0, 0, window->width, window->height};
    return dc;
}

BOOL EndPaint(HWND, const PAINTSTRUCT* paint) {
    return paint && FreeDC(paint->hdc) ? TRUE : FALSE;
}

HDC GetDC(HWND window) {
    // Null is accepted and means the screen, while a dead window is refused. Each call allocates a
    // new context, which ReleaseDC must free.
    if (window && !Live(window)) return nullptr;
    return NewDC(window);
}

int ReleaseDC(HWND, HDC dc) {
    return FreeDC(dc) ? 1 : 0;
}

BOOL GetTextExtentPoint32A(HDC dc, LPCSTR text, int length, SIZE* size) {
    if (!S().dcs.count(dc) || !size || length < 0 || (length > 0 && !text)) return FALSE;
    // Only the length counts, not the characters: at the starting metrics 5 chars measure 35 by
    // 16.
    size->cx = LONG(length) * S().charWidth;
    size->cy = S().lineHeight;
    return TRUE;
}

LONG GetDialogBaseUnits() {
    // The horizontal unit goes in the low word and the vertical in the high word: 8 and 16 give 16
    // * 65536 + 8 = 1048584.
    return MAKELONG(S().baseX, S().baseY);
}

HCURSOR LoadCursorA(HINSTANCE, LPCSTR name) {
    uintptr_t id = reinterpret_cast<uintptr_t>(name);
    if (id == 0 || id > kMaxResourceNumber)
        return nullptr; // only resource numbers (IDC_ARROW and friends): the token is the number
    return reinterpret_cast<HCURSOR>(id);
}

namespace zel {

std::vector<WinMessage> GetMessageTrace() {
    const auto& t = S().trace;
    return std::vector<WinMessage>(t.begin(), t.end());
}

void ClearMessageTrace() {
    S().trace.clear();
}

void SetTextMetrics(int charWidth, int lineHeight) {
    S().charWidth = charWidth;
    S().lineHeight = lineHeight;
}

void SetDialogBaseUnits(int x, int y) {
    S().baseX = x;
    S().baseY = y;
}

void ResetWinForTest() {
    ClearMessageTrace();
    ReleaseAllKeys();
    SetTextMetrics(kCharWidth, kLineHeight);
    SetDialogBaseUnits(kBaseX, kBaseY);
}

bool NeedsPaintQ(HWND window) {
    return Live(window) && window->needsPaint;
}

ListBoxState GetListBoxState(HWND listBox) {
    // Answers a copy, so a caller must ask again to see later changes; a dead handle or a window
    // without list-box state gives the defaults.
    return Live(listBox) && listBox->listBox ? *listBox->listBox : ListBoxState();
}

} // namespace zel
