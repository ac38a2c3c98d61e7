#include "platform/core/Threads.h"
#include "platform/core/ThreadStartSwitch.h"

#include <exception>

#include "platform/core/ErrorX.h"

namespace zel {

bool Thread::Start(std::function<void()> func) {
    if (FailThreadStartForTest()) return false;
    std::lock_guard<std::mutex> g(stateLock_);
    if (running_) return false;
    // A worker that has ended but was not waited for: its join returns at once.
    if (thread_.joinable()) thread_.join();
    error_.Free();
    running_ = true;
    thread_ = std::thread([this, f = std::move(func)] { Run(f); });
    workerId_ = thread_.get_id();
    return true;
}

void Thread::Run(const std::function<void()>& func) {
    cstring error;
    try {
        func();
    } catch (const ErrorX& e) {
        error = e.GetMessage();
    } catch (const std::exception& e) {
        error = cstring(e.what());
    } catch (...) {
        error = cstring("unknown exception");
    }
    std::lock_guard<std::mutex> g(stateLock_);
    error_ = error;
    running_ = false;
}

void Thread::Wait() {
    {
        std::lock_guard<std::mutex> g(stateLock_);
        if (workerId_ == std::this_thread::get_id()) return; // the worker cannot join itself
    }
    // Joining happens outside the state lock, so that the worker can still end (and callers can ask
    // StartedQ or GetError) meanwhile; later joiners wait on the join lock until it is done.
    std::lock_guard<std::mutex> j(joinLock_);
    std::thread worker;
    {
        std::lock_guard<std::mutex> g(stateLock_);
        worker = std::move(thread_);
    }
    if (worker.joinable()) worker.join();
}

bool Thread::StartedQ() const {
    std::lock_guard<std::mutex> g(stateLock_);
    return thread_.joinable() || running_;
}

cstring Thread::GetError() const {
    std::lock_guard<std::mutex> g(stateLock_);
    return error_;
}

} // namespace zel
