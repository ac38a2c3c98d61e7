// The contour segment queue: FIFO order through wrap and growth, close, clear, the push that
// signals before it unlocks, and a threaded producer and consumer.

#include "meshedit/ContourSegmentQueue.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace zel {
namespace {

ContourSegment Seg(int i) {
    return {FPoint(float(i), 0.0f), FPoint(float(i), 1.0f)};
}

// One pop on a thread of its own, started at construction.
struct OnePop {
    explicit OnePop(ContourSegmentQueue& q) : thread([this, &q] { ok = q.Pop(got); }) {}
    void Join() { thread.join(); }
    ContourSegment got{};
    bool ok = false;
    std::thread thread;
};

// One step of a sequence: a number > 0 pushes that many segments, < 0 pops that many.
struct FifoCase {
    const char* name;
    std::vector<int> steps;
    std::vector<int> capacities; // capacity after each step
};

void PrintTo(const FifoCase& c, std::ostream* os) {
    *os << c.name;
}

class QueueFifoTest : public testing::TestWithParam<FifoCase> {};

TEST_P(QueueFifoTest, SegmentsComeOutInPushOrder) {
    const FifoCase& c = GetParam();
    ContourSegmentQueue q;
    int nextIn = 0, nextOut = 0;
    for (size_t s = 0; s < c.steps.size(); ++s) {
        int n = c.steps[s];
        for (int i = 0; i < n; ++i)
            q.Push(Seg(nextIn++));
        for (int i = 0; i < -n; ++i) {
            ContourSegment out;
            ASSERT_TRUE(q.Pop(out));
            EXPECT_EQ(out.from.x, float(nextOut)) << "step " << s;
            ++nextOut;
        }
        EXPECT_EQ(q.Capacity(), c.capacities[s]) << "step " << s;
        EXPECT_EQ(q.Count(), nextIn - nextOut);
    }
    q.Close();
    ContourSegment out;
    while (q.Pop(out))
        EXPECT_EQ(out.from.x, float(nextOut++));
    EXPECT_EQ(nextOut, nextIn);
}

// Capacities follow from the growth rule max(2 * capacity, count + 1).
INSTANTIATE_TEST_SUITE_P(
    Sequences, QueueFifoTest,
    testing::Values(
        // 0 -> 1 -> 2 -> 4, no wrap.
        FifoCase{"GrowthOneTwoFour", {1, 1, 1, 1}, {1, 2, 4, 4}},
        // Head at 3 of 4, content wraps (slots 3, 0, 1, 2): the wrapped piece (3 slots) is longer
        // than the piece from head (1 slot), so the head piece moves to the new end.
        FifoCase{"WrapHeadPieceMoves", {4, -3, 3, 1, -5}, {4, 4, 4, 8, 8}},
        // Head at 1 of 4, content wraps (slots 1, 2, 3, 0): the wrapped piece (1 slot) is shorter,
        // so it is copied right after the old end.
        FifoCase{"WrapWrappedPieceMoves", {4, -1, 1, 1, -5}, {4, 4, 4, 8, 8}},
        // Repeated wrap around a small buffer before growing.
        FifoCase{"ManyWrapsThenGrowth", {2, -1, 1, -1, 1, -1, 1, 1, 1, -4}, {2, 2, 2, 2, 2, 2, 2, 4, 4, 4}}),
    [](const testing::TestParamInfo<FifoCase>& i) { return std::string(i.param.name); });

TEST(ContourSegmentQueueTest, PopAfterCloseOnEmptyQueueReturnsFalseAtOnce) {
    ContourSegmentQueue q;
    q.Close();
    ContourSegment out;
    EXPECT_FALSE(q.Pop(out));
    EXPECT_FALSE(q.Pop(out));
    EXPECT_TRUE(q.ReadyQ()); // stays signalled
}

TEST(ContourSegmentQueueTest, CloseOnNonEmptyQueueDrainsFirst) {
    ContourSegmentQueue q;
    for (int i = 0; i < 3; ++i)
        q.Push(Seg(i));
    q.Close();
    ContourSegment out;
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(q.Pop(out));
        EXPECT_EQ(out.from.x, float(i));
    }
    EXPECT_FALSE(q.Pop(out));
}

TEST(ContourSegmentQueueTest, ClearWhileSignalledFinishesTheNextPop) {
    ContourSegmentQueue q;
    q.Push(Seg(0));
    q.Clear();
    EXPECT_EQ(q.Count(), 0);
    EXPECT_TRUE(q.ReadyQ());
    ContourSegment out;
    EXPECT_FALSE(q.Pop(out));
}

TEST(ContourSegmentQueueTest, ClearWhileTheConsumerWaitsKeepsItWaiting) {
    ContourSegmentQueue q;
    OnePop pop(q);
    q.Clear(); // the event is unsignalled: the consumer keeps waiting
    EXPECT_FALSE(q.ReadyQ());
    q.Push(Seg(7));
    pop.Join();
    EXPECT_TRUE(pop.ok);
    EXPECT_EQ(pop.got.from.x, 7.0f);
}

// The interleaving that lost segments when push signalled after it unlocked: the consumer takes the
// pushed segment and empties the queue between the unlock and the signal. The seam runs exactly
// there. With the signal made under the lock, the pops in the seam reset the event after it, so the
// empty open queue is left unsignalled and the next pop waits for the next segment.
TEST(ContourSegmentQueueTest, ConsumerDrainingBetweenUnlockAndReturnLosesNothing) {
    ContourSegmentQueue q;
    q.Push(Seg(0));
    int drained = 0;
    q.SetPushHookForTest([&] {
        if (drained) return;
        ContourSegment out;
        while (q.Count() > 0 && q.Pop(out))
            ++drained;
    });
    q.Push(Seg(1));
    EXPECT_EQ(drained, 2);
    EXPECT_EQ(q.Count(), 0);
    EXPECT_FALSE(q.ReadyQ()); // a late signal would leave it set on an empty, open queue
    q.SetPushHookForTest(nullptr);

    OnePop pop(q);
    q.Push(Seg(2));
    pop.Join();
    EXPECT_TRUE(pop.ok) << "the pop reported finished on an open queue";
    EXPECT_EQ(pop.got.from.x, 2.0f);
}

TEST(ContourSegmentQueueTest, ThreadedProducerAndConsumerKeepOrder) {
    constexpr int kSegments = 20000;
    ContourSegmentQueue q;
    std::vector<float> seen;
    seen.reserve(kSegments);
    std::thread consumer([&] {
        ContourSegment out;
        while (q.Pop(out))
            seen.push_back(out.from.x);
    });
    for (int i = 0; i < kSegments; ++i) {
        q.Push(Seg(i));
        if (i % 1000 == 0) std::this_thread::yield();
    }
    q.Close();
    consumer.join();
    ASSERT_EQ(int(seen.size()), kSegments);
    for (int i = 0; i < kSegments; ++i)
        ASSERT_EQ(seen[size_t(i)], float(i));
}

} // namespace
} // namespace zel
