#pragma once
// The test switch that makes Thread::Start fail (answer false, start nothing), so that callers'
// paths for a thread that cannot start can be exercised. Off unless a test sets it; tests set it
// through a scoped guard.

#include <atomic>

namespace zel {

std::atomic<bool>& FailThreadStartForTest();

// Sets the switch for its lifetime and puts the previous state back.
class ScopedThreadStartFailure {
public:
    ScopedThreadStartFailure() : old_(FailThreadStartForTest().exchange(true)) {}
    ~ScopedThreadStartFailure() { FailThreadStartForTest() = old_; }
    ScopedThreadStartFailure(const ScopedThreadStartFailure&) = delete;
    ScopedThreadStartFailure& operator=(const ScopedThreadStartFailure&) = delete;

private:
    bool old_;
};

} // namespace zel
