#pragma once
// Scoped guards for the global switches of the core that tests turn on: the settable clock, the log
// and the captured warnings, or all of them at once (ResetForTest). A guard sets its switch when it
// is made and clears it when it goes, so a test that fails half-way (an ASSERT returns early) cannot
// leave it on for the next test. A fixture holds one as a member, a test body as a local.

#include "platform/core/Log.h"
#include "platform/core/TestHooks.h"
#include "platform/core/Timers.h"
#include "platform/core/Warnings.h"
#include "platform/renderers/QueryEscape.h"

#include <functional>
#include <utility>

namespace zel::test {

// The clock set to `seconds` for the guard's life (moved with Set and Advance), then the real one.
class ScopedTestClock {
public:
    explicit ScopedTestClock(double seconds) { SetTestClock(seconds); }
    ~ScopedTestClock() { ClearTestClock(); }
    ScopedTestClock(const ScopedTestClock&) = delete;
    ScopedTestClock& operator=(const ScopedTestClock&) = delete;

    void Set(double seconds) { SetTestClock(seconds); }
    void Advance(double seconds) { AdvanceTestClock(seconds); }
};

// The log empty and on for the guard's life, then off and empty.
class ScopedLog {
public:
    ScopedLog() {
        ClearLog();
        EnableLog(true);
    }
    ~ScopedLog() {
        EnableLog(false);
        ClearLog();
    }
    ScopedLog(const ScopedLog&) = delete;
    ScopedLog& operator=(const ScopedLog&) = delete;
};

// The captured warnings empty at the guard's start and end; `sink`, when given, sees every warning
// while the guard lives.
class ScopedWarnings {
public:
    explicit ScopedWarnings(std::function<void(const WarningRecord&)> sink = {}) {
        ClearWarnings();
        if (sink) SetWarningSink(std::move(sink));
    }
    ~ScopedWarnings() {
        SetWarningSink(nullptr);
        ClearWarnings();
    }
    ScopedWarnings(const ScopedWarnings&) = delete;
    ScopedWarnings& operator=(const ScopedWarnings&) = delete;
};

// Every switch of ResetForTest reset at the guard's start and again at its end.
class ScopedTestReset {
public:
    ScopedTestReset() { ResetForTest(); }
    ~ScopedTestReset() { ResetForTest(); }
    ScopedTestReset(const ScopedTestReset&) = delete;
    ScopedTestReset& operator=(const ScopedTestReset&) = delete;
};

// The cancel poll (queryescape) answered by `hook` for the guard's life, then false again.
class ScopedQueryEscape {
public:
    explicit ScopedQueryEscape(std::function<bool()> hook) { SetQueryEscapeHook(std::move(hook)); }
    ~ScopedQueryEscape() { SetQueryEscapeHook(nullptr); }
    ScopedQueryEscape(const ScopedQueryEscape&) = delete;
    ScopedQueryEscape& operator=(const ScopedQueryEscape&) = delete;
};

} // namespace zel::test
