#pragma once
// Win32 windows, messages and device contexts, headless.
//
// A window is an in-process object: class, procedure, parent, children (newest first, as the top of
// the order), position relative to the parent's client area, size, style, text, a pointer-sized
// user-data word and an update (needs paint) flag. There is no screen and no message loop:
// SendMessageA calls the window's procedure at once, on the calling thread; UpdateWindow sends
// WM_PAINT when the window needs painting. Windows have no frame: the client area is the whole
// window. Handles are checked: a call with a null or destroyed handle fails as Win32 does (FALSE,
// 0 or null) and never touches freed memory.
//
// Implemented: class registration (names compared without regard to case), creation (WM_CREATE
// with CREATESTRUCTA; a procedure answering -1 refuses it), destruction (WM_DESTROY to the window,
// then to its children, then WM_NCDESTROY), moving (WM_MOVE, WM_SIZE), text (WM_SETTEXT,
// WM_GETTEXT, WM_GETTEXTLENGTH), user data, rectangles and coordinate conversion, hit testing of
// children, invalidation and painting, device contexts with fixed text metrics, dialog base units,
// cursors as tokens, and the built-in list-box class "LISTBOX".
// DefWindowProcA handles the text messages, validates on WM_PAINT, and passes WM_CONTEXTMENU of a
// child to its parent; it answers 0 to everything else.
// Left out: menus bars, scrolling, focus and capture, timers, posted messages, real drawing.
// Test probes: the message trace, the list-box state, the text metrics (zel namespace, below).
// User-interface thread only.

#include <cstdint>
#include <vector>

#include "platform/core/CString.h"
#include "platform/win/Modules.h"
#include "platform/win/WinTypes.h"

struct HWND__;
typedef HWND__* HWND;
struct HDC__;
typedef HDC__* HDC;
struct HMENU__;
typedef HMENU__* HMENU;
struct HCURSOR__;
typedef HCURSOR__* HCURSOR;
struct HICON__;
typedef HICON__* HICON;
struct HBRUSH__;
typedef HBRUSH__* HBRUSH;

typedef LRESULT (*WNDPROC)(HWND, UINT, WPARAM, LPARAM);

struct POINT {
    LONG x;
    LONG y;
};
struct RECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};
struct SIZE {
    LONG cx;
    LONG cy;
};

struct WNDCLASSA {
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    LPCSTR lpszMenuName;
    LPCSTR lpszClassName;
};

struct CREATESTRUCTA {
    void* lpCreateParams;
    HINSTANCE hInstance;
    HMENU hMenu;
    HWND hwndParent;
    int cy;
    int cx;
    int y;
    int x;
    LONG style;
    LPCSTR lpszName;
    LPCSTR lpszClass;
    DWORD dwExStyle;
};

struct PAINTSTRUCT {
    HDC hdc;
    BOOL fErase;
    RECT rcPaint;
    BOOL fRestore;
    BOOL fIncUpdate;
    uint8_t rgbReserved[32];
};

// Messages (the Win32 numbers).
inline constexpr UINT WM_CREATE = 0x0001, WM_DESTROY = 0x0002, WM_MOVE = 0x0003, WM_SIZE = 0x0005,
                      WM_SETREDRAW = 0x000B, WM_SETTEXT = 0x000C, WM_GETTEXT = 0x000D,
                      WM_GETTEXTLENGTH = 0x000E, WM_PAINT = 0x000F, WM_CONTEXTMENU = 0x007B,
                      WM_NCDESTROY = 0x0082, WM_MOUSEMOVE = 0x0200, WM_LBUTTONDOWN = 0x0201,
                      WM_LBUTTONUP = 0x0202, WM_LBUTTONDBLCLK = 0x0203, WM_RBUTTONDOWN = 0x0204,
                      WM_RBUTTONUP = 0x0205, WM_RBUTTONDBLCLK = 0x0206, WM_MBUTTONDOWN = 0x0207,
                      WM_MBUTTONUP = 0x0208, WM_MBUTTONDBLCLK = 0x0209, WM_MOUSEWHEEL = 0x020A,
                      WM_USER = 0x0400;
// Mouse key flags of the mouse messages' wParam.
inline constexpr WPARAM MK_LBUTTON = 0x0001, MK_RBUTTON = 0x0002, MK_SHIFT = 0x0004, MK_CONTROL = 0x0008,
                        MK_MBUTTON = 0x0010;
// Class and window styles.
inline constexpr UINT CS_VREDRAW = 0x0001, CS_HREDRAW = 0x0002, CS_DBLCLKS = 0x0008;
inline constexpr DWORD WS_CHILD = 0x40000000u, WS_VISIBLE = 0x10000000u, WS_CLIPSIBLINGS = 0x04000000u,
                       WS_CLIPCHILDREN = 0x02000000u;
