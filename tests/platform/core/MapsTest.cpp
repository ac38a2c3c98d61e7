/*
 * Exercises the maps keyed by integers, pointers and texts, and the generator that numbers
 * pointers. The tests share a few promises: a value keeps its address while other entries come and
 * go, a walk follows insertion order, and a value is destroyed exactly once. The lifetime tests
 * count objects through the static Tracked::live, so each sets it to zero before it builds a map.
 * Inner scopes end the maps' lives before the last count is read.
 */
#include "platform/core/Maps.h"
#include "platform/core/PtrIDGenerator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <stdexcept>
#include <vector>

#include "tests/platform/core/Counted.h"

namespace zel {
namespace {

using testing::Tracked;

TEST(IntMap, AddFindRemoveAndIsNewFlag) {
    IntMap<int> m;
    EXPECT_EQ(m.Find(5), nullptr);
    *m.Add(5, 50) += 1;
    EXPECT_EQ(*m.Find(5), 51);
    m.Add(5, 7); // replaces
    EXPECT_EQ(*m.Find(5), 7);
    // The flag starts with the opposite of the expected answer, so a call that leaves it unwritten
    // fails.
    bool isNew = false;
    int* v = m.AddNoValue(6, isNew);
    EXPECT_TRUE(isNew);
    EXPECT_EQ(*v, 0);
    // A second call for the same key returns the existing value's address and clears the flag.
    EXPECT_EQ(m.AddNoValue(6, isNew), v);
    EXPECT_FALSE(isNew);
    EXPECT_EQ(m.Count(), 2);
    EXPECT_TRUE(m.Remove(5));
    EXPECT_FALSE(m.Remove(5));
    EXPECT_EQ(m.Find(5), nullptr);
    // -1 and 0 are ordinary keys; the table may not reserve them as marks for free places.
    m.Add(-1, 9);
    m.Add(0, 8);
    EXPECT_EQ(*m.Find(-1), 9);
    EXPECT_EQ(*m.Find(0), 8);
}

TEST(IntMap, PointerKeys) {
    int a = 0, b = 0;
    IntMap<int> m;
    m.Add(&a, 1);
    m.Add(&b, 2);
    EXPECT_EQ(*m.Find(&a), 1);
    EXPECT_EQ(*m.Find(&b), 2);
    PtrMap<int, int> pm;
    pm.Add(&b, 3);
    EXPECT_EQ(*pm.Find(&b), 3);
    EXPECT_EQ(pm.Find(&a), nullptr);
}

// Values keep their addresses and the walk keeps insertion order while the table grows many times
// and entries come and go.
TEST(IntMap, StableAddressesAndInsertionOrderUnderGrowthAndRemoval) {
    IntMap<int> m;
    std::vector<int> keys(5000);
    // 100003 is prime and i stays below it, so no key repeats. The keys fall on both sides of
    // zero: i = 1 gives 7919 - 50000 = -42081.
    for (int i = 0; i < 5000; ++i)
        keys[i] = i * 7919 % 100003 - 50000;
    std::mt19937 rng(1);
    std::shuffle(keys.begin(), keys.end(), rng);
    std::vector<int*> addresses;
    for (int k : keys)
        addresses.push_back(m.Add(k, k * 2));
    EXPECT_GT(m.BucketCount(), 1000);
    for (std::size_t i = 0; i < keys.size(); ++i)
        ASSERT_EQ(m.Find(keys[i]), addresses[i]);

    std::vector<int> expected;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        // Every third key goes, starting with index 0; the others must keep their relative order.
        if (i % 3 == 0)
            m.Remove(keys[i]);
        else
            expected.push_back(keys[i]);
    }
    // A removed key added again goes to the end.
    m.Add(keys[0], 1);
    expected.push_back(keys[0]);

