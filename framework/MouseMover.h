#pragma once
// MouseMover: synthesises mouse input. Each call sends one mouse message to whatever window lies
// under a point of `window` (a child containing it, else the window itself), the point converted
// into that target's client coordinates; a point outside the window sends nothing. ClickDrag
// replays a left-button drag along a list of points. The messages are sent (SendMessageA): each call
// returns when the target has handled its message. Thread of the windows only; never throws.

#include "platform/core/TAry.h"
#include "platform/core/geom/Vector.h"
#include "platform/win/Windows.h"

class MouseMover {
public:
    // `keys` is the message's wParam (the MK_ key-state flags); (x, y) in the client coordinates of
    // `window`.
    void MouseMove(int keys, int x, int y);
    void LButtonDown(int keys, int x, int y);
    void LButtonUp(int keys, int x, int y);
    // A button down at the first point, a move at each point between, a button up at the last, all
    // with MK_LBUTTON; one point gives a down and an up there; no point, nothing.
    void ClickDrag(zel::aryptr<zel::IPoint> points);

    HWND window = nullptr; // the window whose client coordinates the points are in
};
