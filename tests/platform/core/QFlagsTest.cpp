/*
 * Checks a flag set over one enum with 32-bit and 64-bit storage: set operations, membership tests
 * and widening.
 */
#include "platform/core/QFlags.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace zel {
namespace {

enum _TestMask : unsigned { TM_A = 1, TM_B = 2, TM_C = 4 };
using Mask32 = QFlags<_TestMask, unsigned>;
using Mask64 = QFlags<_TestMask, uint64_t>;

TEST(QFlags, SetOperationsAndTests) {
    Mask32 m = TM_A;
    m |= TM_C;
    EXPECT_EQ(m.GetBits(), 5u);
    EXPECT_TRUE(m.AnyQ(TM_C));
    EXPECT_FALSE(m.AnyQ(TM_B));
    EXPECT_TRUE(m.AllQ(Mask32(5u)));
    // 5 holds bits 1 and 4 but lacks 2, so asking for all of 7 fails.
    EXPECT_FALSE(m.AllQ(Mask32(7u)));
    EXPECT_EQ((m & TM_A).GetBits(), 1u);
    EXPECT_EQ((m ^ Mask32(7u)).GetBits(), 2u);
    EXPECT_EQ((~m).GetBits(), ~5u);
    m.Clear(TM_A);
    EXPECT_EQ(m, Mask32(TM_C));
    m.Put(TM_B, true);
    EXPECT_EQ(m.GetBits(), 6u);
    EXPECT_FALSE(bool(Mask32()));
    EXPECT_TRUE(bool(m));
}

TEST(QFlags, WideningKeepsTheHighWordZero) {
    // Bit 31 is set, so widening through a signed int would fill the high word with ones.
    Mask32 m(0x80000001u);
    Mask64 wide = m;
    EXPECT_EQ(wide.GetBits(), uint64_t(0x80000001u));
    EXPECT_EQ((~wide).GetBits() >> 32, 0xFFFFFFFFull);
    constexpr Mask64 high(uint64_t(1) << 40);
    static_assert(high.GetBits() == (uint64_t(1) << 40));
}

} // namespace
} // namespace zel
