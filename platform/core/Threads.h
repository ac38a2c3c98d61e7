#pragma once
// Threads and completions of the core library.
//
// Thread: one worker thread. Start runs a function on a new thread (false when one is already
// running); Wait joins it and may be called again (it then returns at once); the destructor waits.
// SetPriority records the wish (-1 below normal, 0 normal, +1 above normal); the stand-in does not
// change the scheduling (best effort, as the callers allow). An exception that escapes the function
// is caught on the worker and its message kept (GetError), so that it never ends the process.
//
// Completion: a flag that one thread sets and others wait for. Reset clears it, Set sets it and wakes
// every waiter, Wait returns once it is set.
// Both are thread-safe.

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
    bool StartedQ() const { return thread_.joinable(); }
    // The message of an exception that ended the function, or empty.
    cstring GetError() const;

private:
    std::thread thread_;
    int priority_ = 0;
    mutable std::mutex lock_;
    cstring error_;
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
