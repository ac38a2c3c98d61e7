// The per-vertex aggregate base (DuTransVertProp) over the mesh model's own edits, without a
// recorder, and the action ctor infos (MakeActionCtorInfo) that recorders build actions with.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/core/mesh/DuTrans.h"
#include "platform/core/mesh/DuTransVertProp.h"
#include "platform/core/mesh/ObjAction.h"
#include "tests/support/SmallMeshes.h"

namespace zel::test {
namespace {

// A per-vertex float aggregate that counts its stale notices.
class HeightProp final : public DuTransVertProp<HeightProp, float> {
public:
    static int AggId() {
        static const int id = DuTrans::RegisterAgg();
        return id;
    }
    // Attaches the aggregate on demand, so the helpers below can be used on a mesh that has none
    // yet.
    static HeightProp* GetOrCreate(DuTrans* obj) {
        if (auto* a = static_cast<HeightProp*>(obj->GetAgg(AggId()))) return a;
        auto* made = new HeightProp;
        obj->SetAgg(AggId(), made);
        return made;
    }
    void PropsChanged() { ++stale; }
    // The recording hooks do nothing, since the edits in these tests run with a null recorder.
    void RecordRemap(ObjActionRecorder*, aryptr<const int>, aryptr<const int>) {}
    void RecordResize(ObjActionRecorder*, int) {}
    void RecordAppended(ObjActionRecorder*, int) {}

    int AddRef() override { return ++refs_; }
    int Release() override {
        const int n = --refs_;
        if (n == 0) delete this;
        return n;
    }
    void Reflect(AggInfo& info) override { info.name = "Height"; }

