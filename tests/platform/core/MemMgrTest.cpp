#include "platform/core/MemMgr.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <vector>

#include "platform/core/HashPrime.h"

namespace zel {
namespace {

TEST(MemMgrBase, NodesAreDistinctAlignedAndReused) {
    MemMgrBase pool(12, 32);
    std::set<void*> seen;
    std::vector<void*> nodes;
    for (int i = 0; i < 100; ++i) {
        void* n = pool.New();
        EXPECT_EQ(reinterpret_cast<uintptr_t>(n) % alignof(std::max_align_t), 0u);
        EXPECT_TRUE(seen.insert(n).second);
        std::memset(n, 0xA5, 12);
        nodes.push_back(n);
    }
    EXPECT_EQ(pool.LiveCount(), 100);
    double used = 0, allocated = 0, blocks = 0;
    pool.AddMemUsage(used, allocated, blocks);
    EXPECT_EQ(blocks, 4.0); // 100 nodes, 32 to a block
    pool.Delete(nodes[5]);
    pool.Delete(nullptr);
    EXPECT_EQ(pool.New(), nodes[5]);
    pool.Flush();
    EXPECT_EQ(pool.LiveCount(), 0);
}

TEST(SerialAlloc, FreedBlocksAreReusedAndCoalesced) {
    SerialAlloc arena(1024);
    // Three blocks that nearly fill one chunk, so that the next large request must reuse.
    void* a = arena.Alloc(300);
    void* b = arena.Alloc(300);
    void* c = arena.Alloc(300);
    std::memset(a, 1, 300);
    std::memset(b, 2, 300);
    std::memset(c, 3, 300);
    EXPECT_EQ(arena.LiveCount(), 3);
    arena.Free(a);
    arena.Free(b);
    void* small = arena.Alloc(250); // fits in a freed block as it is
    EXPECT_EQ(small, a);
    arena.Free(small);
    arena.CoalesceFreeBlocks();
    void* big = arena.Alloc(600); // fits only in the joined a+b
    EXPECT_EQ(big, a);
    EXPECT_EQ(static_cast<unsigned char*>(c)[299], 3);
    double used = 0, allocated = 0, blocks = 0;
    arena.AddMemUsage(used, allocated, blocks);
    EXPECT_EQ(blocks, 1.0);
    void* huge = arena.Alloc(5000); // larger than a chunk: a chunk of its own
    std::memset(huge, 4, 5000);
    arena.Free(c);
    arena.Free(big);
    arena.Free(huge);
    EXPECT_EQ(arena.LiveCount(), 0);
    arena.Flush();
}

// A recorder's pattern: fill, free everything, coalesce, fill again. The second round must reuse
// the chunks of the first instead of making new ones.
TEST(SerialAlloc, EmptiedChunksServeAgainAfterCoalescing) {
    SerialAlloc arena(1024);
    std::vector<void*> blocks;
    auto chunks = [&] {
        double used = 0, allocated = 0, count = 0;
        arena.AddMemUsage(used, allocated, count);
        return count;
    };
    double firstRound = 0;
    for (int round = 0; round < 5; ++round) {
        for (int i = 0; i < 200; ++i) {
            blocks.push_back(arena.Alloc(40 + (i % 3) * 24));
            std::memset(blocks.back(), round, 40);
        }
        for (void* b : blocks)
            arena.Free(b);
        blocks.clear();
        arena.CoalesceFreeBlocks();
        if (round == 0) firstRound = chunks();
        // Without reuse every round would add as many chunks again.
        EXPECT_EQ(chunks(), firstRound) << "round " << round;
    }
    for (int i = 0; i < 200; ++i)
        blocks.push_back(arena.Alloc(40 + (i % 3) * 24));
    EXPECT_EQ(chunks(), firstRound);
    EXPECT_EQ(arena.LiveCount(), 200);
}

// After Reserve(n) a request of n bytes makes no chunk, also when an older chunk has room: a
// request looks only at the newest chunk's fresh room and at the free blocks.
TEST(SerialAlloc, ReserveMakesRoomWhereTheNextRequestLooks) {
    SerialAlloc arena(1024);
    auto chunks = [&] {
        double used = 0, allocated = 0, count = 0;
        arena.AddMemUsage(used, allocated, count);
        return count;
    };
    arena.Alloc(96);   // the first chunk, with room left
    arena.Alloc(2000); // a chunk of its own, newest and full
    arena.Reserve(96);
    const double reserved = chunks();
    arena.Alloc(96);
    EXPECT_EQ(chunks(), reserved);
    arena.Reserve(50); // the newest chunk has room now: nothing is made
    EXPECT_EQ(chunks(), reserved);
    void* freed = arena.Alloc(2000);
    arena.Free(freed);
    arena.Reserve(1500); // a free block fits
    EXPECT_EQ(chunks(), reserved + 1);
    EXPECT_EQ(arena.Alloc(1500), freed);
    EXPECT_EQ(chunks(), reserved + 1);
}

bool PrimeQ(uint32_t n) {
    if (n < 2) return false;
    for (uint64_t d = 2; d * d <= n; ++d)
        if (n % d == 0) return false;
    return true;
}

TEST(HashPrime, AnswersPrimesAtLeastAndAbove) {
    EXPECT_TRUE(PrimeQ(FindHashPrime(0)));
    for (uint32_t n : {0u, 1u, 17u, 18u, 100u, 5000u, 1000000u, 100000000u}) {
        uint32_t p = FindHashPrime(n), q = FindNextHashPrime(n);
        EXPECT_TRUE(PrimeQ(p)) << p;
        EXPECT_GE(p, n);
        EXPECT_TRUE(PrimeQ(q)) << q;
        EXPECT_GT(q, n);
    }
    // Growing by FindNextHashPrime at least doubles the bucket count each time.
    for (uint32_t b = FindHashPrime(0); b < 100000000u; b = FindNextHashPrime(b))
        EXPECT_GE(FindNextHashPrime(b), 2 * b);
}

} // namespace
} // namespace zel
