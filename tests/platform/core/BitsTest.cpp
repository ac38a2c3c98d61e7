/*
 * Tests a resizable bit set, a 64-bit mask allocator and the search for the lowest set bit. The
 * set is checked through its raw 32-bit words as well as its methods, which fixes the layout. The
 * allocator tests use the bit search to see which bit each returned mask stands for.
 */
#include "platform/core/Bits.h"
#include "tests/support/CaseNames.h"

#include <gtest/gtest.h>

#include <set>

namespace zel {
namespace {

// 70 bits need three words. Bit 33 is bit 1 of word 1, value 2, and bit 69 is bit 5 of word 2.
// NextSet includes its start and gives -1 when nothing is left; TestAndSet is true only when the
// bit was clear before.
TEST(IBitSet, BitILivesInWordIOver32) {
    IBitSet s(70);
    EXPECT_EQ(s.WordCount(), 3);
    EXPECT_EQ(s.CountSet(), 0);
    s.Set(0);
    s.Set(33);
    s.Set(69);
    EXPECT_EQ(s.Words()[0], 1u);
    EXPECT_EQ(s.Words()[1], 2u);
    EXPECT_EQ(s.Words()[2], 1u << 5);
    EXPECT_TRUE(s.Get(33));
    EXPECT_FALSE(s.Get(32));
    EXPECT_EQ(s.NextSet(1), 33);
    EXPECT_EQ(s.NextSet(34), 69);
    EXPECT_EQ(s.NextSet(70), -1);
    EXPECT_TRUE(s.TestAndSet(1));
    EXPECT_FALSE(s.TestAndSet(1));
    s.Clear(33);
    EXPECT_EQ(s.CountSet(), 3);
}

// SetAll must leave the spare bits of the last word clear, or CountSet would give 64 for 40 bits.
// Bits 35 to 39 are dropped by the shrink and must not come back when the set grows again.
TEST(IBitSet, SetAllStopsAtTheCountAndResizeKeepsBits) {
    IBitSet s(40);
    s.SetAll();
    EXPECT_EQ(s.CountSet(), 40);
    s.Resize(35);
    EXPECT_EQ(s.CountSet(), 35);
    s.Resize(100);
    EXPECT_EQ(s.CountSet(), 35);
    EXPECT_FALSE(s.Get(36));
    EXPECT_EQ(s.NextSet(35), -1);
    IBitSet copy(s);
    EXPECT_EQ(copy.CountSet(), 35);
    s.Dealloc();
    EXPECT_EQ(s.Count(), 0);
    EXPECT_EQ(copy.Count(), 100);
}

TEST(BitAllocator64, HandsOutEveryFreeBitOnceThenZero) {
    // Ones in the constructor's mask count as taken, which leaves 38 bits to hand out.
    BitAllocator64 alloc((uint64_t(1) << 26) - 1); // bits 0..25 reserved
    std::set<uint64_t> masks;
    for (int i = 26; i < 64; ++i) {
        uint64_t m = alloc.alloc(1);
        ASSERT_NE(m, 0u);
        EXPECT_EQ(m & (m - 1), 0u);     // one bit
        EXPECT_EQ(IndexOfFirst1(m), i); // lowest free first
        EXPECT_TRUE(masks.insert(m).second);
    }
    EXPECT_TRUE(alloc.FullQ());
    EXPECT_EQ(alloc.alloc(1), 0u);
    alloc.free(uint64_t(1) << 40);
    EXPECT_EQ(alloc.alloc(1), uint64_t(1) << 40);
    EXPECT_EQ(alloc.alloc(1), 0u);
}

TEST(BitAllocator64, SeveralBitsAtOnceOrNothing) {
    // Only bits 0 and 2 are free. They need not be adjacent: a request for two returns both in one
    // mask, 0x5.
    BitAllocator64 alloc(~uint64_t(0) & ~uint64_t(0x5));
    EXPECT_EQ(alloc.alloc(3), 0u); // only two free: nothing taken
    EXPECT_EQ(alloc.alloc(2), 0x5u);
    EXPECT_EQ(alloc.used(), ~uint64_t(0));
}

struct FirstOneCase {
    uint32_t bits;
    int index;
};

void PrintTo(const FirstOneCase& c, std::ostream* os) {
    *os << "bits " << c.bits << " index " << (c.index < 0 ? "none" : std::to_string(c.index));
}

class IndexOfFirst1Table : public ::testing::TestWithParam<FirstOneCase> {};

TEST_P(IndexOfFirst1Table, GivesTheLowestSetBit) {
    EXPECT_EQ(IndexOfFirst1(GetParam().bits), GetParam().index);
    // Widens before shifting, because shifting a 32-bit value by 32 is undefined. An index in the
    // upper half grows by 32, so 6 gives 1 and then 33, while zero still gives -1.
    EXPECT_EQ(IndexOfFirst1(uint64_t(GetParam().bits) << 32),
              GetParam().index < 0 ? -1 : GetParam().index + 32);
}

INSTANTIATE_TEST_SUITE_P(Table, IndexOfFirst1Table,
                         ::testing::Values(FirstOneCase{0, -1}, FirstOneCase{1, 0}, FirstOneCase{6, 1},
                                           FirstOneCase{0x80000000u, 31}, FirstOneCase{0xFFFF0000u, 16}),
                         zel::test::PrintedName());

} // namespace
} // namespace zel
