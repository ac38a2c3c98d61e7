// Warnings, the log, the timers and the test reset.
#include <gtest/gtest.h>

#include "platform/core/EventDispatcher.h"
#include "platform/core/Log.h"
#include "platform/core/TestHooks.h"
#include "platform/core/Timers.h"
#include "platform/core/Warnings.h"
#include "tests/support/TestSwitches.h"

namespace zel {
namespace {

// The tests share global state such as the warning list, the log and the clock. The guard is a
// member, so it is built before each test body and destroyed after it.
class Diagnostics : public ::testing::Test {
protected:
    test::ScopedTestReset reset_;
};

// The guards of tests/support: each switch is on inside its guard and off again after it, also when
// the scope is left early (as a failed ASSERT leaves a test body).
TEST_F(Diagnostics, ScopedGuardsClearTheirSwitchWhenLeftEarly) {
    std::vector<cstring> sunk;
    // The guards are locals, so both the early return and the normal end run their destructors, in
    // reverse order of creation.
    auto leaveEarly = [&](bool early) {
        test::ScopedTestClock clock(42.0);
        test::ScopedLog log;
        test::ScopedWarnings warnings([&](const WarningRecord& r) { sunk.push_back(r.text); });
        // The tilde is an operator applied to a temporary timer, not a destructor call; it yields
        // the time as a number.
        EXPECT_EQ(~AbsRealTimer(), 42.0);
        clock.Advance(0.5);
        EXPECT_EQ(~AbsRealTimer(), 42.5);
        EXPECT_TRUE(LogEnabledQ());
        LogLine("inside");
        AddWarning("inside", true);
        if (early) return;
        clock.Set(1.0);
    };
    for (bool early : {true, false}) {
        leaveEarly(early);
        // The late exit left the test clock at 1.0, so any other reading shows that it is no
        // longer in force.
        EXPECT_NE(~AbsRealTimer(), 1.0);
        EXPECT_FALSE(LogEnabledQ());
        EXPECT_EQ(GetLogText(), "");
        EXPECT_TRUE(GetWarnings().empty());
        // Must not reach the list: the final check expects just one "inside" from each of the two
        // passes.
        AddWarning("outside", true); // the sink is gone
        ClearWarnings();
    }
    EXPECT_EQ(sunk, (std::vector<cstring>{"inside", "inside"}));
}

TEST_F(Diagnostics, WarningsAreCapturedWithTheirFlagInOrder) {
    AddWarning("Ran out of channels while allocating mask Foo", true);
    AddWarning(cstring("tool database: ") << 3, false);
    std::vector<WarningRecord> w = GetWarnings();
    ASSERT_EQ(w.size(), 2u);
    EXPECT_EQ(w[0].text, "Ran out of channels while allocating mask Foo");
    EXPECT_TRUE(w[0].flag);
    EXPECT_EQ(w[1].text, "tool database: 3");
    EXPECT_FALSE(w[1].flag);
    ClearWarnings();
    EXPECT_TRUE(GetWarnings().empty());
}

// A sink gets warnings in addition to the stored list, so after its removal the third one is still
// recorded: two seen, three stored.
TEST_F(Diagnostics, WarningSinkSeesEachWarning) {
    std::vector<cstring> seen;
    SetWarningSink([&](const WarningRecord& r) { seen.push_back(r.text); });
    AddWarning("one", true);
    AddWarning("two", true);
    // The sink refers to a local vector, so it has to be removed before that vector goes out of
    // scope.
    SetWarningSink(nullptr);
    AddWarning("three", true);
    EXPECT_EQ(seen.size(), 2u);
    EXPECT_EQ(GetWarnings().size(), 3u);
}

TEST_F(Diagnostics, LogIsOffUntilEnabledAndLockIsReentrant) {
    EXPECT_FALSE(LogEnabledQ());
    LogLine("dropped");
    EXPECT_EQ(GetLogText(), "");
    EnableLog(true);
    {
        // Gives direct access to the log text, to be used only until unlock_log. Text added this
        // way needs its own line end, while LogLine adds one. LogLine takes the lock again on the
        // same thread, which would hang if the lock were not reentrant.
        cstring& log = lock_log();
        log << "Tool " << 12 << " started\r\n";
        LogLine("nested"); // a writer that logs while holding the lock
        unlock_log();
    }
    EXPECT_EQ(GetLogText(), "Tool 12 started\r\nnested\r\n");
    ClearLog();
    EXPECT_EQ(GetLogText(), "");
}

TEST_F(Diagnostics, TimersReadTheTestClock) {
    SetTestClock(100.0);
    EXPECT_EQ(~AbsRealTimer(), 100.0);
    {
        RealTimer t("Parsing Resource.h");
        // The steps 0.25 and 1.5 are exact in binary, so the times can be compared for equality.
        AdvanceTestClock(0.25);
        EXPECT_EQ(t.Elapsed(), 0.25);
        // Ends the first timing and starts the second on the same object, which gives trace
        // entries 1 and 2.
        t.Again("Reading Tool Database");
        AdvanceTestClock(1.5);
        // Declared after the timer and so destroyed before it: its begin and end are entries 3 and
        // 4, and the timer's end comes last as entry 5.
        ReportMemChange m("");
    }
    std::vector<ScopeTraceEntry> trace = GetScopeTrace();
    ASSERT_EQ(trace.size(), 6u);
    EXPECT_EQ(trace[0].kind, ScopeTraceEntry::TimerBegin);
    EXPECT_EQ(trace[0].name, "Parsing Resource.h");
    EXPECT_EQ(trace[1].kind, ScopeTraceEntry::TimerEnd);
    EXPECT_EQ(trace[1].seconds, 0.25);
    EXPECT_EQ(trace[2].name, "Reading Tool Database");
    EXPECT_EQ(trace[3].kind, ScopeTraceEntry::MemBegin);
    EXPECT_EQ(trace[4].kind, ScopeTraceEntry::MemEnd);
    EXPECT_EQ(trace[5].kind, ScopeTraceEntry::TimerEnd);
    EXPECT_EQ(trace[5].seconds, 1.5);
    ClearTestClock();
    // With the test clock off these are real readings, so only their order can be checked.
    double a = AbsRealTimer::Now(), b = AbsRealTimer::Now();
    EXPECT_LE(a, b);
}

struct PingEvent : VirtEvent {
    // Answers only to its own id and gives null for any other.
    void* CastTo(const GUID& iid) override { return iid == GetIID() ? this : nullptr; }
    const GUID& GetIID() override {
        // Static because the method returns a reference, which must stay valid after the call.
        static constexpr GUID id = MakeGuid("{11111111-2222-3333-4444-555555555555}");
        return id;
    }
};

// Puts something into each kind of state first, so that the checks after the reset cannot pass
// merely because nothing was there.
TEST_F(Diagnostics, ResetClearsWarningsLogEventsAndClock) {
    AddWarning("w", true);
    EnableLog(true);
    LogLine("l");
    PingEvent e;
    GetEventDispatcher().Send(e);
    SetTestClock(5);
    ResetForTest();
    EXPECT_TRUE(GetWarnings().empty());
    EXPECT_EQ(GetLogText(), "");
    EXPECT_FALSE(LogEnabledQ());
    EXPECT_TRUE(GetEventDispatcher().GetRecorded().empty());
    EXPECT_TRUE(GetScopeTrace().empty());
    EXPECT_NE(AbsRealTimer::Now(), 5.0);
}

} // namespace
} // namespace zel
