// Object list clean-up: which objects DeleteBadObjs removes and deletes, the order of the rest, and
// DeleteObjs emptying a list.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "framework/DeleteObjs.h"
#include "platform/core/TestHooks.h"
#include "platform/core/Warnings.h"
#include "tests/framework/CommandTestSupport.h"
#include "tests/support/SmallMeshes.h"

namespace zel {
namespace {

// An object that notes its deletion in a list the test owns.
class TracedObj : public DuTrans {
public:
    // `dead` is held by reference, so the test's vector must outlive the object. The tests declare
    // it before the list for that reason.
    TracedObj(std::string label, std::vector<std::string>& dead) : name_(std::move(label)), dead_(dead) {}
    // Names are appended as the objects die, so the vector shows the order of deletion as well as
    // the set.
    ~TracedObj() override { dead_.push_back(name_); }

private:
    std::string name_;
    std::vector<std::string>& dead_;
};

// A triangle whose first vertex sits at `p`.
TracedObj* Triangle(const char* name, std::vector<std::string>& dead, FVector p = FVector()) {
    // The caller gets a raw pointer and puts it in a list. DeleteBadObjs or DeleteObjs then does
    // the delete.
    auto* obj = new TracedObj(name, dead);
    // The two fixed corners have squared length 1, far below the limit, so the verdict on the
    // object rests on `p` alone.
    const FVector pos[3] = {p, {1, 0, 0}, {0, 1, 0}};
    const uint32_t idx[3] = {0, 1, 2};
    obj->BuildFromTriangles(aryptr<const FVector>(pos, 3), aryptr<const uint32_t>(idx, 3));
    return obj;
}

// With neither vertices nor faces, this is the kind of object reported as "Empty Object".
TracedObj* Empty(const char* name, std::vector<std::string>& dead) {
    return new TracedObj(name, dead);
}

// Vertices (at the origin and at `p`) but no faces.
TracedObj* VertsOnly(const char* name, std::vector<std::string>& dead, FVector p) {
    // Here `p` is the second position, unlike in Triangle, so a check that stopped at the first
    // position would miss a bad one.
    auto* obj = new TracedObj(name, dead);
    obj->AddNewVert();
    obj->AddNewVert();
    obj->verts.Add(FVector());
    obj->verts.Add(p);
    return obj;
}

// One object with its first position at p: whether DeleteBadObjs keeps it (squared length against
// 1e20 in double; NaN is bad).
struct CoordCase {
    const char* name;
    FVector p;
    bool kept;
};

class DeleteBadObjsCoords : public testing::TestWithParam<CoordCase> {};

// The return value, the list's length and the deletion log must agree: a kept object gives 0, 1
// and 0, a bad one 1, 0 and 1.
TEST_P(DeleteBadObjsCoords, KeepsGoodAndDeletesBadCoordinates) {
    const CoordCase& c = GetParam();
    std::vector<std::string> dead;
    PtrTAry<DuTrans> list;
    list.Add(Triangle("obj", dead, c.p));
    EXPECT_EQ(DeleteBadObjs(list, false), c.kept ? 0 : 1);
    EXPECT_EQ(list.Count(), c.kept ? 1 : 0);
    EXPECT_EQ(dead.size(), c.kept ? 0u : 1u);
    // Frees the object when it was kept; after a deletion the list is already empty.
    DeleteObjs(list);
}

// Comparisons such as < and > with NaN are false, so a check written only as "greater than the
// limit" would let it through.
const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

// 2e10 squared is 4e20, over the limit. In SpreadOverAxesOver each axis alone gives 6.4e19 and
// would pass; only the sum fails. 1e10 is exact as a float, but 1e20 is not, hence the sum in
// double.
INSTANTIATE_TEST_SUITE_P(Cases, DeleteBadObjsCoords,
                         testing::Values(CoordCase{"Origin", {0, 0, 0}, true},
                                         // 1e10 squared is exactly 1e20 in double: equal is good.
                                         CoordCase{"ExactlyTheLimit", {1e10f, 0, 0}, true},
                                         CoordCase{"TwiceTheLimitRoot", {2e10f, 0, 0}, false},
                                         CoordCase{"SpreadOverAxesOver", {8e9f, 8e9f, 0}, false}, // 1.28e20
                                         CoordCase{"NaNComponent", {0, kNaN, 0}, false},
                                         CoordCase{"InfiniteComponent", {0, 0, kInf}, false}),
                         [](const testing::TestParamInfo<CoordCase>& i) {
                             // GoogleTest appends this to the test's name, so the case names must
                             // be unique and free of spaces and punctuation.
                             return std::string(i.param.name);
                         });

TEST(DeleteBadObjs, DropsTheEmptyMiddleObjectAndKeepsTheOrder) {
    std::vector<std::string> dead;
    PtrTAry<DuTrans> list;
    DuTrans* a = Triangle("A", dead);
    DuTrans* c = Triangle("C", dead);
    list.Add(a);
    list.Add(Empty("B", dead));
    list.Add(c);
    EXPECT_EQ(DeleteBadObjs(list, false), 1);
    ASSERT_EQ(list.Count(), 2);
    // Pointers are compared, so the survivors must be the same objects, moved together over the
    // gap and not rebuilt.
    EXPECT_EQ(list[0], a);
    EXPECT_EQ(list[1], c);
    EXPECT_EQ(dead, (std::vector<std::string>{"B"}));
    DeleteObjs(list);
}

// Having no faces is not reason enough for removal: the object with good positions stays, and the
// other goes because 3e10 squared is 9e20.
TEST(DeleteBadObjs, VerticesWithoutFacesAreCheckedForCoordinates) {
    std::vector<std::string> dead;
    PtrTAry<DuTrans> list;
    list.Add(VertsOnly("good", dead, FVector(1, 2, 3)));
    list.Add(VertsOnly("bad", dead, FVector(3e10f, 0, 0)));
    EXPECT_EQ(DeleteBadObjs(list, false), 1);
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(dead, (std::vector<std::string>{"bad"}));
    DeleteObjs(list);
    // The log carries on from the first call, so "good" follows "bad" once DeleteObjs frees the
    // survivor.
    EXPECT_EQ(dead, (std::vector<std::string>{"bad", "good"}));
}

TEST(DeleteBadObjs, EmptyListAndNullEntries) {
    PtrTAry<DuTrans> none;
    EXPECT_EQ(DeleteBadObjs(none, false), 0);
    EXPECT_EQ(none.Count(), 0);

    std::vector<std::string> dead;
    PtrTAry<DuTrans> list;
    list.Add(nullptr);
    DuTrans* a = Triangle("A", dead);
    list.Add(a);
    list.Add(nullptr);
    EXPECT_EQ(DeleteBadObjs(list, false), 0); // nulls are dropped, not counted as deleted
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list[0], a);
    DeleteObjs(list);
}

TEST(DeleteBadObjs, ReportsTheCountsPerReasonWhenAsked) {
    // The whole warning list is compared below, so the test starts from a reset state.
    ResetForTest();
    std::vector<std::string> dead;
    PtrTAry<DuTrans> list;
    list.Add(Empty("E1", dead));
    list.Add(Triangle("N", dead, FVector(kNaN, 0, 0)));
    list.Add(Empty("E2", dead));
    EXPECT_EQ(DeleteBadObjs(list, true), 3);
    // Warnings are grouped by reason, not by list position: E1 and E2 share one line although N
    // stands between them. The noun follows the count, "2 objects" but "1 object".
    EXPECT_EQ(test::WarningTexts(), (std::vector<std::string>{"Removed 2 objects: Empty Object",
                                                              "Removed 1 object: Bad coordinates"}));
    list.Add(Empty("E3", dead));
    DeleteBadObjs(list, false);
    EXPECT_EQ(test::WarningTexts().size(), 2u); // nothing more without the flag
}

TEST(DeleteObjs, DeletesAllSkipsNullsAndKeepsTheBuffer) {
    std::vector<std::string> dead;
    PtrTAry<DuTrans> list;
    list.Add(Triangle("A", dead));
    list.Add(nullptr);
    list.Add(Empty("B", dead));
    // Read before the clean-up, so that the comparison shows the buffer was neither shrunk nor
    // released.
    int capacity = list.Capacity();
    DeleteObjs(list);
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.Capacity(), capacity);
    // The null between A and B is passed over, and the deletions follow list order.
    EXPECT_EQ(dead, (std::vector<std::string>{"A", "B"}));
}

TEST(DeleteObjs, ForgetsABorrowedBuffer) {
    std::vector<std::string> dead;
    DuTrans* items[1] = {Triangle("A", dead)};
    PtrTAry<DuTrans> list;
    // The array is on the test's stack: the list may delete the object it points to but must not
    // free the array itself.
    list.Borrow(items, 1);
    DeleteObjs(list);
    EXPECT_EQ(list.Count(), 0);
    EXPECT_FALSE(list.BorrowedQ());
    // Unlike an owned buffer, which keeps its capacity, a borrowed one is let go, so the list no
    // longer points into the test's array.
    EXPECT_EQ(list.Items(), nullptr);
    EXPECT_EQ(dead, (std::vector<std::string>{"A"}));
}

} // namespace
} // namespace zel
