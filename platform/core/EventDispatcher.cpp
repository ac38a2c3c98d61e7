/*
 * Hands each event synchronously to a list of listeners and keeps bounded logs of the events sent
 * and the sources removed. Both Send overloads go through Deliver, which records the event and
 * copies the listeners under the lock, then calls them after releasing it. All state sits in one
 * State object behind S(), and every operation locks it for its own access.
 */
#include "platform/core/EventDispatcher.h"

#include <deque>
#include <mutex>
#include <utility>

namespace zel {

namespace {
constexpr std::size_t kRecordLimit = 4096;
}

struct EventDispatcher::State {
    std::mutex lock;
    std::vector<std::pair<int, Listener>> listeners;
    // Keeps counting through Reset, so an id held from before a Reset cannot detach a listener
    // attached later.
    int nextId = 1;
    std::deque<RecordedEvent> recorded;
    std::deque<const void*> removed;
};

EventDispatcher::State& EventDispatcher::S() const {
    static State* s = new State; // never destroyed: events may be sent during exit
    return *s;
}

EventDispatcher& GetEventDispatcher() {
    static EventDispatcher* d = new EventDispatcher;
    return *d;
}

// Because the lock is released before the calls, a listener may itself send, attach or detach
// without deadlock. In return, a listener detached during a delivery can still be called from the
// copy. An exception from a listener reaches the sender and skips the listeners after it, while
// the record stays.
void EventDispatcher::Deliver(const void* source, bool fromSource, VirtEvent& event) {
    State& s = S();
    std::vector<std::pair<int, Listener>> listeners;
    {
        std::lock_guard<std::mutex> g(s.lock);
        s.recorded.push_back(RecordedEvent{event.GetIID(), source, fromSource});
        if (s.recorded.size() > kRecordLimit) s.recorded.pop_front();
        listeners = s.listeners; // a copy: listeners may attach or detach while we deliver
    }
    for (auto& l : listeners)
        l.second(source, event);
}

void EventDispatcher::Send(VirtEvent& event) {
    Deliver(nullptr, false, event);
}

void EventDispatcher::Send(const void* source, VirtEvent& event) {
    Deliver(source, true, event);
}

void EventDispatcher::RemoveSource(const void* source) {
    State& s = S();
    std::lock_guard<std::mutex> g(s.lock);
    s.removed.push_back(source);
    if (s.removed.size() > kRecordLimit) s.removed.pop_front();
}

int EventDispatcher::AttachListener(Listener listener) {
    State& s = S();
    std::lock_guard<std::mutex> g(s.lock);
    int id = s.nextId++;
    s.listeners.emplace_back(id, std::move(listener));
    return id;
}

// An id that is unknown or already detached is ignored.
void EventDispatcher::DetachListener(int id) {
    State& s = S();
    std::lock_guard<std::mutex> g(s.lock);
    for (auto it = s.listeners.begin(); it != s.listeners.end(); ++it)
        if (it->first == id) {
            s.listeners.erase(it);
            return;
        }
}

std::vector<RecordedEvent> EventDispatcher::GetRecorded() const {
    State& s = S();
    std::lock_guard<std::mutex> g(s.lock);
    return std::vector<RecordedEvent>(s.recorded.begin(), s.recorded.end());
}

std::vector<const void*> EventDispatcher::GetRemovedSources() const {
    State& s = S();
    std::lock_guard<std::mutex> g(s.lock);
    return std::vector<const void*>(s.removed.begin(), s.removed.end());
}

void EventDispatcher::ClearRecorded() {
    State& s = S();
    std::lock_guard<std::mutex> g(s.lock);
    s.recorded.clear();
    s.removed.clear();
}

void EventDispatcher::Reset() {
    State& s = S();
    std::lock_guard<std::mutex> g(s.lock);
    s.recorded.clear();
    s.removed.clear();
    s.listeners.clear();
}

} // namespace zel
