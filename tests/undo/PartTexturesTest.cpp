// The texture-keyed record over real objects and textures, through its default texture policy.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/core/mesh/DuTrans.h"
#include "platform/core/mesh/TxtInfo.h"
#include "tests/undo/UndoFakes.h"
#include "undo/TxtKeyedUndo.h"

namespace zel::test {
namespace {

// A record over the textures' selection byte, built as the library's texture records are.
class SelectedUndo final : public TxtKeyedUndo<uint8_t> {
public:
    using TxtKeyedUndo::TxtKeyedUndo;
    ObjMask GetChannels() override { return OBJ_TEXTURE_SELECT; }
    void Set(TxtInfo* t, uint8_t const* v) override { t->selected = *v; }
    void Get(TxtInfo* t, uint8_t* v) override { *v = t->selected; }
    void Swap(TxtInfo* t, uint8_t* v, bool) override { std::swap(t->selected, *v); }
    bool Differs(TxtInfo* t, uint8_t const* v) override { return t->selected != *v; }
};

// Object A: part 0 with texture t1 and bump map t2; object B: part 0 with light map t1, part 1
// with texture t3; object C: one part without textures.
class PartTexturesFixture : public ::testing::Test {
protected:
    void SetUp() override {
        for (auto* t : {t1, t2, t3})
            t->AddRef(); // the test's own reference
        ObjPart& pa = a->parts.AddPart();
        pa.SetTxt(TXT_TEXTURE, t1);
        pa.SetTxt(TXT_BUMPMAP, t2);
        b->parts.AddPart().SetTxt(TXT_LIGHTMAP, t1);
        b->parts.AddPart().SetTxt(TXT_TEXTURE, t3);
        c->parts.AddPart();
    }
    void TearDown() override {
        a.reset();
        b.reset();
        c.reset();
        for (auto* t : {t1, t2, t3})
            t->Release();
    }

    FakeSceneHost host;
    TxtInfo* t1 = new TxtInfo();
    TxtInfo* t2 = new TxtInfo();
    TxtInfo* t3 = new TxtInfo();
    std::unique_ptr<DuTrans> a = std::make_unique<DuTrans>();
    std::unique_ptr<DuTrans> b = std::make_unique<DuTrans>();
    std::unique_ptr<DuTrans> c = std::make_unique<DuTrans>();
};

TEST_F(PartTexturesFixture, ListsEveryTextureOnceInPartOrder) {
    refptr<SelectedUndo> rec(new SelectedUndo(&host));
    DuTrans* objs[] = {a.get(), b.get(), c.get()};
    rec->AddObjs(objs, 3);
    std::vector<TxtInfo*> got(rec->GetTextures().begin(), rec->GetTextures().end());
    EXPECT_EQ(got, (std::vector<TxtInfo*>{t1, t2, t3}));
    // Test, the two parts of A and B holding t1, and the record.
    EXPECT_EQ((std::vector<int>{t1->RefCount(), t2->RefCount(), t3->RefCount()}),
              (std::vector<int>{4, 3, 3}));
}

TEST_F(PartTexturesFixture, PruningKeepsTheUsersOfChangedTextures) {
    refptr<SelectedUndo> rec(new SelectedUndo(&host));
    DuTrans* objs[] = {a.get(), b.get(), c.get()};
    rec->AddObjs(objs, 3);
    t1->selected = 1; // used by A (texture) and B (light map)
    temp_refptr<ObjUndo> r = rec->RemoveUnchanged();
    ASSERT_EQ(r.get(), static_cast<ObjUndo*>(rec.get()));
    aryptr<DuTrans*> kept = rec->GetObjs();
    EXPECT_EQ(std::vector<DuTrans*>(kept.begin(), kept.end()), (std::vector<DuTrans*>{a.get(), b.get()}));
    EXPECT_EQ(t2->RefCount(), 2); // released by the record

    rec->Undo(true);
    EXPECT_EQ(t1->selected, 0);
    EXPECT_EQ(host.calls, (std::vector<HostCall>{PrepareCall(OBJ_TEXTURE_SELECT),
                                                 NotifyCall({a.get(), b.get()}, OBJ_TEXTURE_SELECT)}));

    t3->selected = 1; // no longer in the record
    rec->Redo(false);
    EXPECT_EQ(t1->selected, 1);
    EXPECT_EQ(t3->selected, 1);
}

TEST_F(PartTexturesFixture, ObjectsUsingOnlyUnchangedTexturesAreDropped) {
    refptr<SelectedUndo> rec(new SelectedUndo(&host));
    DuTrans* objs[] = {a.get(), b.get(), c.get()};
    rec->AddObjs(objs, 3);
    t3->selected = 1; // only B
    rec->RemoveUnchanged();
    aryptr<DuTrans*> kept = rec->GetObjs();
    EXPECT_EQ(std::vector<DuTrans*>(kept.begin(), kept.end()), std::vector<DuTrans*>{b.get()});
    EXPECT_FALSE(PartTextures::UsesAny(c.get(), aryptr<TxtInfo* const>(&t3, 1)));
    EXPECT_FALSE(PartTextures::UsesAny(nullptr, aryptr<TxtInfo* const>(&t3, 1)));
}

} // namespace
} // namespace zel::test
