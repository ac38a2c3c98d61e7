// Threads, completions and the delay server.
#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "platform/core/DelayServer.h"
#include "platform/core/ErrorX.h"
#include "platform/core/Threads.h"
#include "platform/core/Timers.h"
#include "tests/support/TestSwitches.h"

namespace zel {
namespace {

TEST(Thread, RunsOnceJoinsAndKeepsAnEscapedError) {
    Completion prepared;
    std::atomic<int> runs{0};
    Thread worker;
    ASSERT_TRUE(worker.Start([&] {
        ++runs;
        prepared.Set();
    }));
    prepared.Wait();
    EXPECT_TRUE(prepared.SetQ());
    worker.SetPriority(1);
    EXPECT_EQ(worker.GetPriority(), 1);
    worker.Wait();
    worker.Wait(); // again: returns at once
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(worker.GetError(), "");

    ASSERT_TRUE(worker.Start([] { throw ErrorX("worker failed"); }));
    worker.Wait();
    EXPECT_EQ(worker.GetError(), "worker failed");
    prepared.Reset();
    EXPECT_FALSE(prepared.SetQ());
}

TEST(Thread, RefusesASecondStartWhileOneIsAlive) {
    Completion release;
    Thread worker;
    ASSERT_TRUE(worker.Start([&] { release.Wait(); }));
    EXPECT_FALSE(worker.Start([] {}));
    release.Set();
    worker.Wait();
    EXPECT_TRUE(worker.Start([] {}));
}

struct Stepper : DelayClient {
    std::vector<int>* log;
    int id;
    DelayClient* stopOther = nullptr;
    Stepper(std::vector<int>* l, int i) : log(l), id(i) {}
    bool HookProc() override {
        log->push_back(id);
        if (stopOther) stopOther->Deschedule();
        return true;
    }
};

class DelayServerTest : public ::testing::Test {
protected:
    test::ScopedTestClock clock_{10.0};
};

TEST_F(DelayServerTest, CallsDueClientsInScheduleOrderEveryPeriod) {
    std::vector<int> log;
    Stepper a(&log, 1), b(&log, 2);
    a.Schedule(); // 0.1 s
    b.Schedule(0.25);
    EXPECT_EQ(GetGlobalDelayServer().RunDue(), 0);
    clock_.Advance(0.125);
    EXPECT_EQ(GetGlobalDelayServer().RunDue(), 1);
    clock_.Advance(0.125);
    EXPECT_EQ(GetGlobalDelayServer().RunDue(), 2);
    EXPECT_EQ(log, (std::vector<int>{1, 1, 2}));
    a.stopOther = &b; // a deschedules b before b's turn
    clock_.Advance(1.0);
    GetGlobalDelayServer().RunDue();
    EXPECT_EQ(log, (std::vector<int>{1, 1, 2, 1}));
    EXPECT_FALSE(b.ScheduledQ());
    EXPECT_TRUE(a.ScheduledQ());
    {
        Stepper gone(&log, 3);
        gone.Schedule(0);
    } // destroyed: descheduled
    clock_.Advance(1.0);
    GetGlobalDelayServer().RunDue();
    EXPECT_EQ(log, (std::vector<int>{1, 1, 2, 1, 1}));
    a.Deschedule();
    EXPECT_TRUE(GetGlobalDelayServer().GetClients().empty());
}

} // namespace
} // namespace zel