// Window words.
inline constexpr int GWLP_USERDATA = -21, GWL_USERDATA = -21, GWLP_WNDPROC = -4, GWL_STYLE = -16;
// WM_SIZE kinds.
inline constexpr WPARAM SIZE_RESTORED = 0;
// List-box messages and answers.
inline constexpr UINT LB_ADDSTRING = 0x0180, LB_INSERTSTRING = 0x0181, LB_DELETESTRING = 0x0182,
                      LB_RESETCONTENT = 0x0184, LB_SETSEL = 0x0185, LB_SETCURSEL = 0x0186, LB_GETSEL = 0x0187,
                      LB_GETCURSEL = 0x0188, LB_GETTEXT = 0x0189, LB_GETTEXTLEN = 0x018A,
                      LB_GETCOUNT = 0x018B, LB_SETTABSTOPS = 0x0192, LB_SETCOLUMNWIDTH = 0x0195,
                      LB_INITSTORAGE = 0x01A8;
inline constexpr LRESULT LB_ERR = -1;
// The arrow cursor's resource id.
inline LPCSTR const IDC_ARROW = reinterpret_cast<LPCSTR>(uintptr_t(32512));

inline constexpr WORD LOWORD(uintptr_t v) {
    return WORD(v & 0xFFFF);
}
inline constexpr WORD HIWORD(uintptr_t v) {
    return WORD((v >> 16) & 0xFFFF);
}
inline constexpr LPARAM MAKELPARAM(int low, int high) {
    return LPARAM(uint32_t((uint32_t(low) & 0xFFFF) | ((uint32_t(high) & 0xFFFF) << 16)));
}
inline constexpr LONG MAKELONG(int low, int high) {
    return LONG(uint32_t((uint32_t(low) & 0xFFFF) | ((uint32_t(high) & 0xFFFF) << 16)));
}
// Signed coordinates of a mouse message's lParam.
inline constexpr int GET_X_LPARAM(LPARAM l) {
    return int(int16_t(LOWORD(uintptr_t(l))));
}
inline constexpr int GET_Y_LPARAM(LPARAM l) {
    return int(int16_t(HIWORD(uintptr_t(l))));
}

ATOM RegisterClassA(const WNDCLASSA* windowClass);
BOOL UnregisterClassA(LPCSTR className, HINSTANCE instance);
HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE instance, void* param);
BOOL DestroyWindow(HWND window);
BOOL IsWindow(HWND window);
LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

LONG_PTR GetWindowLongPtrA(HWND window, int index);
LONG_PTR SetWindowLongPtrA(HWND window, int index, LONG_PTR value);
// Pointer-sized here, unlike 32-bit Win32, so that a pointer kept as user data survives.
LONG_PTR GetWindowLongA(HWND window, int index);
LONG_PTR SetWindowLongA(HWND window, int index, LONG_PTR value);

HWND GetParent(HWND window);
BOOL GetWindowRect(HWND window, RECT* rect); // screen coordinates
BOOL GetClientRect(HWND window, RECT* rect); // (0, 0, width, height)
BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint);
BOOL ClientToScreen(HWND window, POINT* point);
BOOL ScreenToClient(HWND window, POINT* point);
// The child of `parent` that contains the client point (the topmost one), `parent` itself when no
// child does, null when the point lies outside `parent`.
HWND ChildWindowFromPoint(HWND parent, POINT point);

BOOL SetWindowTextA(HWND window, LPCSTR text);
int GetWindowTextA(HWND window, LPSTR buffer, int size);
int GetWindowTextLengthA(HWND window);

BOOL InvalidateRect(HWND window, const RECT* rect, BOOL erase);
BOOL UpdateWindow(HWND window);
HDC BeginPaint(HWND window, PAINTSTRUCT* paint);
BOOL EndPaint(HWND window, const PAINTSTRUCT* paint);
HDC GetDC(HWND window);
int ReleaseDC(HWND window, HDC dc);
BOOL GetTextExtentPoint32A(HDC dc, LPCSTR text, int length, SIZE* size);
LONG GetDialogBaseUnits();
HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name);

namespace zel {

struct WinMessage {
    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// Every message sent (SendMessageA and the messages the stand-in sends itself), oldest first; only
// the latest 4096 are kept.
std::vector<WinMessage> GetMessageTrace();
void ClearMessageTrace();

// Fixed text metrics: every character `charWidth` wide, lines `lineHeight` high (7 and 16 at start);
// dialog base units (8 and 16 at start).
void SetTextMetrics(int charWidth, int lineHeight);
void SetDialogBaseUnits(int x, int y);

// Test reset of the Win32 stand-ins' probes: clears the message trace, releases every key and
// restores the text metrics and dialog base units (windows, classes and menus stay).
void ResetWinForTest();

// Whether the window waits for WM_PAINT (invalidated and not painted since).
bool NeedsPaintQ(HWND window);

struct ListBoxState {
    std::vector<cstring> items;
    std::vector<bool> selected;
    int current = -1;
    std::vector<int> tabStops;
    int columnWidth = 0;
    bool redraw = true;
    int redrawChanges = 0; // WM_SETREDRAW messages received
    int storageItems = 0;  // the last LB_INITSTORAGE hint
};
// The state of a "LISTBOX" window (empty for any other window).
ListBoxState GetListBoxState(HWND listBox);

} // namespace zel