    int stale = 0;

private:
    // Private, so that Release is the way to destroy the aggregate; it cannot live on the stack or
    // be deleted from outside.
    ~HeightProp() override = default;
    int refs_ = 0;
};

// Returns a copy, which stays valid when a later edit resizes the aggregate's array. A mesh
// without the aggregate gets an empty one and yields an empty vector.
std::vector<float> Values(DuTrans* o) {
    const TAry<float>& v = HeightProp::GetOrCreate(o)->values;
    return std::vector<float>(v.begin(), v.end());
}

// Replaces the array directly, without a check against the mesh, so the caller has to pass one
// value per vertex.
void Put(DuTrans* o, std::vector<float> w) {
    TAry<float>& v = HeightProp::GetOrCreate(o)->values;
    v.Empty();
    for (float x : w)
        v.Add(x);
}

TEST(VertProp, MoveReadsEverythingBeforeWritingAndSkipsBadIndices) {
    TAry<float> v = {1, 2, 3};
    TAry<int> from = {2, 0, 1, 7};
    TAry<int> to = {0, 1, 2, -1};
    // Writing while reading would give {3, 3, 3}, as slot 0 is overwritten before slot 1 reads it.
    // The last pair, 7 to -1, is out of range on both sides and is dropped.
    MoveVertValues(v, from.View(), to.View());
    EXPECT_EQ(std::vector<float>(v.begin(), v.end()), (std::vector<float>{3, 1, 2}));
}

TEST(VertProp, FollowsResizeRemapAndDuplication) {
    std::unique_ptr<DuTrans> o = MakeUnitQuad();
    Put(o.get(), {1, 2, 3, 4});
    // Growing from 4 to 6 keeps the old values and fills the new slots with 0.
    o->SetNumVertProps(6, false, nullptr);
    EXPECT_EQ(Values(o.get()), (std::vector<float>{1, 2, 3, 4, 0, 0}));
    TAry<DuVert*> vlist;
    o->GetIndVertList(vlist);
    // A reversal of the first four slots; it is its own inverse, so the result is the same
    // whichever way the map is read. Slots 4 and 5 lie past the map and stay as they are.
    TAry<int> remap = {3, 2, 1, 0};
    o->RemapVertProps(vlist.View(), remap.View(), nullptr);
    EXPECT_EQ(Values(o.get()), (std::vector<float>{4, 3, 2, 1, 0, 0}));
    // Index 0 appends a copy of the 4 there now. Index 9 lies beyond the six values and appends 0,
    // so the array still grows by one per source entry.
    TAry<int> src = {0, 9};
    o->DupVertProps(src.View(), nullptr);
    EXPECT_EQ(Values(o.get()), (std::vector<float>{4, 3, 2, 1, 0, 0, 4, 0}));
    TAry<PropDupInfo> info(1);
    info[0] = PropDupInfo{0, 1, 2, 0.5f, 0.25f, 0.25f}; // (4 * .5 + 2 * .25) + 3 * .25
    // Taken just before the call, because the earlier edits may have raised notices too.
    const int before = HeightProp::GetOrCreate(o.get())->stale;
    o->DupVertProps(info.View(), nullptr);
    // The weights and values are exact in binary, so comparing floats for equality is sound here.
    EXPECT_EQ(Values(o.get()).back(), 3.25f);
    EXPECT_EQ(HeightProp::GetOrCreate(o.get())->stale, before); // blends leave derived state alone
}

TEST(VertProp, EmptyValuesStayEmpty) {
    std::unique_ptr<DuTrans> o = MakeUnitQuad();
    // Attached but never filled: an empty array means the mesh carries no such values, and neither
    // growing nor duplicating may turn it into zeros.
    HeightProp::GetOrCreate(o.get());
    o->SetNumVertProps(9, true, nullptr);
    TAry<int> src = {0};
    o->DupVertProps(src.View(), nullptr);
    EXPECT_TRUE(Values(o.get()).empty());
}

TEST(VertProp, WholeCopyAndSplitEdge) {
    std::unique_ptr<DuTrans> o = MakeUnitQuad();
    std::unique_ptr<DuTrans> dst = MakeUnitTriangle();
    Put(o.get(), {1, 2, 3, 5});
    HeightProp* h = HeightProp::GetOrCreate(o.get());
    h->channel = 0x80;
    // The target is a triangle, yet it receives all four values: the array is taken over whole,
    // along with the channel, and the aggregate is created on the target.
    h->Copy(o.get(), dst.get());
    EXPECT_EQ(Values(dst.get()), (std::vector<float>{1, 2, 3, 5}));
    EXPECT_EQ(HeightProp::GetOrCreate(dst.get())->channel, 0x80u);
    // Face 0 is (0, 1, 2): the corner before corner 1 holds vertex 0, the corner after corner 1
    // holds vertex 2.
    DuFace* f = o->GetFaceList()->id == 0 ? o->GetFaceList() : o->GetFaceList()->next;
    h->OnSplitEdgeFace(MakeEFace(f, 1), MakeEFace(f, 1), 0.5f);
    // The last value was 5 before the split, so reading 2 here shows that the blend was appended
    // as a new entry.
    EXPECT_EQ(Values(o.get()).back(), 2.0f); // 1 + (3 - 1) * .5
}

// An action that counts constructions and destructions.
int gLive = 0;
class CountedAction final : public ObjAction {
public:
    CountedAction() { ++gLive; }
    // Copies must be counted as well, because the destructor takes one off for them too;
    // assignment constructs nothing and can stay defaulted.
    CountedAction(const CountedAction& o) : value(o.value) { ++gLive; }
    CountedAction& operator=(const CountedAction&) = default;
    ~CountedAction() override { --gLive; }
    void Redo(DuTrans*) override {}
    void Undo(DuTrans*) override {}
    void GetCtorInfo(CtorInfo& info) override { info = MakeActionCtorInfo<CountedAction>(); }
    QFlags<_ObjMaskEnum, uint64_t> GetChannels() override {
        return QFlags<_ObjMaskEnum, uint64_t>(uint64_t(8));
    }
    void Notify(void*) override {}
    void AddMemUsage(double&, double&, double&) override {}
    int value = 0;
};

TEST(ActionCtorInfo, BuildsCopiesAndDestroysInPlace) {
    const CtorInfo ci = MakeActionCtorInfo<CountedAction>();
    EXPECT_EQ(ci.size, int32_t(sizeof(CountedAction)));
    // Raw storage for construction in place; alignas applies to both arrays, since a plain char
    // array need not be aligned for the class.
    alignas(CountedAction) unsigned char a[sizeof(CountedAction)], b[sizeof(CountedAction)];
    auto* made = static_cast<ObjAction*>(ci.construct(a));
    static_cast<CountedAction*>(made)->value = 7;
    auto* copy = static_cast<ObjAction*>(ci.copy(b, made));
    EXPECT_EQ(static_cast<CountedAction*>(copy)->value, 7);
    EXPECT_EQ(copy->GetChannels().GetBits(), 8u);
    // One for the original and one for the copy; a copy made without running the copy constructor
    // would leave 1.
    EXPECT_EQ(gLive, 2);
    // Runs the destructor only and must not free the memory, as both objects sit in local arrays.
    ci.destroy(made);
    ci.destroy(copy);
    EXPECT_EQ(gLive, 0);
    // With false as the second argument the copy and assign entries are null, so code using such
    // an info has to test them before calling.
    const CtorInfo inPlace = MakeActionCtorInfo<CountedAction, false>();
    EXPECT_EQ(inPlace.copy, nullptr);
    EXPECT_EQ(inPlace.assign, nullptr);
}

} // namespace
} // namespace zel::test
