#pragma once
// Time and profiling scopes.
//
// AbsRealTimer reads the process clock in seconds (a double): `~AbsRealTimer()` or Now(). Tests may
// set the clock (SetTestClock) so that code that measures time gets exact values; ClearTestClock
// returns to the steady wall clock.
//
// RealTimer: a named profiling timer, from construction to destruction (restartable with Restart,
// renamed with Again, which ends the running phase and starts a new one under the new name).
// ReportMemChange: a named scope around work whose memory change would be reported.
// The stand-in only records each scope's begin and end (kind, name, elapsed time) in a trace that
// tests read and clear; nothing is printed.

#include <vector>

#include "platform/core/CString.h"

namespace zel {

class AbsRealTimer {
public:
    // Seconds on the process clock.
    static double Now();
    double operator~() const { return Now(); }
};

// Sets the clock that AbsRealTimer (and the timers below) read, in seconds.
void SetTestClock(double seconds);
// Moves a set clock forward by `seconds`.
void AdvanceTestClock(double seconds);
// Back to the real steady clock.
void ClearTestClock();

class RealTimer {
public:
    explicit RealTimer(strptr name = strptr());
    RealTimer(const RealTimer&) = delete;
    RealTimer& operator=(const RealTimer&) = delete;
    ~RealTimer();

    // Ends the current phase and starts a new one named `name`.
    void Again(strptr name);
    // Seconds since the start (or the last Restart/Again).
    double Elapsed() const;
    void Restart();
    const cstring& GetName() const { return name_; }

private:
    cstring name_;
    double start_;
};

// Timer: the named profiling timer of one stage of a long operation (the core's name for
// RealTimer).
using Timer = RealTimer;

class ReportMemChange {
public:
    explicit ReportMemChange(strptr name = strptr());
    ReportMemChange(const ReportMemChange&) = delete;
    ReportMemChange& operator=(const ReportMemChange&) = delete;
    ~ReportMemChange();

private:
    cstring name_;
};

struct ScopeTraceEntry {
    enum Kind { TimerBegin, TimerEnd, MemBegin, MemEnd };
    Kind kind;
    cstring name;
    double seconds; // elapsed seconds at an end; 0 at a begin
};

// A copy of the trace of timer and memory-report scopes since the last clear (all threads); only the
// latest 4096 entries are kept, so that a long-running host does not grow without end.
std::vector<ScopeTraceEntry> GetScopeTrace();
void ClearScopeTrace();

} // namespace zel
