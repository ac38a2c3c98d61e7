#pragma once
// TestClockScope: sets the core's settable clock (SetTestClock) for one scope and returns to the
// real clock at its end; Set and Advance move it meanwhile.

#include "platform/core/Timers.h"

namespace zel::test {

class TestClockScope {
public:
    explicit TestClockScope(double seconds) { SetTestClock(seconds); }
    ~TestClockScope() { ClearTestClock(); }
    TestClockScope(const TestClockScope&) = delete;
    TestClockScope& operator=(const TestClockScope&) = delete;

    void Set(double seconds) { SetTestClock(seconds); }
    void Advance(double seconds) { AdvanceTestClock(seconds); }
};

} // namespace zel::test
