// Texture aggregates: ids handed out once per class, the table's references, Clone calling each
// aggregate's Copy with the clone flags, and the row stride of images.

#include <gtest/gtest.h>

#include <vector>

#include "platform/core/ErrorX.h"
#include "platform/core/mesh/TxtInfo.h"

namespace zel {
namespace {

// A texture aggregate that records the Copy calls and copies itself onto the clone.
class NoteAgg : public TxtInfoAgg {
public:
    // The id is registered on first use, so it exists whichever test asks for it first.
    static int GetAggID() {
        static const int id = TxtInfo::RegisterAgg();
        return id;
    }
    static NoteAgg* GetOrCreate(TxtInfo& t) {
        // The cast relies on this id's slot holding nothing but the NoteAgg that SetAgg puts there
        // below.
        if (auto* a = static_cast<NoteAgg*>(t.GetAgg(GetAggID()))) return a;
        auto* a = new NoteAgg;
        t.SetAgg(GetAggID(), a);
        return a;
    }
    int AddRef() override { return ++refs; }
    int Release() override {
        // The count goes into a local because the member must not be read after delete this.
        int n = --refs;
        if (n == 0) delete this;
        return n;
    }
    void Copy(TxtInfo&, TxtInfo& to, TxtInfoCloneFlags flags) override {
        copies.push_back(flags.GetBits());
        // Creates the clone's own aggregate when its table has none, while the flags stay recorded
        // on the source.
        GetOrCreate(to)->note = note;
    }
    void AddMemUsage(double& a, double&, double&) override { a += 1000; }
    void Notify1(void* arg) override { notified = arg; }

    int refs = 0;
    int note = 0;
    void* notified = nullptr;
    std::vector<unsigned> copies;
};

TEST(TxtInfoAgg, IdsAreDistinctAndStable) {
    int a = NoteAgg::GetAggID();
    int b = TxtInfo::RegisterAgg();
    EXPECT_NE(a, b);
    EXPECT_EQ(NoteAgg::GetAggID(), a);
}

TEST(TxtInfoAgg, TableHoldsOneReferenceAndCloneCopies) {
    TxtInfo t;
    t.AddRef();
    NoteAgg* a = NoteAgg::GetOrCreate(t);
    EXPECT_EQ(a->refs, 1);
    EXPECT_EQ(NoteAgg::GetOrCreate(t), a);
    a->note = 42;
    TxtInfo* c = t.Clone(TXTCLONE_KEEP_FILE_NAMES);
    c->AddRef();
    ASSERT_EQ(a->copies.size(), 1u);
    EXPECT_EQ(a->copies[0], 1u);
    auto* ca = static_cast<NoteAgg*>(c->GetAgg(NoteAgg::GetAggID()));
    ASSERT_NE(ca, nullptr);
    EXPECT_NE(ca, a);
    EXPECT_EQ(ca->note, 42);
    double m = 0, n = 0, k = 0;
    c->AddMemUsage(m, n, k);
    // At least 1000, not exactly, because the texture may add memory of its own to what NoteAgg
    // reports.
    EXPECT_GE(m, 1000.0);
    c->Release();
    t.SetAgg(NoteAgg::GetAggID(), nullptr);
    EXPECT_EQ(t.GetAgg(NoteAgg::GetAggID()), nullptr);
}

TEST(TxtInfoAgg, ManyArgumentNotificationsForwardTheirFirstArgument) {
    // Lives on the stack, so its count must not fall to zero: Release would then delete it.
    NoteAgg a;
    a.AddRef();
    int x = 0, y = 0;
    a.Notify4(&x, &y, &y);
    EXPECT_EQ(a.notified, &x);
    // Swapping x and y shows that the first argument is passed on, not a fixed one.
    a.Notify5(&y, &x, &x, &x);
    EXPECT_EQ(a.notified, &y);
}

TEST(SnapRows, PackedDefaultAndGivenStrides) {
    Snap p(3, 2, 3);
    EXPECT_EQ(p.RowBytes(), 9);
    EXPECT_TRUE(p.PackedQ());
    // The 3 * 3 = 9 pixel bytes of a row are padded to 12, which makes 24 bytes for two rows.
    Snap d(3, 2, 3, Snap::kDefaultRows);
    EXPECT_EQ(d.RowBytes(), 12);
    EXPECT_EQ(d.Bytes(), 24u);
    EXPECT_EQ(d.At(1, 1) - d.Pixels(), 12 + 3);
    Snap g(2, 2, 1, 7);
    EXPECT_EQ(g.RowBytes(), 7);
    // A row needs 4 * 3 = 12 bytes, so a stride of 5 is refused.
    EXPECT_THROW(Snap(4, 1, 3, 5), ErrorX);
}

} // namespace
} // namespace zel
