#include "platform/core/Timers.h"

#include <chrono>
#include <mutex>

namespace zel {

namespace {
struct ClockState {
    std::mutex lock;
    bool fixed = false;
    double seconds = 0;
    std::vector<ScopeTraceEntry> trace;
};
ClockState& State() {
    static ClockState* s = new ClockState;
    return *s;
}
void Trace(ScopeTraceEntry::Kind kind, cstring const& name, double seconds) {
    ClockState& s = State();
    std::lock_guard<std::mutex> g(s.lock);
    s.trace.push_back(ScopeTraceEntry{kind, name, seconds});
}
}  // namespace

double AbsRealTimer::Now() {
    ClockState& s = State();
    {
        std::lock_guard<std::mutex> g(s.lock);
        if (s.fixed)
            return s.seconds;
    }
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void SetTestClock(double seconds) {
    ClockState& s = State();
    std::lock_guard<std::mutex> g(s.lock);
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

RealTimer::~RealTimer() { Trace(ScopeTraceEntry::TimerEnd, name_, Elapsed()); }

void RealTimer::Again(strptr name) {
    Trace(ScopeTraceEntry::TimerEnd, name_, Elapsed());
    name_ = cstring(name);
    start_ = AbsRealTimer::Now();
    Trace(ScopeTraceEntry::TimerBegin, name_, 0);
}

double RealTimer::Elapsed() const { return AbsRealTimer::Now() - start_; }

void RealTimer::Restart() { start_ = AbsRealTimer::Now(); }

ReportMemChange::ReportMemChange(strptr name) : name_(name) { Trace(ScopeTraceEntry::MemBegin, name_, 0); }

ReportMemChange::~ReportMemChange() { Trace(ScopeTraceEntry::MemEnd, name_, 0); }

std::vector<ScopeTraceEntry> GetScopeTrace() {
    ClockState& s = State();
    std::lock_guard<std::mutex> g(s.lock);
    return s.trace;
}

void ClearScopeTrace() {
    ClockState& s = State();
    std::lock_guard<std::mutex> g(s.lock);
    s.trace.clear();
}

}  // namespace zel
