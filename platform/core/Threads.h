#pragma once
// Threads and completions of the core library.
//
// Thread: one worker thread. Start runs a function on a new thread; when several threads call Start
// at once, one start wins and the others answer false, as does every Start while the function still
// runs (a finished worker that was not waited for is joined first, then the new one starts). Wait
// joins the worker and may be called again, also from several threads at once (each returns once the
// worker has ended); called from the worker itself it returns at once. The destructor waits.
// SetPriority records the wish (-1 below normal, 0 normal, +1 above normal); the stand-in does not
// change the scheduling (best effort, as the callers allow). An exception that escapes the function
// is caught on the worker and its message kept (GetError), so that it never ends the process.
//
// Completion: a flag that one thread sets and others wait for. Reset clears it, Set sets it and wakes
// every waiter, Wait returns once it is set.
// Both are thread-safe.

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "platform/core/CString.h"

namespace zel {

class Thread {
public:
    Thread() = default;
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;
    ~Thread() { Wait(); }

    bool Start(void (*func)(void* arg), void* arg) {
        return Start([func, arg] { func(arg); });
    }
    bool Start(std::function<void()> func);
    void SetPriority(int priority) { priority_ = priority; }
    int GetPriority() const { return priority_; }
    // Joins the thread; nothing when none runs.
    void Wait();
    // True from a successful Start until the worker has been joined.
    bool StartedQ() const;
    // The message of an exception that ended the function, or empty.
    cstring GetError() const;

private:
    // The worker's body: runs `func`, keeps an escaped error, then marks the worker as ended.
    void Run(const std::function<void()>& func);

    mutable std::mutex stateLock_; // guards thread_, workerId_, running_ and error_
    std::mutex joinLock_;          // one joiner at a time; the others wait here for it
    std::thread thread_;
    std::thread::id workerId_;
    bool running_ = false; // the function has not returned yet
    cstring error_;
    std::atomic<int> priority_{0};
};

class Completion {
public:
    void Reset() {
        std::lock_guard<std::mutex> g(lock_);
        set_ = false;
    }
    void Set() {
        {
            std::lock_guard<std::mutex> g(lock_);
            set_ = true;
        }
        changed_.notify_all();
    }
    void Wait() {
        std::unique_lock<std::mutex> g(lock_);
        changed_.wait(g, [this] { return set_; });
    }
    bool SetQ() const {
        std::lock_guard<std::mutex> g(lock_);
        return set_;
    }

private:
    mutable std::mutex lock_;
    std::condition_variable changed_;
    bool set_ = false;
};

} // namespace zel
