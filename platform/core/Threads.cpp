#include "platform/core/Threads.h"

#include <exception>

#include "platform/core/ErrorX.h"

namespace zel {

bool Thread::Start(std::function<void()> func) {
    if (thread_.joinable()) return false;
    {
        std::lock_guard<std::mutex> g(lock_);
        error_.Free();
    }
    thread_ = std::thread([this, f = std::move(func)] {
        try {
            f();
        } catch (const ErrorX& e) {
            std::lock_guard<std::mutex> g(lock_);
            error_ = e.GetMessage();
        } catch (const std::exception& e) {
            std::lock_guard<std::mutex> g(lock_);
            error_ = cstring(e.what());
        } catch (...) {
            std::lock_guard<std::mutex> g(lock_);
            error_ = cstring("unknown exception");
        }
    });
    return true;
}

void Thread::Wait() {
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

cstring Thread::GetError() const {
    std::lock_guard<std::mutex> g(lock_);
    return error_;
}

} // namespace zel
