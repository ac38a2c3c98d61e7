/*
 * Tests a lock that one thread may enter repeatedly, and atomic counters. Four threads hammer one
 * shared counter in each threaded test, and a lost update would show as a total below 80000. The
 * threads are joined before the total is read and before the lock is deleted.
 */
#include "platform/win/CriticalSection.h"
#include "platform/win/Interlocked.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

TEST(CriticalSection, IsReentrantOnOneThread) {
    CRITICAL_SECTION cs;
    InitializeCriticalSection(&cs);
    EnterCriticalSection(&cs);
    EnterCriticalSection(&cs);  // a second Enter on the same thread must not block
    LeaveCriticalSection(&cs);
    LeaveCriticalSection(&cs);
    DeleteCriticalSection(&cs);
    EXPECT_EQ(cs.mutex, nullptr);
}

TEST(CriticalSection, ExcludesOtherThreads) {
    CRITICAL_SECTION cs;
    InitializeCriticalSection(&cs);
    long counter = 0;  // unprotected increments would lose updates
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 20000; ++i) {
                // Enters twice so that the first Leave must still keep other threads out; only the
                // second gives up the lock.
                EnterCriticalSection(&cs);
                EnterCriticalSection(&cs);
                long v = counter;
                counter = v + 1;
                LeaveCriticalSection(&cs);
                LeaveCriticalSection(&cs);
            }
        });
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(counter, 80000);
    DeleteCriticalSection(&cs);
}

TEST(Interlocked, CountsWithoutLosingUpdates) {
    LONG volatile counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 20000; ++i) {
                // Two steps up and one down add 1 per round, so 4 threads of 20000 rounds end at
                // 80000.
                InterlockedIncrement(&counter);
                InterlockedIncrement(&counter);
                InterlockedDecrement(&counter);
            }
        });
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(counter, 80000);
    // Exchange returns the old value, while Decrement returns the new one: 5 becomes 4.
    EXPECT_EQ(InterlockedExchange(&counter, 5), 80000);
    EXPECT_EQ(InterlockedDecrement(&counter), 4);
}

}  // namespace
