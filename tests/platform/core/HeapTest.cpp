/*
 * Tests the indexed Heap, the Array2D container and the text form of byte sizes. The heap is
 * checked first on a few fixed entries and then on thousands of random steps, where a set of (key,
 * id) pairs predicts each answer. The array test follows one object from owning its data to
 * viewing foreign data and back, and then through a move.
 */
#include "platform/core/Heap.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>
#include <utility>

#include "platform/core/Array2D.h"
#include "platform/core/CString.h"
#include "tests/support/CaseNames.h"

namespace zel {
namespace {

TEST(Heap, AnswersSmallestKeyFirstAndEqualKeysBySmallerId) {
    Heap h;
    h.Put(5, 2.0);
    h.Put(3, 1.0);
    h.Put(9, 1.0);
    h.Put(1, 3.0);
    int id;
    double key;
    std::vector<int> order;
    while (h.Pop(id, key))
        order.push_back(id);
    // Ids 3 and 9 share key 1.0, so the smaller id leaves first; 5 follows with 2.0 and 1 with
    // 3.0.
    EXPECT_EQ(order, (std::vector<int>{3, 9, 5, 1}));
    EXPECT_FALSE(h.Pop(id, key));
}

// Random puts, re-puts and removals checked against an ordered set of (key, id).
TEST(Heap, ReputMovesAnIdAndEveryIdIsQueuedOnce) {
    // The fixed seed repeats the same steps on each run, so a failure can be reproduced.
    std::mt19937 rng(7);
    Heap h;
    std::set<std::pair<double, int>> reference;
    std::map<int, double> keyOf;
    for (int step = 0; step < 5000; ++step) {
        int id = int(rng() % 300);
        // With 300 ids on 50 keys, equal keys are common and the tie rule is exercised often.
        double key = double(rng() % 50);
        switch (rng() % 4) {
        case 0:
        case 1:
            // The set would keep both the old and the new pair, so the old one is looked up
            // through keyOf and erased. Heap::Put has to do the same move by itself.
            if (keyOf.count(id)) reference.erase({keyOf[id], id});
            h.Put(id, key);
            reference.insert({key, id});
            keyOf[id] = key;
            break;
        case 2:
            // This must run before keyOf forgets the id, because the expected answer is read from
            // there.
            EXPECT_EQ(h.Remove(id), keyOf.count(id) == 1);
            if (keyOf.count(id)) {
                reference.erase({keyOf[id], id});
                keyOf.erase(id);
            }
            break;
        default:
            if (!reference.empty()) {
                int got;
                double gotKey;
                ASSERT_TRUE(h.Pop(got, gotKey));
                EXPECT_EQ(std::make_pair(gotKey, got), *reference.begin());
                reference.erase(reference.begin());
                keyOf.erase(got);
            }
        }
        ASSERT_EQ(h.Count(), int(reference.size()));
        EXPECT_EQ(h.ContainsQ(id), keyOf.count(id) == 1);
    }
}

TEST(Array2D, OwnsItsDataOrViewsForeignData) {
    Array2D<int> a(3, 2);
    EXPECT_TRUE(a.OwnsQ());
    EXPECT_EQ(a.At(2, 1), 0);
    a.At(2, 1) = 7;
    // Rows lie one after another: column 2 of row 1 at width 3 is element 5.
    EXPECT_EQ(a.Data()[1 * 3 + 2], 7);
    int foreign[4] = {1, 2, 3, 4};
    a.View(foreign, 2, 2);
    EXPECT_FALSE(a.OwnsQ());
    EXPECT_EQ(a.At(1, 1), 4);
    a.SetSize(1, 1); // the view is dropped, not freed
    EXPECT_EQ(foreign[3], 4);
    Array2D<int> b(std::move(a));
    EXPECT_TRUE(b.OwnsQ());
    // The source lets go of its pointer, so the storage has one owner.
    EXPECT_EQ(a.Data(), nullptr);
}

struct SizeCase {
    double bytes;
    const char* text;
};

void PrintTo(const SizeCase& c, std::ostream* os) {
    *os << c.text;
}

class PrintSizeBytesTable : public ::testing::TestWithParam<SizeCase> {};

TEST_P(PrintSizeBytesTable, UsesTheLargestFittingUnit) {
    EXPECT_EQ(PrintSizeBytes(GetParam().bytes), GetParam().text);
}

// Units step by 1024: 1536 bytes are 1.5 KB. Plain bytes have no decimals, and TB is the last
// unit, so 2048 TB is not carried further.
INSTANTIATE_TEST_SUITE_P(Table, PrintSizeBytesTable,
                         ::testing::Values(SizeCase{0, "0 bytes"}, SizeCase{1, "1 byte"},
                                           SizeCase{1023, "1023 bytes"}, SizeCase{1024, "1.0 KB"},
                                           SizeCase{1536, "1.5 KB"}, SizeCase{3.0 * 1024 * 1024, "3.0 MB"},
                                           SizeCase{1024.0 * 1024 * 1024 * 1024 * 2048, "2048.0 TB"}),
                         zel::test::PrintedName());

} // namespace
} // namespace zel
