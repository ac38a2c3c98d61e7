// Threads, completions and the delay server.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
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

// Eight threads call Start on one Thread at once (a barrier lines them up): exactly one start wins
// and its function runs once; then eight threads wait at once and all return after the worker ended.
// Run under ThreadSanitizer by scripts/tsan.sh (the suite is labelled tsan).
TEST(Thread, ConcurrentStartsLetOneWinAndConcurrentWaitsAllReturn) {
    constexpr int kCallers = 8;
    constexpr int kRounds = 50;
    for (int round = 0; round < kRounds; ++round) {
        Thread worker;
        Completion release;
        std::atomic<int> runs{0}, wins{0}, ready{0};
        std::vector<std::thread> callers;
        for (int i = 0; i < kCallers; ++i)
            callers.emplace_back([&] {
                ++ready;
                while (ready < kCallers) {
                }
                if (worker.Start([&] {
                        ++runs;
                        release.Wait();
                    }))
                    ++wins;
                EXPECT_TRUE(worker.StartedQ());
            });
        for (auto& c : callers)
            c.join();
        EXPECT_EQ(wins, 1);
        EXPECT_FALSE(worker.Start([] {})); // still running

        callers.clear();
        ready = 0;
        std::atomic<int> returned{0};
        for (int i = 0; i < kCallers; ++i)
            callers.emplace_back([&] {
                ++ready;
                worker.Wait();
                ++returned;
                EXPECT_FALSE(worker.StartedQ());
            });
        while (ready < kCallers) {
        }
        release.Set();
        for (auto& c : callers)
            c.join();
        EXPECT_EQ(returned, kCallers);
        EXPECT_EQ(runs, 1);
    }
}

// A worker that ended without being waited for is not running: the next Start joins it and runs.
TEST(Thread, StartsAgainAfterAnEndedWorkerThatWasNotWaitedFor) {
    Thread worker;
    Completion done;
    ASSERT_TRUE(worker.Start([&] { done.Set(); }));
    done.Wait();
    while (true) { // the worker marks itself ended just after its function returns
        if (worker.Start([] {})) break;
        std::this_thread::yield();
    }
    worker.Wait();
    EXPECT_FALSE(worker.StartedQ());
}

// The worker may wait for itself (it returns at once) and read its own state.
TEST(Thread, WorkerWaitingForItselfReturnsAtOnce) {
    Thread worker;
    std::atomic<bool> started{false};
    ASSERT_TRUE(worker.Start([&] {
        worker.Wait();
        started = worker.StartedQ();
    }));
    worker.Wait();
    EXPECT_TRUE(started);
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
