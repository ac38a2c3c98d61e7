// The base behaviour of ChannelChangeListener.

#include <gtest/gtest.h>

#include "framework/ChannelChangeListener.h"
#include "tests/support/CaseNames.h"
#include "tests/support/HostFakes.h"

namespace zel {
namespace {

// A listener that keeps the base's GetModChannels and OnMakeChannelsAvailable.
class BaseListener final : public ChannelChangeListener {
public:
    // The tests keep this listener on the stack, so both counting methods return a constant and
    // Release does not delete.
    int AddRef() override { return 1; }
    int Release() override { return 1; }
    void StopRunning(bool keep) override { stops.push_back(keep); }
    std::vector<bool> stops;
};

TEST(ChannelChangeListenerBase, ChangesNothingAndNeverStops) {
    BaseListener l;
    EXPECT_EQ(l.GetModChannels(), OBJ_NONE);
    EXPECT_EQ(l.GetLisChannels(), OBJ_NONE);
    // With no changed channels, the overlap with the asked mask is empty even for OBJ_ALL, so
    // StopRunning is not called.
    l.OnMakeChannelsAvailable(OBJ_ALL);
    EXPECT_TRUE(l.stops.empty());
}

// A case expects a stop exactly when mod and asked share a bit. For example, geometry and select
// against select and transform share select. The cases with bit 40 show that the overlap is taken
// over more than the low 32 bits.
struct GiveUpCase {
    ObjMask mod;
    ObjMask asked;
    bool stops;
};

void PrintTo(const GiveUpCase& c, std::ostream* os) {
    *os << "mod " << c.mod.Value() << " asked " << c.asked.Value();
}

class ChannelGiveUpTest : public ::testing::TestWithParam<GiveUpCase> {};

TEST_P(ChannelGiveUpTest, StopsKeepingWhenItChangesAnAskedChannel) {
    GiveUpCase c = GetParam();
    test::ChannelListenerFake l(c.mod, OBJ_NONE);
    // The fake keeps the base's OnMakeChannelsAvailable.
    l.OnMakeChannelsAvailable(c.asked);
    // Comparing the whole vector checks two things at once: StopRunning was called a single time,
    // and its keep argument was true.
    if (c.stops)
        EXPECT_EQ(l.stops, std::vector<bool>{true});
    else
        EXPECT_TRUE(l.stops.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ChannelGiveUpTest,
    ::testing::Values(GiveUpCase{OBJ_GEOMETRY, OBJ_GEOMETRY, true},
                      GiveUpCase{OBJ_GEOMETRY | OBJ_SELECT, OBJ_SELECT | OBJ_TRANSFORM, true},
                      GiveUpCase{OBJ_GEOMETRY, OBJ_SELECT, false}, GiveUpCase{OBJ_NONE, OBJ_ALL, false},
                      GiveUpCase{ObjMask(uint64_t(1) << 40), ObjMask(uint64_t(1) << 40), true},
                      GiveUpCase{OBJ_SELECT, OBJ_NONE, false}),
    zel::test::PrintedName());

} // namespace
} // namespace zel
