/*
 * Checks how TAry, its pointer arrays PtrTAry and RefTAry, and the view aryptr grow, move, own and
 * release their items. Much of the proof lies in counters: Tracked::live gives the number of
 * existing items, Counted::deleted the number of destroyed objects, and refs the holders of one
 * object. The first two are shared between tests and must be set to zero before a test relies on
 * them. The borrowing tests lend the array storage it does not own and check that this storage and
 * its items are left alone.
 */
#include "platform/core/TAry.h"

#include <gtest/gtest.h>

#include "platform/core/CString.h"
#include "platform/core/RefPtr.h"
#include "tests/platform/core/Counted.h"
#include "tests/support/CaseNames.h"

namespace zel {
namespace {

using testing::Counted;
using testing::Tracked;

struct GrowthCase {
    int reserved; // capacity before
    int filled;   // count before
    int needed;   // count asked for by SetCount
    int capacity; // capacity after: the larger of twice the old capacity and the count needed
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// GrowthCase.
void PrintTo(const GrowthCase& c, std::ostream* os) {
    *os << "reserved " << c.reserved << " filled " << c.filled << " needed " << c.needed;
}

class TAryGrowth : public ::testing::TestWithParam<GrowthCase> {};

TEST_P(TAryGrowth, GrowsToLargerOfTwiceCapacityAndNeed) {
    GrowthCase c = GetParam();
    TAry<int> a;
    a.Reserve(c.reserved);
    a.SetCount(c.filled);
    // The later check means something only if the starting capacity is exactly the reserved one,
    // so the test stops here otherwise.
    ASSERT_EQ(a.Capacity(), c.reserved);
    a.SetCount(c.needed);
    EXPECT_EQ(a.Capacity(), c.capacity);
    EXPECT_EQ(a.Count(), c.needed);
}

// From capacity 3, a need of 4 gives 6 because doubling is larger, while a need of 10 gives 10.
// From 8, a need of 16 meets the doubled size exactly and 17 passes it. Where the need already
// fits, as in 4 of 4 or 5 of 5, the capacity stays.
INSTANTIATE_TEST_SUITE_P(Table, TAryGrowth,
                         ::testing::Values(GrowthCase{0, 0, 1, 1}, GrowthCase{1, 1, 2, 2},
                                           GrowthCase{3, 3, 4, 6}, GrowthCase{3, 2, 10, 10},
                                           GrowthCase{4, 4, 4, 4}, GrowthCase{5, 0, 5, 5},
                                           GrowthCase{8, 8, 17, 17}, GrowthCase{8, 8, 16, 16}),
                         zel::test::PrintedName());

TEST(TAry, AppendingDoublesCapacityFromOne) {
    TAry<int> a;
    int seen[6] = {};
    int k = 0;
    // Capacity is noted only when it changes. The 17th item is the first that does not fit into
    // 16, so the loop ends just after the step to 32.
    for (int i = 0; i < 17; ++i) {
        a.Add(i);
        if (k == 0 || seen[k - 1] != a.Capacity()) seen[k++] = a.Capacity();
    }
    int expected[6] = {1, 2, 4, 8, 16, 32};
    ASSERT_EQ(k, 6);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(seen[i], expected[i]);
}

TEST(TAry, InsertAndRemoveShiftTheRest) {
    TAry<cstring> a;
    for (const char* s : {"a", "b", "c", "d"})
        a.Add(cstring(s));
    // The text goes from abcd to xabcd, then xabycd, then xabycdz; inserting at Count appends.
    // Removing two items at 1 takes out a and b, and dropping the last leaves xycd.
    a.Insert(0, cstring("x"));
    a.Insert(3, cstring("y"));
    a.Insert(a.Count(), cstring("z"));
    cstring joined;
    for (const cstring& s : a)
        joined << s;
    EXPECT_EQ(joined, "xabycdz");
    a.RemoveAt(1, 2);
    a.RemoveAt(a.Count() - 1);
    joined.Empty();
    for (const cstring& s : a)
        joined << s;
    EXPECT_EQ(joined, "xycd");
}

// The same counts whether items move one by one or by their bytes.
template <class T>
class TAryElements : public ::testing::Test {};
using ElementTypes = ::testing::Types<Tracked, testing::TrackedRelocatable>;
TYPED_TEST_SUITE(TAryElements, ElementTypes);

TYPED_TEST(TAryElements, AreConstructedAndDestroyedExactlyOnce) {
    using T = TypeParam;
    // Both element types are counted here, so the count starts afresh for each.
    Tracked::live = 0;
    {
        TAry<T> a;
        for (int i = 0; i < 100; ++i)
            a.Add(T(i));
        // The temporaries passed to Add are gone by now, so only the items in the array count.
        EXPECT_EQ(Tracked::live, 100);
        a.Insert(50, T(-1));
        EXPECT_EQ(a[50].value, -1);
        EXPECT_EQ(a[51].value, 50);
        // There are 101 items after the insert; taking out 10 to 14 leaves 96 and brings 15 to
        // place 10.
        a.RemoveAt(10, 5);
        EXPECT_EQ(a[10].value, 15);
        EXPECT_EQ(Tracked::live, 96);
        a.SetCount(10);
        EXPECT_EQ(Tracked::live, 10);
        // The ten new items are default constructed, which is why the item at 15 has the value 0.
        a.SetCount(20);
        EXPECT_EQ(Tracked::live, 20);
        EXPECT_EQ(a[15].value, 0);
        a.Pop();
        a.RemoveFast(0);
        EXPECT_EQ(Tracked::live, 18);
        a.Compact();
        EXPECT_EQ(a.Capacity(), 18);
        EXPECT_EQ(a[0].value, 0); // the last item moved into place 0
    }
    // A missed destructor would leave this above zero and a doubled one would take it below.
    EXPECT_EQ(Tracked::live, 0);
}

TEST(TAry, CountedPointersKeepTheirReferencesWhileMoving) {
    Counted::deleted = 0;
    Counted* x = new Counted;
    {
        TAry<refptr<Counted>> a;
        for (int i = 0; i < 40; ++i)
            a.Add(refptr<Counted>(x));
        a.Insert(0, refptr<Counted>(new Counted));
        // Shifting 40 pointers to make room must neither add nor lose a reference. The object
        // inserted in front has one holder only, so removing it deletes it.
        EXPECT_EQ(x->refs, 40);
        a.RemoveAt(0);
        EXPECT_EQ(Counted::deleted, 1);
        a.RemoveAt(5, 10);
        EXPECT_EQ(x->refs, 30);
    }
    EXPECT_EQ(Counted::deleted, 2);
}

TEST(TAry, AddingAnOwnElementWhileGrowingCopiesItFirst) {
    TAry<cstring> a;
    a.Add(cstring("first element long enough to live on the heap"));
    ASSERT_EQ(a.Count(), a.Capacity());
    // The array is full, so Add must grow while its argument still refers to an item in the old
    // buffer. The value has to be copied before that buffer goes.
    a.Add(a[0]);
    EXPECT_EQ(a[1], a[0]);
    TAry<int> b{7};
    // Here the argument also lies in the range that Insert shifts.
    b.Insert(0, b[0]);
    EXPECT_EQ(b[0], 7);
    EXPECT_EQ(b[1], 7);
}

TEST(TAry, EmptyKeepsTheBufferFreeGivesItBack) {
    TAry<int> a;
    a.SetCount(10);
    int* buffer = a.Items();
    int capacity = a.Capacity();
    a.Empty();
    EXPECT_EQ(a.Count(), 0);
    EXPECT_EQ(a.Items(), buffer);
    EXPECT_EQ(a.Capacity(), capacity);
    a.Add(3);
    EXPECT_EQ(a.Items(), buffer);
    a.Free();
    EXPECT_EQ(a.Items(), nullptr);
    EXPECT_EQ(a.Capacity(), 0);
    EXPECT_FALSE(a.BorrowedQ());
}

TEST(TAry, SetCountZeroesNewItems) {
    TAry<int> a{1, 2, 3};
    // Shrinking ints does not wipe the 2 and 3 in the buffer, so growing again has to zero those
    // places explicitly.
    a.SetCount(1);
    a.SetCount(5);
    for (int i = 1; i < 5; ++i)
        EXPECT_EQ(a[i], 0);
}

TEST(TAry, CopiesAllocateExactlyTheCount) {
    TAry<int> a;
    for (int i = 0; i < 5; ++i)
        a.Add(i);
    // Doubling has left room for 8 here, so a copy with capacity 5 shows that spare room is not
    // copied.
    ASSERT_EQ(a.Capacity(), 8);
    TAry<int> b(a);
    EXPECT_EQ(b.Capacity(), 5);
    TAry<int> c;
    c = a;
    EXPECT_EQ(c.Capacity(), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(c[i], i);
}

class BorrowedBuffer : public ::testing::Test {
protected:
    int reset_ = (Tracked::live = 0); // before the items below are made
    // Stack storage: freeing it would be caught by the sanitizers.
    Tracked items[3] = {Tracked(1), Tracked(2), Tracked(3)};
    // Declared last and so destroyed first, while the items it may still borrow exist.
    TAry<Tracked> a;
};

TEST_F(BorrowedBuffer, EmptyAndFreeForgetWithoutDestroying) {
    a.Borrow(items, 3);
    EXPECT_TRUE(a.BorrowedQ());
    EXPECT_EQ(a[1].value, 2);
    a.Empty();
    EXPECT_EQ(a.Items(), nullptr);
    EXPECT_EQ(Tracked::live, 3);
    a.Borrow(items, 3);
    a.Free();
    EXPECT_EQ(Tracked::live, 3);
    a.Borrow(items, 3);
    // Shrinking a borrowed array only lowers the count: the items past it belong to the lender and
    // stay alive.
    a.SetCount(1);
    EXPECT_EQ(Tracked::live, 3);
    EXPECT_EQ(items[2].value, 3);
}

TEST_F(BorrowedBuffer, GrowingCopiesIntoAnOwnBufferAndLeavesTheOriginal) {
    a.Borrow(items, 3);
    a.Add(Tracked(4));
    EXPECT_FALSE(a.BorrowedQ());
    EXPECT_NE(a.Items(), items);
    EXPECT_EQ(a.Count(), 4);
    EXPECT_EQ(a[0].value, 1);
    EXPECT_EQ(a[3].value, 4);
    // Three items of the lender plus four in the new buffer. Free then destroys only the four.
    EXPECT_EQ(Tracked::live, 7);
    a.Free();
    EXPECT_EQ(Tracked::live, 3);
    EXPECT_EQ(items[0].value, 1);
}

TEST_F(BorrowedBuffer, AttachWithZeroCapacityBorrowsDetachHandsOver) {
    a.Attach(items, 3, 0);
    EXPECT_TRUE(a.BorrowedQ());
    // Starts at -1, so the 0 below must have been written by Detach. Zero capacity carries the
    // borrowed state on to whoever takes the pointer.
    int count = 0, capacity = -1;
    Tracked* p = a.Detach(&count, &capacity);
    EXPECT_EQ(p, items);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(capacity, 0);
    EXPECT_EQ(a.Count(), 0);
}

// The buffers change hands and no item moves, so the old address of a is found in b.
TEST(TAry, SwapExchangesBuffers) {
    TAry<int> a{1, 2}, b{3};
    int* pa = a.Items();
    a.Swap(b);
    EXPECT_EQ(b.Items(), pa);
    EXPECT_EQ(a.Count(), 1);
    EXPECT_EQ(b.Count(), 2);
}

TEST(AryPtr, ViewsAnArrayWithoutOwning) {
    TAry<int> a{4, 5, 6};
    aryptr<int> v(a);
    // Writes through to the array, which is why the sum further down is 4 + 50 + 6.
    v[1] = 50;
    EXPECT_EQ(a[1], 50);
    const TAry<int>& ca = a;
    aryptr<const int> cv(ca);
    EXPECT_EQ(cv.Count(), 3);
    EXPECT_EQ(cv.Find(6), 2);
    EXPECT_EQ(cv.Find(7), -1);
    int sum = 0;
    for (int x : cv)
        sum += x;
    EXPECT_EQ(sum, 60);
    PtrTAry<int> pointers;
    pointers.Add(&a[0]);
    aryptr<int*> pv(pointers);
    EXPECT_EQ(*pv[0], 4);
}

TEST(PtrTAry, DeleteAllDeletesThePointees) {
    Counted::deleted = 0;
    PtrTAry<Counted> a;
    Counted* first = new Counted;
    a.Add(first);
    // The same pointer twice: Empty must merely forget both entries.
    a.Add(first);
    a.Empty();
    EXPECT_EQ(Counted::deleted, 0); // the array itself never deletes
    delete first;
    a.Add(new Counted);
    a.Add(new Counted);
    a.DeleteAll();
    // One deleted by hand above and two by DeleteAll.
    EXPECT_EQ(Counted::deleted, 3);
    EXPECT_EQ(a.Count(), 0);
}

class RefTAryTest : public ::testing::Test {
protected:
    void SetUp() override { Counted::deleted = 0; }
};

// A Counted starts with no references. The test's own and two entries make 3, the null entry adds
// none, and removing one gives 2. The copy takes its own reference, which ends with the scope and
// leaves the test's.
TEST_F(RefTAryTest, EntriesHoldOneReferenceEach) {
    Counted* x = new Counted;
    x->AddRef(); // the test's own reference
    {
        RefTAry<Counted> a;
        a.Add(x);
        a.Add(x);
        a.Add(nullptr);
        EXPECT_EQ(x->refs, 3);
        a.RemoveAt(0);
        EXPECT_EQ(x->refs, 2);
        RefTAry<Counted> copy(a);
        EXPECT_EQ(x->refs, 3);
        a.Empty();
        EXPECT_EQ(x->refs, 2);
    }
    EXPECT_EQ(x->refs, 1);
    x->Release();
    EXPECT_EQ(Counted::deleted, 1);
}

TEST_F(RefTAryTest, LastReleaseDeletesAndSetAtGrowsWithNulls) {
    RefTAry<Counted> a;
    // Setting index 3 of an empty array fills places 0 to 2 with null.
    a.SetAt(3, new Counted);
    EXPECT_EQ(a.Count(), 4);
    EXPECT_EQ(a[0], nullptr);
    EXPECT_EQ(a[3]->refs, 1);
    // The entry holds the only reference, so the new one must be taken before the old one is
    // released, or the object would be deleted in between.
    a.SetAt(3, a[3]); // to itself: kept alive
    EXPECT_EQ(Counted::deleted, 0);
    a.SetAt(3, new Counted);
    EXPECT_EQ(Counted::deleted, 1);
    a.Free();
    EXPECT_EQ(Counted::deleted, 2);
}

TEST_F(RefTAryTest, BorrowedEntriesAreNotReleased) {
    Counted* x = new Counted;
    x->AddRef();
    // Two entries but only one counted reference. Releasing borrowed entries would delete x while
    // the test still uses it.
    Counted* buffer[2] = {x, x};
    RefTAry<Counted> a;
    a.Borrow(buffer, 2);
    EXPECT_TRUE(a.BorrowedQ());
    a.Empty();
    EXPECT_EQ(x->refs, 1);
    a.Borrow(buffer, 2);
    a.Free();
    EXPECT_EQ(x->refs, 1);
    x->Release();
}

TEST_F(RefTAryTest, ChangingABorrowedArrayTakesItsOwnReferences) {
    Counted* x = new Counted;
    x->AddRef(); // the lender's reference
    Counted* buffer[2] = {x, nullptr};
    {
        RefTAry<Counted> a;
        a.Borrow(buffer, 2);
        a.Add(x); // the array copies the entries and now holds references for them
        EXPECT_FALSE(a.BorrowedQ());
        // The lender's reference, one for the copied entry and one for the added entry; the copied
        // null counts for nothing.
        EXPECT_EQ(x->refs, 3);
        a.RemoveAt(0);
        EXPECT_EQ(x->refs, 2);
        EXPECT_EQ(buffer[0], x); // the lender's buffer is untouched
    }
    EXPECT_EQ(x->refs, 1);
    EXPECT_EQ(Counted::deleted, 0);
    x->Release();
}

// A Release that empties its own array again must find it empty (no double release).
struct SelfClearing : Counted {
    RefTAry<Counted>* owner = nullptr;
    // Runs inside the Release made by the array's own Empty and calls Empty again. With no owner
    // set it does nothing.
    ~SelfClearing() override {
        if (owner) owner->Empty();
    }
};

TEST_F(RefTAryTest, EmptyTakesEntriesOutBeforeReleasing) {
    RefTAry<Counted> a;
    auto* s = new SelfClearing;
    s->owner = &a;
    a.Add(s);
    a.Add(new Counted);
    a.Empty();
    EXPECT_EQ(a.Count(), 0);
    // The outer and the inner Empty together release each object once.
    EXPECT_EQ(Counted::deleted, 2);
}

// A Release that adds to its own array.
struct AddingOnDelete : Counted {
    RefTAry<Counted>* owner = nullptr;
    Counted* add = nullptr;
    ~AddingOnDelete() override { owner->Add(add); }
};

// Empty keeps its buffer for reuse, and an entry that a Release adds meanwhile stays in the array.
TEST_F(RefTAryTest, EmptyKeepsTheBufferAndWhatAReleaseAdds) {
    RefTAry<Counted> a;
    for (int i = 0; i < 3; ++i)
        a.Add(new Counted);
    const int capacity = a.Capacity();
    Counted* const* buffer = a.Items();
    a.Empty();
    EXPECT_EQ(a.Count(), 0);
    EXPECT_EQ(a.Capacity(), capacity);
    EXPECT_EQ(a.Items(), buffer);
    Counted* late = new Counted;
    late->AddRef(); // the test's own reference
    auto* adder = new AddingOnDelete;
    adder->owner = &a;
    adder->add = late;
    // The array holds the only reference to adder, so the next Empty destroys it, and its
    // destructor adds late while Empty is still running.
    a.Add(adder);
    a.Empty();
    ASSERT_EQ(a.Count(), 1);
    EXPECT_EQ(a[0], late);
    // One reference is the test's and one belongs to the entry added during Empty.
    EXPECT_EQ(late->refs, 2);
    a.Free();
    EXPECT_EQ(late->refs, 1);
    late->Release();
    // Three plain objects, then adder, then late.
    EXPECT_EQ(Counted::deleted, 5);
}

} // namespace
} // namespace zel
