// The animation host of the renderers stand-in: connecting holds the client, steps come only from
// Step and carry the clock's time, clients may leave (or make others leave) during a step.

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "platform/core/Timers.h"
#include "platform/renderers/AnimHost.h"
#include "tests/support/TestSwitches.h"

namespace zel {
namespace {

// A counted client owned by the test (never deleted through Release) that records its steps.
class RecordingClient final : public QAnimClient {
public:
    int AddRef() override { return ++refs; }
    int Release() override { return --refs; }
    void Animate(double now) override {
        steps.push_back(now);
        if (onStep) onStep();
    }
    ~RecordingClient() override = default;

    int refs = 0;
    std::vector<double> steps;
    std::function<void()> onStep;
};

class AnimHostTest : public testing::Test {
protected:
    test::ScopedTestClock clock_{50.0};
    QAnimHost host;
};

TEST_F(AnimHostTest, ConnectedClientIsHeldAndSteppedOnlyOnceStarted) {
    RecordingClient c;
    c.Connect(&host, false);
    EXPECT_EQ(c.GetAnimHost(), &host);
    EXPECT_EQ(c.refs, 1);
    EXPECT_FALSE(host.IsAnimatingQ(&c));
    host.Step();
    EXPECT_TRUE(c.steps.empty());

    host.StartAnimating(&c);
    EXPECT_TRUE(c.steps.empty()); // never from inside StartAnimating
    EXPECT_TRUE(host.IsAnimatingQ(&c));
    host.Step();
    clock_.Advance(0.25);
    host.Step();
    EXPECT_EQ(c.steps, (std::vector<double>{50.0, 50.25}));

    c.Connect(nullptr, false);
    EXPECT_EQ(c.GetAnimHost(), nullptr);
    EXPECT_EQ(c.refs, 0);
    EXPECT_FALSE(host.IsAnimatingQ(&c));
    host.Step();
    EXPECT_EQ(c.steps.size(), 2u);
}

TEST_F(AnimHostTest, ConnectWithStartNowAndMovingBetweenHosts) {
    RecordingClient c;
    QAnimHost other;
    c.Connect(&host, true);
    EXPECT_TRUE(c.steps.empty()); // never from inside Connect
    EXPECT_TRUE(host.IsAnimatingQ(&c));
    c.Connect(&host, false); // same host: nothing changes
    EXPECT_EQ(c.refs, 1);
    EXPECT_TRUE(host.IsAnimatingQ(&c));

    c.Connect(&other, false);
    EXPECT_EQ(c.refs, 1);
    EXPECT_EQ(host.ClientCount(), 0);
    EXPECT_EQ(other.ClientCount(), 1);
    other.StartAnimating(&c);
    host.StartAnimating(&c); // not connected there: ignored
    EXPECT_FALSE(host.IsAnimatingQ(&c));
    other.Step();
    EXPECT_EQ(c.steps.size(), 1u);
    c.Connect(nullptr, false);
    EXPECT_EQ(c.refs, 0);
}

TEST_F(AnimHostTest, ClientsMayLeaveDuringAStep) {
    RecordingClient a, b, c;
    for (RecordingClient* x : {&a, &b, &c})
        x->Connect(&host, true);
    a.onStep = [&] {
        a.Connect(nullptr, false); // leaves itself
        b.Connect(nullptr, false); // and makes the next one leave before its turn
    };
    host.Step();
    EXPECT_EQ(a.steps.size(), 1u);
    EXPECT_TRUE(b.steps.empty());
    EXPECT_EQ(c.steps.size(), 1u);
    EXPECT_EQ(host.ClientCount(), 1);
    EXPECT_EQ(a.refs + b.refs, 0);
    c.Connect(nullptr, false);
}

// A client that deletes itself at count 0 and notes its end.
class OwnedClient final : public QAnimClient {
public:
    explicit OwnedClient(bool* gone) : gone_(gone) {}
    int AddRef() override { return ++refs_; }
    int Release() override {
        int n = --refs_;
        if (n == 0) delete this;
        return n;
    }
    void Animate(double) override {}

private:
    ~OwnedClient() override { *gone_ = true; }
    bool* gone_;
    int refs_ = 0;
};

// Held only by its host, a client survives a move between hosts and dies when it disconnects.
TEST_F(AnimHostTest, HostReferenceIsTheLastOne) {
    bool gone = false;
    QAnimHost other;
    auto* c = new OwnedClient(&gone);
    c->Connect(&host, true);
    c->Connect(&other, true);
    EXPECT_FALSE(gone);
    EXPECT_EQ(host.ClientCount(), 0);
    EXPECT_TRUE(other.IsAnimatingQ(c));
    c->Connect(nullptr, false);
    EXPECT_TRUE(gone);
    EXPECT_EQ(other.ClientCount(), 0);
}

TEST_F(AnimHostTest, DestroyedHostReleasesItsClients) {
    RecordingClient c;
    {
        QAnimHost local;
        c.Connect(&local, true);
        EXPECT_EQ(c.refs, 1);
    }
    EXPECT_EQ(c.refs, 0);
    EXPECT_EQ(c.GetAnimHost(), nullptr);
}

TEST_F(AnimHostTest, GlobalHostIsOneObject) {
    ASSERT_NE(GetGlobalAnimHost(), nullptr);
    EXPECT_EQ(GetGlobalAnimHost(), GetGlobalAnimHost());
}

} // namespace
} // namespace zel
