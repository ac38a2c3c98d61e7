/*
 * Measures elapsed time and records scope begins and ends in one process-wide state. Timers read
 * the clock through Now(), which gives either the steady clock or a value set for tests, and their
 * constructors, destructors and Again append to a bounded trace. One mutex guards the trace and
 * the set time.
 */
#include "platform/core/Timers.h"

#include <atomic>
#include <chrono>
#include <deque>
#include <mutex>

namespace zel {

namespace {
constexpr std::size_t kTraceLimit = 4096;

struct ClockState {
    std::mutex lock;
    std::atomic<bool> fixed{false}; // read without the lock: Now() is called often
    double seconds = 0;
    std::deque<ScopeTraceEntry> trace;
};
ClockState& State() {
    // Never destroyed, so timers in static destructors can still record.
    static ClockState* s = new ClockState;
    return *s;
}
void Trace(ScopeTraceEntry::Kind kind, const cstring& name, double seconds) {
    ClockState& s = State();
    std::lock_guard<std::mutex> g(s.lock);
    s.trace.push_back(ScopeTraceEntry{kind, name, seconds});
    // Drops the oldest entry: the 4097th push leaves entries 2 to 4097.
    if (s.trace.size() > kTraceLimit) s.trace.pop_front();
}
} // namespace

double AbsRealTimer::Now() {
    ClockState& s = State();
    if (s.fixed.load(std::memory_order_acquire)) {
        std::lock_guard<std::mutex> g(s.lock);
        // Checked again under the lock, since ClearTestClock may have run after the first check.
        if (s.fixed) return s.seconds;
    }
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void SetTestClock(double seconds) {
    ClockState& s = State();
    std::lock_guard<std::mutex> g(s.lock);
    // A reader that sees the flag early still waits for the lock, so it gets the new seconds.
    s.fixed = true;
    s.seconds = seconds;
}

void AdvanceTestClock(double seconds) {
    ClockState& s = State();
    std::lock_guard<std::mutex> g(s.lock);
    s.seconds += seconds;
}

void ClearTestClock() {
    ClockState& s = State();
    std::lock_guard<std::mutex> g(s.lock);
    s.fixed = false;
}

RealTimer::RealTimer(strptr name) : name_(name), start_(AbsRealTimer::Now()) {
    Trace(ScopeTraceEntry::TimerBegin, name_, 0);
}

RealTimer::~RealTimer() {
    Trace(ScopeTraceEntry::TimerEnd, name_, Elapsed());
}

void RealTimer::Again(strptr name) {
    // Elapsed must be read before start_ moves: started at 10 and advanced to 12.5, the end entry
    // carries 2.5.
    Trace(ScopeTraceEntry::TimerEnd, name_, Elapsed());
    name_ = cstring(name);
    start_ = AbsRealTimer::Now();
    Trace(ScopeTraceEntry::TimerBegin, name_, 0);
}

double RealTimer::Elapsed() const {
    return AbsRealTimer::Now() - start_;
}

void RealTimer::Restart() {
    // Adds no trace entry; the later end entry covers only the time from here.
    start_ = AbsRealTimer::Now();
}

ReportMemChange::ReportMemChange(strptr name) : name_(name) {
    Trace(ScopeTraceEntry::MemBegin, name_, 0);
}

ReportMemChange::~ReportMemChange() {
    Trace(ScopeTraceEntry::MemEnd, name_, 0);
}

std::vector<ScopeTraceEntry> GetScopeTrace() {
    ClockState& s = State();
    std::lock_guard<std::mutex> g(s.lock);
    return std::vector<ScopeTraceEntry>(s.trace.begin(), s.trace.end());
}

void ClearScopeTrace() {
    ClockState& s = State();
    std::lock_guard<std::mutex> g(s.lock);
    s.trace.clear();
}

} // namespace zel
