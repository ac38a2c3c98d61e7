/*
 * Turns points in one window's client coordinates into messages for the child windows lying there.
 * Every method goes through SendMouse, which looks up the target afresh for each message, so a
 * drag that crosses children reaches several of them.
 */
#include "framework/MouseMover.h"

namespace {

void SendMouse(HWND window, UINT message, int keys, int x, int y) {
    HWND target = ChildWindowFromPoint(window, POINT{x, y});
    if (!target) return;
    POINT p{x, y};
    ClientToScreen(window, &p);
    ScreenToClient(target, &p);
    SendMessageA(target, message, WPARAM(keys), MAKELPARAM(p.x, p.y));
}

} // namespace

void MouseMover::MouseMove(int keys, int x, int y) {
    SendMouse(window, WM_MOUSEMOVE, keys, x, y);
}

void MouseMover::LButtonDown(int keys, int x, int y) {
    SendMouse(window, WM_LBUTTONDOWN, keys, x, y);
}

void MouseMover::LButtonUp(int keys, int x, int y) {
    SendMouse(window, WM_LBUTTONUP, keys, x, y);
}

void MouseMover::ClickDrag(zel::aryptr<zel::IPoint> points) {
    const int n = points.Count();
    if (n == 0) return;
    const int keys = int(MK_LBUTTON);
    LButtonDown(keys, points[0].x, points[0].y);
    // With two points the loop sends nothing: point 0 is the press and point 1 the release.
    for (int i = 1; i + 1 < n; ++i)
        MouseMove(keys, points[i].x, points[i].y);
    LButtonUp(keys, points[n - 1].x, points[n - 1].y);
}
