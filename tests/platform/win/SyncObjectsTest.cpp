// Events: manual and automatic reset, waits with and without a timeout, the refused forms.

#include "platform/win/SyncObjects.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace zel {
namespace {

TEST(WinEvent, ManualResetStaysSignalledUntilReset) {
    // Manual reset, initially not signalled.
    HANDLE e = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_TIMEOUT);
    // Every waiter wakes for one SetEvent.
    std::vector<std::thread> waiters;
    std::atomic<int> woke{0};
    for (int i = 0; i < 3; ++i)
        waiters.emplace_back([&] {
            if (SyncEvent::Wait(e)) ++woke;
        });
    // A thread that reaches its wait after this call still gets through, because the event stays
    // signalled. If only one waiter were let through, the joins below would hang.
    SetEvent(e);
    for (auto& w : waiters)
        w.join();
    EXPECT_EQ(woke, 3);
    // A successful wait does not use up a manual-reset event.
    EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_OBJECT_0);
    ResetEvent(e);
    EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_TIMEOUT);
    EXPECT_EQ(CloseHandle(e), TRUE);
}

TEST(WinEvent, AutoResetLetsOneWaiterThrough) {
    // Automatic reset, created already signalled.
    HANDLE e = CreateEventA(nullptr, FALSE, TRUE, nullptr);
    EXPECT_EQ(WaitForSingleObject(e, INFINITE), WAIT_OBJECT_0);
    // The wait before this one consumed the signal.
    EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_TIMEOUT);
    CloseHandle(e);
    // Named events are refused with a null handle.
    EXPECT_EQ(CreateEventA(nullptr, TRUE, FALSE, "named"), nullptr);
    EXPECT_EQ(WaitForSingleObject(nullptr, 0), WAIT_FAILED);
    EXPECT_FALSE(SyncEvent::Wait(nullptr));
}

} // namespace
} // namespace zel
