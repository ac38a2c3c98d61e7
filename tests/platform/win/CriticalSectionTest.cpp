/*
 * Runs the critical section and the interlocked counters against real threads. The section tests
 * first probe ownership from a second thread, then let four threads update one plain counter under
 * nested locks. The interlocked test does similar counting without a lock, so its total depends on
 * each operation being atomic.
 */
#include "platform/win/CriticalSection.h"
#include "platform/win/Interlocked.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

// Whether another thread could take the section now.
bool FreeForOthers(CRITICAL_SECTION& cs) {
    bool free = false;
    // The probe needs its own thread: the section is reentrant, so the holder's own thread could
    // not tell whether it is held.
    std::thread other([&] {
        free = cs.mutex->try_lock();
        if (free) cs.mutex->unlock();
    });
    // The join must come before the read of the flag that the thread writes by reference.
    other.join();
    return free;
}

TEST(CriticalSection, IsReentrantOnOneThread) {
    CRITICAL_SECTION cs;
    InitializeCriticalSection(&cs);
    EXPECT_TRUE(FreeForOthers(cs));
    EnterCriticalSection(&cs);
    EnterCriticalSection(&cs); // a second Enter on the same thread must not block
    LeaveCriticalSection(&cs);
    EXPECT_FALSE(FreeForOthers(cs)); // held until the last Leave
    LeaveCriticalSection(&cs);
    EXPECT_TRUE(FreeForOthers(cs));
    DeleteCriticalSection(&cs);
    EXPECT_EQ(cs.mutex, nullptr);
}

TEST(CriticalSection, ExcludesOtherThreads) {
    CRITICAL_SECTION cs;
    InitializeCriticalSection(&cs);
    long counter = 0; // unprotected increments would lose updates
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 20000; ++i) {
                EnterCriticalSection(&cs);
                EnterCriticalSection(&cs);
                long v = counter;
                counter = v + 1;
                // The inner Leave must not release the section, since the outer Enter still holds
                // it.
                LeaveCriticalSection(&cs);
                LeaveCriticalSection(&cs);
            }
        });
    for (auto& th : threads)
        th.join();
    // 4 threads times 20000 passes, one increment each.
    EXPECT_EQ(counter, 80000);
    DeleteCriticalSection(&cs);
}

TEST(Interlocked, CountsWithoutLosingUpdates) {
    LONG volatile counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 20000; ++i) {
                // Two steps up and one down add one per pass, so 4 × 20000 gives 80000.
                InterlockedIncrement(&counter);
                InterlockedIncrement(&counter);
                InterlockedDecrement(&counter);
            }
        });
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(counter, 80000);
    // Exchange answers the old value, Decrement the new one: 5 becomes 4.
    EXPECT_EQ(InterlockedExchange(&counter, 5), 80000);
    EXPECT_EQ(InterlockedDecrement(&counter), 4);
}

} // namespace
