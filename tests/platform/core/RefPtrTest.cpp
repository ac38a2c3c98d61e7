/*
 * Checks who owns a reference as objects pass between raw pointers, refptr and temp_refptr. A raw
 * pointer starts at count 0 and refptr adds one, while temp_refptr carries a reference that
 * already exists and hands it on unchanged. The tests follow the count at each step and watch for
 * the deletion when the last reference goes.
 */
#include "platform/core/RefPtr.h"

#include <gtest/gtest.h>

#include "platform/core/RefObj.h"
#include "platform/core/ResourceMgr.h"
#include "tests/platform/core/Counted.h"

namespace zel {
namespace {

using testing::Counted;

// A factory that hands out one reference, as the Create... functions returning temp_refptr do.
temp_refptr<Counted> Make() {
    return temp_refptr<Counted>(new Counted);
}

class RefPtrTest : public ::testing::Test {
protected:
    // The counter is shared by all tests of the fixture, so it is zeroed to let each expect
    // absolute numbers.
    void SetUp() override { Counted::deleted = 0; }
};

TEST_F(RefPtrTest, RefptrFromPlainPointerTakesAReference) {
    Counted* raw = new Counted; // plain-pointer factories hand out count 0
    {
        refptr<Counted> a(raw);
        EXPECT_EQ(raw->refs, 1);
        refptr<Counted> b = a;
        EXPECT_EQ(raw->refs, 2);
        refptr<Counted> c(std::move(b));
        EXPECT_EQ(raw->refs, 2);
        EXPECT_EQ(b.get(), nullptr);
    }
    EXPECT_EQ(Counted::deleted, 1);
}

TEST_F(RefPtrTest, TempRefptrHandsItsReferenceOver) {
    refptr<Counted> r = Make();
    EXPECT_EQ(r->refs, 1);
    // The new object replaces the first, whose only reference is released here.
    r = Make();
    EXPECT_EQ(Counted::deleted, 1);
    EXPECT_EQ(r->refs, 1);
    {
        temp_refptr<Counted> unused = Make();
        EXPECT_EQ(unused->refs, 1);
    }
    EXPECT_EQ(Counted::deleted, 2); // nobody took it: released
    r = nullptr;
    EXPECT_EQ(Counted::deleted, 3);
}

TEST_F(RefPtrTest, SelfAssignmentKeepsTheObject) {
    refptr<Counted> a(new Counted);
    // Releasing the old pointer before adding the new reference would take the count from 1 to 0
    // and delete the object being assigned.
    a = a.get();
    EXPECT_EQ(a->refs, 1);
    refptr<Counted>& same = a;
    a = same;
    EXPECT_EQ(a->refs, 1);
    EXPECT_EQ(Counted::deleted, 0);
}

TEST_F(RefPtrTest, AttachAndDetachMoveReferencesByHand) {
    Counted* raw = new Counted;
    // Attach takes over a reference without adding one, so it has to exist first; the count then
    // stays 1 through Detach, Adopt and the move.
    raw->AddRef();
    refptr<Counted> r;
    r.Attach(raw);
    EXPECT_EQ(raw->refs, 1);
    Counted* back = r.Detach();
    EXPECT_EQ(back, raw);
    EXPECT_EQ(raw->refs, 1);
    temp_refptr<Counted> t = temp_refptr<Counted>::Adopt(back);
    EXPECT_EQ(raw->refs, 1);
    refptr<Counted> owner = std::move(t);
    EXPECT_EQ(raw->refs, 1);
    owner.Release();
    EXPECT_EQ(Counted::deleted, 1);
}

// A RefObjBase whose Delete is observed instead of deleting.
struct Pooled : RefObjBase {
    int* deletes;
    explicit Pooled(int* d) : deletes(d) {}
    void Delete() override { ++*deletes; }
};

TEST(RefObjBase, StartsAtZeroAndReleaseAtOneCallsDelete) {
    int deletes = 0;
    // Lives on the stack, so Delete must only count and never free it.
    Pooled p(&deletes);
    EXPECT_EQ(p.GetRefCount(), 0);
    {
        refptr<Pooled> a(&p);
        refptr<Pooled> b = a;
        EXPECT_EQ(p.GetRefCount(), 2);
    }
    EXPECT_EQ(deletes, 1);
    Pooled copy(p);
    EXPECT_EQ(copy.GetRefCount(), 0);
    refptr<RefObjBase> owner(new RefObjBase); // the default Delete deletes: checked by the leak checker
    EXPECT_EQ(owner->GetRefCount(), 1);
}

TEST(ResourceMgr, StartsUncountedAndGoesWithItsLastReference) {
    // Measured against the starting count, so managers already alive do not disturb the result.
    int before = LiveResourceMgrCount();
    {
        refptr<IResourceMgr> mgr(CreateResourceMgr());
        EXPECT_EQ(LiveResourceMgrCount(), before + 1);
    }
    EXPECT_EQ(LiveResourceMgrCount(), before);
}

} // namespace
} // namespace zel
