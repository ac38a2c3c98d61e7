// The candidate heap: order, strict tie-breaks, updates in place, removal from any position.

#include "TestMeshes.h"

#include "platform/core/mesh/DuFace.h"
#include "platform/core/mesh/MeshTopology.h"
#include "simplify/VertexRemoveInfoKeeper.h"
#include "tests/support/CaseNames.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <string>
#include <vector>

using namespace zel;

namespace {

struct Verts {
    std::vector<DuVert> v;
    explicit Verts(int n) : v(n) {
        for (int i = 0; i < n; i++)
            v[i].id = i;
    }
    DuVert* operator[](int i) { return &v[i]; }
};

// Every record in the heap knows its position and no child is below its parent.
void ExpectHeapShape(const VertexRemoveInfoKeeper& k) {
    for (int i = 0; i < ~k; i++) {
        EXPECT_EQ(k.GetUnsorted(i)->heapPos, i);
        if (i > 0) {
            EXPECT_LE(k.GetUnsorted((i - 1) / 2)->key, k.GetUnsorted(i)->key);
        }
    }
}

struct Add {
    int removed, kept;
    double key;
};
struct Pair {
    int removed, kept;
};
struct HeapCase {
    std::string name;
    std::vector<Add> adds;
    std::vector<Pair> pops; // worked out by hand from the sift rules
};

void PrintTo(const HeapCase& c, std::ostream* os) {
    *os << c.name;
}

class HeapOrder : public ::testing::TestWithParam<HeapCase> {};

TEST_P(HeapOrder, PopsInPenaltyOrderWithStrictTies) {
    const HeapCase& c = GetParam();
    Verts v(8);
    VertexRemoveInfoKeeper k;
    k.Init(8);
    for (const Add& a : c.adds)
        k.AddCollapse(v[a.removed], v[a.kept], a.key);
    ExpectHeapShape(k);
    ASSERT_EQ(~k, int(c.pops.size()));
    double last = -DBL_MAX;
    for (const Pair& p : c.pops) {
        VertexRemoveInfo* r = k.Remove();
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->removed, v[p.removed]);
        EXPECT_EQ(r->kept, v[p.kept]);
        EXPECT_EQ(r->heapPos, -1);
        EXPECT_LE(last, r->key);
        last = r->key;
        ExpectHeapShape(k);
    }
    EXPECT_EQ(k.Remove(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HeapOrder,
    ::testing::Values(
        HeapCase{"Ascending", {{0, 1, 3.0}, {2, 3, 1.0}, {4, 5, 2.0}}, {{2, 3}, {4, 5}, {0, 1}}},
        // Equal keys: the record that reached the top first stays there.
        HeapCase{"TieFirstStays", {{0, 1, 1.0}, {2, 3, 1.0}}, {{0, 1}, {2, 3}}},
        // b rises over a; c (equal to b) does not pass b; after b leaves, c moved into the top
        // from the last slot and a (larger) stays below it.
        HeapCase{"TieAfterRise", {{0, 1, 2.0}, {2, 3, 1.0}, {4, 5, 1.0}}, {{2, 3}, {4, 5}, {0, 1}}},
        // The same pair twice keeps one record at its new key, moved down or up.
        HeapCase{"UpdateMovesDown", {{0, 1, 1.0}, {2, 3, 2.0}, {0, 1, 5.0}}, {{2, 3}, {0, 1}}},
        HeapCase{"UpdateMovesUp", {{0, 1, 5.0}, {2, 3, 2.0}, {0, 1, 1.0}}, {{0, 1}, {2, 3}}},
        // Two kept vertices for one removed vertex are two records.
        HeapCase{"TwoKeptVertices", {{0, 1, 2.0}, {0, 2, 1.0}}, {{0, 2}, {0, 1}}},
        HeapCase{"NaNSinks", {{0, 1, std::nan("")}, {2, 3, 1e300}}, {{2, 3}, {0, 1}}}),
    zel::test::CaseName());

TEST(CandidateHeap, NaNBecomesDblMax) {
    Verts v(2);
    VertexRemoveInfoKeeper k;
    k.Init(2);
    EXPECT_EQ(k.AddCollapse(v[0], v[1], std::nan("")).key, DBL_MAX);
    EXPECT_EQ(k.BestKey(), DBL_MAX);
}

TEST(CandidateHeap, RemovalFromTheMiddleLetsTheReplacementRise) {
    // Keys laid out so that the heap array is 1 | 10 2 | 11 12 3 4. Taking out 11 (position 3) moves
    // 4 there, below its new parent 10: it must rise.
    const double keys[] = {1, 10, 2, 11, 12, 3, 4};
    Verts v(14);
    VertexRemoveInfoKeeper k;
    k.Init(14);
    for (int i = 0; i < 7; i++)
        k.AddCollapse(v[i], v[7 + i], keys[i]);
    ASSERT_EQ(k.GetUnsorted(3)->key, 11.0);
    k.RemoveAll(v[3]);
    ExpectHeapShape(k);
    EXPECT_EQ(k.GetUnsorted(1)->key, 4.0);
    std::vector<double> popped;
    while (VertexRemoveInfo* r = k.Remove())
        popped.push_back(r->key);
    EXPECT_EQ(popped, (std::vector<double>{1, 2, 3, 4, 10, 12}));
    EXPECT_EQ(k.GetNumEntries(v[3]), 0);
    EXPECT_EQ(k.GetNumEntries(v[4]), 1); // popped records stay in their lists
}

TEST(CandidateHeap, GetEntryChoosesTheCheapestRecordStillInTheHeap) {
    Verts v(4);
    VertexRemoveInfoKeeper k;
    k.Init(4);
    k.AddCollapse(v[0], v[1], 3.0);
    k.AddCollapse(v[0], v[2], 2.0);
    k.AddCollapse(v[0], v[3], 2.0);
    EXPECT_EQ(k.GetEntry(0)->kept, v[2]); // first in list order on ties
    k.Remove();                           // takes (0, 2)
    EXPECT_EQ(k.GetEntry(0)->kept, v[3]);
    k.Remove();
    k.Remove();
    EXPECT_EQ(k.GetEntry(0), nullptr); // all taken off the heap
    EXPECT_EQ(k.GetNumEntries(v[0]), 3);
    k.AddCollapse(v[1], v[0], DBL_MAX);
    EXPECT_EQ(k.GetEntry(1), nullptr); // DBL_MAX is never answered
    EXPECT_EQ(k.GetEntry(7), nullptr); // beyond the lists
}

TEST(CandidateHeap, FlushEmptiesHeapAndListsAndRecordsAreReused) {
    Verts v(300);
    VertexRemoveInfoKeeper k;
    k.Init(300);
    for (int i = 0; i < 299; i++)
        k.AddCollapse(v[i], v[i + 1], double(i % 7));
    ExpectHeapShape(k);
    VertexRemoveInfo* first = k.GetUnsorted(0);
    k.Flush();
    EXPECT_EQ(~k, 0);
    EXPECT_EQ(first->heapPos, -1);
    for (int i = 0; i < 299; i++)
        EXPECT_EQ(k.GetNumEntries(v[i]), 0);
    // The pool hands the freed records out again.
    bool reused = false;
    for (int i = 0; i < 299; i++)
        reused |= &k.AddCollapse(v[i], v[i + 1], 1.0) == first;
    EXPECT_TRUE(reused);
}

TEST(CandidateHeap, HeapArrayGrowsToTwiceItsCapacityOrTheNeed) {
    Verts v(40);
    VertexRemoveInfoKeeper k;
    k.Init(40);
    EXPECT_EQ(k.HeapCapacity(), 8);
    for (int i = 0; i < 9; i++)
        k.AddCollapse(v[i], v[39], 1.0);
    EXPECT_EQ(k.HeapCapacity(), 16);
    k.Reserve(30);
    EXPECT_EQ(k.HeapCapacity(), 39);
}

TEST(CandidateHeap, InitShrinksListsAndDropsTheirRecordsFromTheHeap) {
    Verts v(6);
    VertexRemoveInfoKeeper k;
    k.Init(6);
    k.AddCollapse(v[1], v[0], 1.0);
    k.AddCollapse(v[5], v[0], 0.5);
    k.Init(3);
    EXPECT_EQ(~k, 1);
    EXPECT_EQ(k.Remove()->removed, v[1]);
}

// Growing the lists moves the records kept in place: the heap follows them, the later records of a
// vertex stay behind its first in list order.
TEST(CandidateHeap, InitGrowingKeepsEveryRecordInTheHeap) {
    Verts v(4000);
    VertexRemoveInfoKeeper k;
    k.Init(3);
    k.AddCollapse(v[0], v[1], 3.0);
    k.AddCollapse(v[0], v[2], 1.0); // a second record of vertex 0
    k.AddCollapse(v[2], v[0], 2.0);
    k.Init(4000);
    ExpectHeapShape(k);
    EXPECT_EQ(k.GetNumEntries(v[0]), 2);
    EXPECT_EQ(k.GetEntry(0)->kept, v[2]);
    k.AddCollapse(v[3999], v[0], 0.5);
    k.AddCollapse(v[0], v[1], 0.25); // the first record of vertex 0 moves up in place
    const std::vector<std::pair<int, int>> want = {{0, 1}, {3999, 0}, {0, 2}, {2, 0}};
    for (const auto& [r, kept] : want) {
        VertexRemoveInfo* e = k.Remove();
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->removed, v[r]);
        EXPECT_EQ(e->kept, v[kept]);
    }
    EXPECT_EQ(k.Remove(), nullptr);
}

TEST(CandidateHeap, RemoveSpotEmptiesTheFanAndItsCentre) {
    // Four faces around vertex 0, and a separate triangle 5, 6, 7.
    auto obj = testmesh::FromTriangles(
        {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, -1, 0}, {5, 5, 0}, {6, 5, 0}, {5, 6, 0}},
        {0, 1, 2, 0, 2, 3, 0, 3, 4, 0, 4, 1, 5, 6, 7});
    const std::vector<DuVert*> v = testmesh::VertsById(*obj);
    VertexRemoveInfoKeeper k;
    k.Init(8);
    for (int i = 0; i < 8; i++)
        k.AddCollapse(v[i], v[(i + 1) % 8], double(i));
    TAry<DuEFace*> corners;
    GetVFacesHXM(*obj, corners);
    k.RemoveSpot(corners[0]);
    for (int i = 0; i < 5; i++)
        EXPECT_EQ(k.GetNumEntries(v[i]), 0) << i;
    for (int i = 5; i < 8; i++)
        EXPECT_EQ(k.GetNumEntries(v[i]), 1) << i;
    EXPECT_EQ(~k, 3);
    ExpectHeapShape(k);
}

} // namespace
