#pragma once
// Mouse handlers of the renderers library: the objects to which a window's mouse dispatcher hands
// the mouse events of a view pane, and the host (dispatcher) that owns that routing.
//
// A handler is told its host with SetMouseHandlerHost and keeps the pointer (no reference). When a
// handler that still has a host is destroyed, it tells the host (HandlerGone), so the host never
// keeps a dead handler as its current one. Every event operation does nothing by default.
//
// Implemented: the handler base and the host interface. Left out here: the dispatcher that turns a
// window's mouse messages into these calls.

#include "platform/core/geom/Vector.h"

#include <cstdint>

namespace zel {

class VirtMouseHandler;

// The dispatcher side. Implemented by mouse dispatchers (and by tests).
class VirtMouseHandlerHost {
public:
    // `handler` is being destroyed while this is its host: drop every pointer to it.
    virtual void HandlerGone(VirtMouseHandler* handler) = 0;

protected:
    ~VirtMouseHandlerHost() = default;
};

class VirtMouseHandler {
public:
    VirtMouseHandler() = default;
    VirtMouseHandler(const VirtMouseHandler&) = delete;
    VirtMouseHandler& operator=(const VirtMouseHandler&) = delete;
    virtual ~VirtMouseHandler();

    // Sets (or with null clears) the host; no reference is taken.
    virtual void SetMouseHandlerHost(VirtMouseHandlerHost* host) { host_ = host; }
    // The client area of the window the events come from: left, top, width, height in pixels.
    virtual void SetViewport(int32_t left, int32_t top, int32_t width, int32_t height);
    // A wheel turn at a point; delta in the platform's units (120 per notch).
    virtual void MouseWheel(IPoint at, int delta);
    // A button goes down at a point.
    virtual void MouseDown(IPoint at);
    // The mouse moves with no button down.
    virtual void MouseMove(IPoint at);
    // The button goes up; `keys` holds the modifier keys held at that moment.
    virtual void MouseUp(IPoint at, int keys);
    // Whether the handler wants double clicks as their own events.
    virtual bool WantsDoubleClickQ();
    // The mouse rests at a point.
    virtual void MouseHover(IPoint at);
    // The mouse moves with the button down: from the press point, the previous and the current point.
    virtual void MouseDrag(IPoint start, IPoint previous, IPoint current);
    // The dispatcher ends a press without MouseUp (capture lost, escape).
    virtual void CancelMouse();
    // Whether the handler keeps the mouse captured between presses.
    virtual bool CapturesMouseQ();
    // Whether the handler takes keyboard input while it is current.
    virtual bool WantsKeysQ();

    VirtMouseHandlerHost* GetMouseHandlerHost() const { return host_; }

private:
    VirtMouseHandlerHost* host_ = nullptr;
};

} // namespace zel