    std::vector<int> walked;
    for (IntMap<int>::Iter it(m); it; ++it) {
        walked.push_back(int(it.GetKey()));
        // keys[0] was added again with the value 1, so it does not follow the rule of twice the
        // key.
        if (it.GetKey() != keys[0]) {
            EXPECT_EQ(it.GetValue(), it.GetKey() * 2);
        }
    }
    EXPECT_EQ(walked, expected);
    // Starting at 1 with step 3 visits indexes that were not removed, whose values must still be
    // where they were first put.
    for (std::size_t i = 1; i < keys.size(); i += 3)
        ASSERT_EQ(m.Find(keys[i]), addresses[i]);
}

TEST(IntMap, IterRemoveCurrentWalksOn) {
    IntMap<int> m;
    for (int i = 0; i < 10; ++i)
        m.Add(i, i);
    // The header has no increment because RemoveCurrent already moves to the next entry. Stepping
    // again after a removal would skip one: removing key 1 leaves the iterator on 2.
    for (IntMap<int>::Iter it(m); it;) {
        if (it.GetKey() % 2)
            it.RemoveCurrent();
        else
            ++it;
    }
    std::vector<int> left;
    for (IntMap<int>::Iter it(m); it; ++it)
        left.push_back(it.GetValue());
    EXPECT_EQ(left, (std::vector<int>{0, 2, 4, 6, 8}));
}

TEST(IntMap, ValuesAreDestroyedOnRemoveFlushAndDestruction) {
    Tracked::live = 0;
    {
        IntMap<Tracked> m;
        for (int i = 0; i < 100; ++i)
            m.Add(i, Tracked(i));
        // The temporaries passed to Add are gone by now, so the count covers just the stored
        // values.
        EXPECT_EQ(Tracked::live, 100);
        m.Remove(3);
        EXPECT_EQ(Tracked::live, 99);
        // Flush destroys the 99 values left, and the map can be filled again afterwards.
        m.Flush();
        EXPECT_EQ(Tracked::live, 0);
        EXPECT_EQ(m.Count(), 0);
        m.Add(1, Tracked(1));
        // An entry added without a value still holds a constructed object, which the count
        // includes.
        m.AddNoValue(2);
        EXPECT_EQ(Tracked::live, 2);
    }
    EXPECT_EQ(Tracked::live, 0);
}

// A tracked value whose copy throws when the source holds -1.
struct ThrowingCopy : Tracked {
    using Tracked::Tracked;
    // The Tracked part is built before the check, so a throw makes the language destroy it again
    // and the count stays balanced. Declaring this constructor also suppresses the implicit move
    // constructor, so a temporary is copied through here too.
    ThrowingCopy(const ThrowingCopy& o) : Tracked(o) {
        if (o.value == -1) throw std::runtime_error("copy refused");
    }
    ThrowingCopy& operator=(const ThrowingCopy&) = default;
};

// A value copy that throws leaves no entry behind and destroys no value that was never built; the
// map goes on working.
TEST(IntMap, ThrowingValueCopyLeavesTheMapAsItWas) {
    Tracked::live = 0;
    {
        IntMap<ThrowingCopy> ints;
        StrMap<ThrowingCopy> texts;
        ints.Add(1, ThrowingCopy(10));
        texts.Add("one", ThrowingCopy(10));
        EXPECT_THROW(ints.Add(2, ThrowingCopy(-1)), std::runtime_error);
        EXPECT_THROW(texts.Add("two", ThrowingCopy(-1)), std::runtime_error);
        // One value is left in each map; the refused sources and their half-built copies are gone.
        EXPECT_EQ(Tracked::live, 2);
        EXPECT_EQ(ints.Count(), 1);
        EXPECT_EQ(texts.Count(), 1);
        EXPECT_EQ(ints.Find(2), nullptr);
        EXPECT_EQ(texts.Find("two"), nullptr);
        // The key that failed can be added normally and takes its place at the end of the walk.
        ints.Add(2, ThrowingCopy(20));
        texts.Add("two", ThrowingCopy(20));
        std::vector<int> order;
        for (IntMap<ThrowingCopy>::Iter it(ints); it; ++it)
            order.push_back(it.GetValue().value);
        for (StrMap<ThrowingCopy>::Iter it(texts); it; ++it)
            order.push_back(it.GetValue().value);
        EXPECT_EQ(order, (std::vector<int>{10, 20, 10, 20}));
        EXPECT_EQ(Tracked::live, 4);
    }
    EXPECT_EQ(Tracked::live, 0);
}

TEST(IntMapBase, HandlesValuesThroughCtorInfo) {
    // This map handles values as void* and learns how to build them from the CtorInfo, so each
    // cast must name the same type, here cstring.
    IntMapBase m(MakeCtorInfo<cstring>());
    cstring v("value");
    auto* stored = static_cast<cstring*>(m.Add(10, &v));
    EXPECT_EQ(*stored, "value");
    // The map stores its own copy, not the caller's object.
    EXPECT_NE(stored, &v);
    bool isNew;
    auto* fresh = static_cast<cstring*>(m.AddNoValue(11, isNew));
    EXPECT_TRUE(isNew);
    EXPECT_TRUE(fresh->EmptyQ());
    std::vector<intptr_t> keys;
    for (IntMapBase::Iter it(m); it; it.Next())
        keys.push_back(it.GetKey());
    EXPECT_EQ(keys, (std::vector<intptr_t>{10, 11}));
}

TEST(StrMap, CaseSensitiveByDefault) {
    StrMap<int> m;
    m.Add("IDC_Cut", 1);
    m.Add("IDC_CUT", 2);
    EXPECT_EQ(m.Count(), 2);
    EXPECT_EQ(*m.Find("IDC_Cut"), 1);
    EXPECT_EQ(m.Find("idc_cut"), nullptr);
}

TEST(StrMap, CaseInsensitiveKeepsTheFirstSpelling) {
    StrMap<int> m(false);
    m.Add("12::Cut", 1);
    m.Add("12::CUT", 2);
    EXPECT_EQ(m.Count(), 1);
    // The second Add met the same key in another case: it replaced the value but kept the key text
    // of the first.
    EXPECT_EQ(*m.Find("12::cut"), 2);
    StrMap<int>::Iter it(m);
    ASSERT_TRUE(it);
    EXPECT_EQ(it.GetKey(), "12::Cut");
}

TEST(StrMap, StableAddressesAndInsertionOrder) {
    StrMap<cstring> m;
    std::vector<cstring*> addresses;
    std::vector<cstring> names;
    for (int i = 0; i < 2000; ++i) {
        cstring name("sym");
        // 37 and 2000 share no factor, so the 2000 names differ although their numbers are
        // scattered: i = 55 gives 2035 % 2000, "sym35".
        name << (i * 37 % 2000);
        names.push_back(name);
        addresses.push_back(m.Add(name, name));
    }
    for (int i = 0; i < 2000; i += 2)
        EXPECT_TRUE(m.Remove(names[i]));
    // The even indexes were removed, so the walk must meet 1, 3, 5 and so on. After the last one,
    // 1999, k ends at 2001, which proves that all 1000 were seen.
    int k = 1;
    for (StrMap<cstring>::Iter it(m); it; ++it, k += 2) {
        // This stops the test before a surplus entry could index past the vectors.
        ASSERT_LT(k, 2000);
        EXPECT_EQ(it.GetKey(), names[k]);
        EXPECT_EQ(&it.GetValue(), addresses[k]);
    }
    EXPECT_EQ(k, 2001);
    bool isNew;
    m.AddNoValue(names[1], isNew);
    EXPECT_FALSE(isNew);
    // Making room for more entries must not move the values already stored.
    m.Reserve(10000);
    EXPECT_EQ(m.Find(names[3]), addresses[3]);
}

TEST(PtrIDGenerator, NumbersPointersInOrderOfFirstAddition) {
    int a = 0, b = 0, c = 0;
    PtrIDGenerator<int> ids;
    EXPECT_EQ(ids.GetID(&a), -1);
    EXPECT_EQ(ids.Add(&b), 0);
    EXPECT_EQ(ids.Add(&a), 1);
    // A known pointer gets its old number back and uses up no new one.
    EXPECT_EQ(ids.Add(&b), 0);
    EXPECT_EQ(ids.GetNextID(), 2);
    EXPECT_EQ(ids.GetID(&a), 1);
    EXPECT_EQ(ids.GetID(&c), -1);
    EXPECT_EQ(ids.GetPtr(0), &b);
    // Numbers outside the range given out, on either side, answer null.
    EXPECT_EQ(ids.GetPtr(2), nullptr);
    EXPECT_EQ(ids.GetPtr(-1), nullptr);
    // Flush forgets the pointers and starts the numbering at 0 again.
    ids.Flush();
    EXPECT_EQ(ids.GetID(&b), -1);
    EXPECT_EQ(ids.Add(&c), 0);
}

} // namespace
} // namespace zel
