/*
 * Feeds one window's mouse messages to whichever handler the client picked, with pressed_ deciding
 * whether a move counts as a drag. The current handler changes only on a press or a free move, so
 * a drag stays with the handler that took the press.
 */
#include "platform/renderers/QMouseDispatcher.h"

#include "platform/renderers/QWindow.h"

namespace zel {

QMouseDispatcher::~QMouseDispatcher() {
    Detach();
    SetMouseHandler(nullptr);
}

void QMouseDispatcher::Detach() {
    // The dispatcher is the owner tag of its subscriptions, so one call removes all the lambdas
    // that captured this.
    if (window_ != nullptr) window_->RemoveHandlers(this);
    window_ = nullptr;
    pressed_ = false;
}

void QMouseDispatcher::Attach(QWindow* window) {
    Detach();
    window_ = window;
    if (window_ == nullptr) return;
    window_->AddHandler(
        W_MOUSEDOWN, [this](QWindow& w) { Down(w.GetEventMouse()); }, this);
    window_->AddHandler(
        W_MOUSEMOVE, [this](QWindow& w) { Move(w.GetEventMouse()); }, this);
    window_->AddHandler(
        W_MOUSEUP, [this](QWindow& w) { Up(w.GetEventMouse(), int(w.GetEventKeys())); }, this);
    window_->AddHandler(
        W_DESTROY, [this](QWindow&) { Detach(); }, this);
}

void QMouseDispatcher::SetMouseHandler(VirtMouseHandler* handler) {
    if (current_ == handler) return;
    // A handler that has since been given another host keeps it.
    if (current_ != nullptr && current_->GetMouseHandlerHost() == this)
        current_->SetMouseHandlerHost(nullptr);
    current_ = handler;
    if (current_ != nullptr) current_->SetMouseHandlerHost(this);
}

void QMouseDispatcher::HandlerGone(VirtMouseHandler* handler) {
    if (current_ == handler) {
        // Assigned directly, since SetMouseHandler would call into the departing handler.
        current_ = nullptr;
        pressed_ = false;
    }
}

void QMouseDispatcher::Down(IPoint at) {
    if (client_ == nullptr) return;
    SetMouseHandler(client_->ChooseMouseHandler(at, true));
    if (current_ == nullptr) return;
    // Set before MouseDown, so that a HandlerGone during that call can still clear it.
    pressed_ = true;
    start_ = at;
    previous_ = at;
    current_->MouseDown(at);
}

void QMouseDispatcher::Move(IPoint at) {
    if (pressed_ && current_ != nullptr) {
        current_->MouseDrag(start_, previous_, at);
        // Updated after the call: a press at x 10 and moves to 12 and 15 give a second drag of 10,
        // 12, 15.
        previous_ = at;
        return;
    }
    if (client_ == nullptr) return;
    SetMouseHandler(client_->ChooseMouseHandler(at, false));
    if (current_ != nullptr) current_->MouseMove(at);
}

void QMouseDispatcher::Up(IPoint at, int keys) {
    if (!pressed_) return;
    pressed_ = false;
    if (current_ != nullptr) current_->MouseUp(at, keys);
}

} // namespace zel
