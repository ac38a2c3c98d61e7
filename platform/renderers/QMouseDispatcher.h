#pragma once
// `QMouseDispatcher`: routes a window's mouse messages to mouse handlers that its client chooses.
//
// Attach subscribes to the window's mouse messages (press, move, release) and to its destruction.
// A press asks the client for a handler (ChooseMouseHandler with press true); that handler becomes
// the current one, gets the dispatcher as its host and the MouseDown; moves with the button down go
// to it as MouseDrag (press point, previous point, current point) and the release as MouseUp, after
// which it stays current. A move without the button asks the client (press false) and sends the
// chosen handler MouseMove. A handler destroyed while current is dropped (HandlerGone).
//
// Embedded in its owner; the client pointer is borrowed. The dispatcher leaves its window's handler
// list when it is destroyed or the window goes. User-interface thread only.

#include "platform/core/geom/Vector.h"
#include "platform/renderers/MouseHandler.h"

namespace zel {

class QWindow;

// The owner's side: which handler takes an event at a point.
class QMouseDispatcherClient {
public:
    virtual VirtMouseHandler* ChooseMouseHandler(IPoint at, bool press) = 0;
    // The pointer left the window (no effect by default).
    virtual void MouseLeft() {}

protected:
    ~QMouseDispatcherClient() = default;
};

class QMouseDispatcher : public VirtMouseHandlerHost {
public:
    QMouseDispatcher() = default;
    QMouseDispatcher(const QMouseDispatcher&) = delete;
    QMouseDispatcher& operator=(const QMouseDispatcher&) = delete;
    ~QMouseDispatcher();

    // Takes the mouse messages of `window` (leaving a window it had).
    void Attach(QWindow* window);
    void SetClient(QMouseDispatcherClient* client) { client_ = client; }
    QMouseDispatcherClient* GetClient() const { return client_; }
    VirtMouseHandler* GetMouseHandler() const { return current_; }
    // Makes `handler` the current one (null: none).
    void SetMouseHandler(VirtMouseHandler* handler);
    QWindow* GetWindow() const { return window_; }

    void HandlerGone(VirtMouseHandler* handler) override;

private:
    void Detach();
    void Down(IPoint at);
    void Move(IPoint at);
    void Up(IPoint at, int keys);

    QWindow* window_ = nullptr;
    QMouseDispatcherClient* client_ = nullptr;
    VirtMouseHandler* current_ = nullptr;
    bool pressed_ = false;
    IPoint start_;
    IPoint previous_;
};

} // namespace zel
