/*
 * Keeps a single text behind a recursive mutex, with an atomic switch that is read without the
 * lock. LogLine tests the switch before locking, so a disabled log never waits for another writer.
 */
#include "platform/core/Log.h"

#include <atomic>
#include <mutex>

namespace zel {

namespace {
struct LogState {
    std::recursive_mutex lock;
    cstring text;
    std::atomic<bool> enabled{false};
};
LogState& State() {
    static LogState* s = new LogState; // never destroyed: logging may happen during exit
    return *s;
}
} // namespace

bool LogEnabledQ() {
    return State().enabled.load(std::memory_order_relaxed);
}

void EnableLog(bool on) {
    State().enabled.store(on);
}

cstring& lock_log() {
    LogState& s = State();
    s.lock.lock();
    return s.text;
}

void unlock_log() {
    State().lock.unlock();
}

void LogLine(strptr line) {
    if (!LogEnabledQ()) return;
    LogLock l;
    l.Text().Add(line).Add("\r\n");
}

// The result is constructed before l is destroyed, so the lock still covers it.
cstring GetLogText() {
    LogLock l;
    return l.Text();
}

void ClearLog() {
    LogLock l;
    l.Text().Free();
}

} // namespace zel
