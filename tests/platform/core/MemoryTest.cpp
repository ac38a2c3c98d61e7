/*
 * Checks that the checked allocation calls keep a block's contents through a grow and a shrink,
 * and that they accept size zero and null pointers.
 */
#include "platform/core/Memory.h"

#include <gtest/gtest.h>

#include <cstring>

namespace zel {
namespace {

TEST(CheckedAllocation, ReallocKeepsContentsAndZeroSizeIsFreeable) {
    auto* block = static_cast<unsigned char*>(malloc_chk(16));
    for (int i = 0; i < 16; ++i)
        block[i] = static_cast<unsigned char>(i * 7);
    block = static_cast<unsigned char*>(realloc_chk(block, 1 << 20));
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(block[i], static_cast<unsigned char>(i * 7));
    block = static_cast<unsigned char*>(realloc_chk(block, 4));
    // The last byte inside the shrunken block, set above to 3 * 7 = 21.
    EXPECT_EQ(block[3], 21);
    free_chk(block);

    void* empty = malloc_chk(0);
    // Plain malloc may answer null for size 0; here callers can count on a non-null pointer.
    EXPECT_NE(empty, nullptr);
    free_chk(empty);
    free_chk(nullptr);
}

TEST(CheckedAllocation, ReallocOfNullAllocates) {
    auto* block = static_cast<unsigned char*>(realloc_chk(nullptr, 8));
    ASSERT_NE(block, nullptr);
    std::memset(block, 0xAB, 8);
    block = static_cast<unsigned char*>(realloc_chk(block, 64)); // a real block, grown like any other
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(block[i], 0xAB);
    free_chk(block);
}

} // namespace
} // namespace zel
