// The test switch that fails Thread::Start: on inside the guard, off again after it.

#include "platform/core/ThreadStartSwitch.h"
#include "platform/core/Threads.h"

#include <gtest/gtest.h>

#include <atomic>

namespace zel {
namespace {

TEST(ThreadStartSwitch, FailsStartOnlyWhileTheGuardLives) {
    std::atomic<int> runs{0};
    Thread t;
    {
        ScopedThreadStartFailure fail;
        EXPECT_FALSE(t.Start([&runs] { ++runs; }));
        EXPECT_FALSE(t.StartedQ());
    }
    EXPECT_TRUE(t.Start([&runs] { ++runs; }));
    t.Wait();
    EXPECT_EQ(runs.load(), 1);
}

} // namespace
} // namespace zel
