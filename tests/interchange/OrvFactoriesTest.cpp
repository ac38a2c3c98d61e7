// The plug-factory registry and its clean-up link, the persisted aggregate's secondary interface,
// and the anchor channel.

#include <gtest/gtest.h>

#include "framework/Chains.h"
#include "framework/ObjChannels.h"
#include "interchange/AnchorChannel.h"
#include "interchange/DuTransPlugAgg.h"
#include "interchange/OrvFactories.h"
#include "platform/core/BitStream.h"
#include "tests/support/TestPlugFactories.h"

namespace zel {
namespace {

TEST(OrvFactoriesTest, RegistryHoldsEachRegistrationUntilCleanUp) {
    test::FactoryLife a, b;
    auto* fa = new test::CountingFactory(a);
    auto* fb = new test::CountingFactory(b);
    // The registry is shared by the whole process and may already hold factories, so the checks
    // below count from this starting size.
    int before = GetOrvFactories().Count();
    RegisterOrvFactory(fa);
    RegisterOrvFactory(fb);
    RegisterOrvFactory(fa);
    // Of the four calls, the repeated factory gets its own entry and the null adds none, hence
    // three more entries.
    RegisterOrvFactory(nullptr);
    aryptr<HXMPlugFactory* const> reg = GetOrvFactories();
    ASSERT_EQ(reg.Count(), before + 3);
    EXPECT_EQ(reg[before], fa);
    EXPECT_EQ(reg[before + 1], fb);
    EXPECT_EQ(reg[before + 2], fa);
    // One reference per entry: fa sits in two slots, fb in one.
    EXPECT_EQ(a.refs, 2);
    EXPECT_EQ(b.refs, 1);

    // The link is on the library's clean-up chain; running it releases every factory.
    bool onChain = false;
    for (FuncChainLink* l = GetOrvLibCleanupFuncs(); l; l = l->next)
        onChain = onChain || l == &OrvFactoriesCleanupLink();
    EXPECT_TRUE(onChain);
    // Both of fa's references must go for it to be destroyed. Entries from before this test go
    // too, so the final count is 0, not the starting size; fa and fb dangle from here.
    OrvFactoriesCleanupLink().func();
    EXPECT_TRUE(a.destroyed);
    EXPECT_TRUE(b.destroyed);
    EXPECT_EQ(GetOrvFactories().Count(), 0);
}

// Release() only counts and never deletes, so an instance can live on the stack.
class PlugAggFake final : public DuTransPlugAgg {
public:
    int AddRef() override { return ++refs; }
    int Release() override { return --refs; }
    void Read(DuTrans*, BitStream&, QBIHXMPlug*) override {}
    void Write(DuTrans*, BitStream&, QBOHXMPlug*) override {}
    int refs = 0;
};

TEST(DuTransPlugAggTest, AnswersItsInterfaceId) {
    PlugAggFake agg;
    DuTransPlugAggCast& cast = agg;
    EXPECT_EQ(cast.CastTo(MakeGuid("{9A7E2B2C-433E-46F7-9577-76CE23EF9444}")), static_cast<void*>(&agg));
    // Differs from the id above in the last digit only, so a partial comparison would fail here.
    EXPECT_EQ(cast.CastTo(MakeGuid("{9A7E2B2C-433E-46F7-9577-76CE23EF9445}")), nullptr);
}

TEST(AnchorChannelTest, NamedStitchingInfoAndStable) {
    ObjMask ch = GetAnchorChannel();
    EXPECT_TRUE(ch.AnyQ());
    // A repeated call must give the same channel, not allocate another.
    EXPECT_EQ(GetAnchorChannel(), ch);
    EXPECT_EQ(GetObjChannels().FindChannel("Stitching Info"), ch.Value());
}

} // namespace
} // namespace zel
