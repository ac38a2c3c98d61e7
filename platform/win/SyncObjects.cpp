/*
 * Each event is a heap object whose address is the handle. SetEvent raises a flag under the
 * object's mutex and then notifies; WaitForSingleObject sleeps on the condition variable until the
 * flag is up. CloseHandle deletes the object, so the handle must outlive its last wait.
 */
#include "platform/win/SyncObjects.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

struct WinKernelObject {
    std::mutex lock;
    std::condition_variable changed;
    bool manualReset;
    bool signalled;
};

HANDLE CreateEventA(LPSECURITY_ATTRIBUTES security, BOOL manualReset, BOOL initialState, LPCSTR name) {
    if (security || name) return nullptr;
    HANDLE h = new WinKernelObject;
    h->manualReset = manualReset != FALSE;
    h->signalled = initialState != FALSE;
    return h;
}

BOOL SetEvent(HANDLE event) {
    if (!event) return FALSE;
    {
        std::lock_guard<std::mutex> g(event->lock);
        event->signalled = true;
    }
    if (event->manualReset)
        event->changed.notify_all();
    else
        event->changed.notify_one();
    return TRUE;
}

BOOL ResetEvent(HANDLE event) {
    if (!event) return FALSE;
    std::lock_guard<std::mutex> g(event->lock);
    event->signalled = false;
    return TRUE;
}

DWORD WaitForSingleObject(HANDLE event, DWORD milliseconds) {
    if (!event) return WAIT_FAILED;
    std::unique_lock<std::mutex> g(event->lock);
    auto ready = [event] { return event->signalled; };
    // The predicate is tested before any sleep, so a signalled event passes even with 0
    // milliseconds, and a spurious wakeup goes back to waiting.
    if (milliseconds == INFINITE)
        event->changed.wait(g, ready);
    else if (!event->changed.wait_for(g, std::chrono::milliseconds(milliseconds), ready))
        return WAIT_TIMEOUT;
    // Cleared under the lock that saw it raised, so two waiters cannot both pass on one signal.
    if (!event->manualReset) event->signalled = false; // an auto-reset event lets one waiter through
    return WAIT_OBJECT_0;
}

BOOL CloseHandle(HANDLE event) {
    if (!event) return FALSE;
    delete event;
    return TRUE;
}

namespace zel {

bool SyncEvent::Wait(HANDLE event) {
    return WaitForSingleObject(event, INFINITE) == WAIT_OBJECT_0;
}

} // namespace zel
