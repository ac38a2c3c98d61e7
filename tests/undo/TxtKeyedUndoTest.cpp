// The texture-keyed record template, driven through a small int-valued record over test textures.

#include <gtest/gtest.h>

#include <vector>

#include "tests/undo/TestRecords.h"

namespace zel::test {
namespace {

// Objects A (t1, t2), B (t1, t1 again as its light map) and C (t3).
class TxtKeyedUndoFixture : public ::testing::Test {
protected:
    void SetUp() override {
        t1.value = 10;
        t2.value = 20;
        t3.value = 30;
        // The table is static and outlives each test, so every SetUp replaces it whole and
        // TearDown empties it, leaving no pointers to this fixture's members. B lists t1 in two
        // slots with a null slot between them, so a capture has to skip the null and fold the
        // duplicate.
        TestTextures::Uses() = {{ta, {&t1, &t2}}, {tb, {&t1, nullptr, &t1}}, {tc, {&t3}}};
        rec = refptr<TxtIntUndo>(new TxtIntUndo(&host, OBJ_TEXTURE_PARAMS));
    }
    void TearDown() override { TestTextures::Uses().clear(); }

    // The record reads the values live at this moment, so tests change a texture only after
    // calling this.
    void Capture(std::vector<DuTrans*> objs) { rec->AddObjs(objs.data(), int(objs.size())); }
    std::vector<TestTxt*> Textures() const {
        return std::vector<TestTxt*>(rec->GetTextures().begin(), rec->GetTextures().end());
    }
    std::vector<int> Saved() const {
        return std::vector<int>(rec->GetValues().begin(), rec->GetValues().end());
    }
    std::vector<DuTrans*> Objs() const {
        aryptr<DuTrans*> o = rec->GetObjs();
        return std::vector<DuTrans*>(o.begin(), o.end());
    }

    FakeSceneHost host;
    TestObj a, b, c;
    DuTrans* ta = AsTrans(&a);
    DuTrans* tb = AsTrans(&b);
    DuTrans* tc = AsTrans(&c);
    TestTxt t1, t2, t3;
    // Declared last and so destroyed first: the record gives back its texture references while the
    // textures and the host still exist.
    refptr<TxtIntUndo> rec;
};

TEST_F(TxtKeyedUndoFixture, SharedTextureGetsOneValueAndKeepsBothUsers) {
    ObjMask m = OBJ_TEXTURE_PARAMS;
    Capture({ta, tb, tc});
    EXPECT_EQ(Textures(), (std::vector<TestTxt*>{&t1, &t2, &t3}));
    EXPECT_EQ(Saved(), (std::vector<int>{10, 20, 30}));
    EXPECT_EQ((std::vector<int>{t1.refs, t2.refs, t3.refs}), (std::vector<int>{1, 1, 1}));

    // Only t1 now differs from its saved value (11 against 10). Pruning therefore drops t2 and t3
    // with their references, yet A stays because it also uses t1.
    t1.value = 11;
    temp_refptr<ObjUndo> r = rec->RemoveUnchanged();
    EXPECT_EQ(r.get(), rec.get());
    EXPECT_EQ(Textures(), std::vector<TestTxt*>{&t1});
    EXPECT_EQ(Saved(), std::vector<int>{10});
    EXPECT_EQ(Objs(), (std::vector<DuTrans*>{ta, tb})); // C uses no changed texture
    EXPECT_EQ((std::vector<int>{t1.refs, t2.refs, t3.refs}), (std::vector<int>{1, 0, 0}));

    rec->Undo(true);
    EXPECT_EQ(t1.value, 10);
    // The prepare notice comes before the change notice, and the latter names only the objects
    // left after pruning.
    EXPECT_EQ(host.calls, (std::vector<HostCall>{PrepareCall(m), NotifyCall({ta, tb}, m)}));

    // RemoveUnchanged returned a second reference to the same record, so r must let go too before
    // clearing rec can destroy it.
    r = temp_refptr<ObjUndo>();
    rec = refptr<TxtIntUndo>(); // the last reference: the record releases its texture
    EXPECT_EQ(t1.refs, 0);
}

TEST_F(TxtKeyedUndoFixture, EveryUndoExchangesAgain) {
    Capture({ta});
    // The record holds 20 while the texture holds 21. The first undo leaves 20 live and 21 saved,
    // the second swaps them back, and the redo swaps once more to 20.
    t2.value = 21;
    rec->Undo(true);
    EXPECT_EQ(t2.value, 20);
    rec->Undo(true); // no guard: the second undo exchanges back
    EXPECT_EQ(t2.value, 21);
    EXPECT_EQ(host.calls.size(), 4u);
    // False suppresses both notices, so the count stays at the four sent by the two undos.
    rec->Redo(false);
    EXPECT_EQ(t2.value, 20);
    EXPECT_EQ(host.calls.size(), 4u);
}

TEST_F(TxtKeyedUndoFixture, UnchangedTexturesPruneToNullWhateverTheObjects) {
    Capture({ta, tb, tc});
    a.value = 99; // object state is not what this record keeps
    EXPECT_FALSE(rec->RemoveUnchanged());
    EXPECT_TRUE(Textures().empty());
    EXPECT_EQ((std::vector<int>{t1.refs, t2.refs, t3.refs}), (std::vector<int>{0, 0, 0}));
}

TEST_F(TxtKeyedUndoFixture, RestoreWritesTheSavedValues) {
    Capture({tc});
    t3.value = 31;
    rec->Restore(true);
    EXPECT_EQ(t3.value, 30);
    EXPECT_EQ(host.calls,
              (std::vector<HostCall>{PrepareCall(OBJ_TEXTURE_PARAMS), NotifyCall({tc}, OBJ_TEXTURE_PARAMS)}));
}

TEST_F(TxtKeyedUndoFixture, RepeatedCaptureHoldsEachTextureOnce) {
    Capture({ta});
    // A is already held and B brings only t1, so this call adds one object and no texture; the
    // reference count of t1 stays at 1.
    Capture({tb, ta});
    EXPECT_EQ(Objs(), (std::vector<DuTrans*>{ta, tb}));
    EXPECT_EQ(Textures(), (std::vector<TestTxt*>{&t1, &t2}));
    EXPECT_EQ(t1.refs, 1);
    t1.value = 12;
    rec->Undo(false);
    EXPECT_EQ(t1.value, 10); // a second value of t1 would have swapped it back
}

TEST_F(TxtKeyedUndoFixture, MemoryCountsObjectsAndValuesOnly) {
    Capture({ta, tc});
    double used = 0, allocated = 0, blocks = 0;
    rec->AddMemUsage(used, allocated, blocks);
    // A and C are two objects with three textures between them, t1, t2 and t3. With 8-byte
    // pointers and 4-byte ints that makes 16 + 12 = 28 bytes; the list of texture pointers is left
    // out.
    EXPECT_EQ(used, 2 * double(sizeof(DuTrans*)) + 3 * double(sizeof(int)));
    // Spare room counts for the values, through their capacity, while the object list is expected
    // to be allocated at its exact size.
    EXPECT_EQ(allocated, 2 * double(sizeof(DuTrans*)) + double(rec->GetValues().Capacity() * sizeof(int)));
    EXPECT_EQ(blocks, 2);
}

} // namespace
} // namespace zel::test
