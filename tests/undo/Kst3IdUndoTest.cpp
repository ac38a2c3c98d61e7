// The id records: both 32-bit words restored exactly, unchanged ids pruned, textures shared by
// objects saved once, objects without textures giving nothing to undo, and the order smart undo
// makes the two records in.

#include <gtest/gtest.h>

#include <string>

#include "tests/undo/ChannelScene.h"
#include "undo/Kst3IdUndo.h"
#include "undo/ManyObjUndoes.h"
#include "undo/UndoRegistry.h"

namespace zel::test {
namespace {

// Checks that the undo records for object and texture ids bring back the full 64-bit value. The
// parameter tests set an id to the case's old value, let a record capture it, and pass both to
// ExpectIdUndo, which writes the new value, files the record and steps through undo and redo. A
// second id, set once and then left alone, shows that the record writes only where it should. The
// remaining tests cover a fresh value, a record without textures and the order of a combined
// record.
struct IdCase {
    const char* name;
    uint64_t before;
    uint64_t after;
    bool changed;
};

std::ostream& operator<<(std::ostream& os, const IdCase& c) {
    return os << c.name;
}

// In BothWords the new value is the old one with its halves exchanged, so a restore that swapped
// the words would leave the new value and fail. The two single-word rows catch a comparison that
// looks at one half only and would prune a real change.
const IdCase kIdCases[] = {
    {"BothWords", 0x0000000100000002ull, 0x0000000200000001ull, true},
    {"HighWordOnly", 0x1234567800000005ull, 0x8765432100000005ull, true},
    {"LowWordOnly", 0x0000000500000001ull, 0x0000000500000002ull, true},
    {"Same", 0xFFFFFFFF00000000ull, 0xFFFFFFFF00000000ull, false},
};

// Changes `id` to the case's new value and files the record: an unchanged id files nothing; a
// changed one is undone to the old value exactly, leaving `other` at `otherValue`, and redone.
void ExpectIdUndo(ObjUndo* rec, IUndoHost* undoHost, const IdCase& c, uint64_t& id, const uint64_t& other,
                  uint64_t otherValue) {
    // The record must have captured the old value before this call, since the new one is written
    // here.
    id = c.after;
    temp_refptr<ObjUndo> filed = rec->AddIt(true, 3);
    if (!c.changed) {
        // The record was dropped, so there is no step of its own to undo and the check ends here.
        EXPECT_FALSE(filed);
        return;
    }
    ASSERT_TRUE(filed);
    ASSERT_TRUE(undoHost->Undo());
    EXPECT_EQ(id, c.before);
    EXPECT_EQ(other, otherValue);
    ASSERT_TRUE(undoHost->Redo());
    EXPECT_EQ(id, c.after);
}

class Kst3ObjId : public ChannelScene, public ::testing::WithParamInterface<IdCase> {};

TEST_P(Kst3ObjId, UndoRestoresBothWords) {
    DuTrans* a = AddQuad();
    DuTrans* b = AddQuad();
    a->sceneId = GetParam().before;
    b->sceneId = 77;
    temp_refptr<ObjUndo> rec = CreateSmartUndo(&scene, All(), OBJ_KST3_ID_OBJECT);
    ASSERT_TRUE(rec);
    EXPECT_EQ(rec->GetChannels(), OBJ_KST3_ID_OBJECT);
    ExpectIdUndo(rec.get(), undoHost, GetParam(), a->sceneId, b->sceneId, 77);
}

INSTANTIATE_TEST_SUITE_P(Table, Kst3ObjId, ::testing::ValuesIn(kIdCases),
                         [](const ::testing::TestParamInfo<IdCase>& i) { return std::string(i.param.name); });

class Kst3TxtId : public ChannelScene, public ::testing::WithParamInterface<IdCase> {};

TEST_P(Kst3TxtId, UndoRestoresBothWordsOfASharedTextureOnce) {
    DuTrans* a = AddQuad();
    DuTrans* b = AddQuad();
    TxtInfo* shared = NewTxt("shared");
    TxtInfo* own = NewTxt("own");
    a->parts[0].SetTexture(shared);
    b->parts[0].SetTexture(shared);
    b->parts[0].SetTxt(TXT_BUMPMAP, own);
    shared->sceneId = GetParam().before;
    own->sceneId = 9;
    refptr<ObjUndo> rec(CreateKst3TxtIdUndo(&scene));
    rec->AddObjs(All().Items(), 2);
    auto* txt = static_cast<Kst3TxtIdUndo*>(rec.get());
    // Three texture slots are filled across the two objects, but two of them hold the same
    // texture, so the record lists two entries, with the first one met in front.
    ASSERT_EQ(txt->GetTextures().Count(), 2);
    EXPECT_EQ(txt->GetTextures()[0], shared);
    EXPECT_EQ(txt->GetValues()[0].Value(), GetParam().before);
    ExpectIdUndo(rec.get(), undoHost, GetParam(), shared->sceneId, own->sceneId, 9);
}

INSTANTIATE_TEST_SUITE_P(Table, Kst3TxtId, ::testing::ValuesIn(kIdCases),
                         [](const ::testing::TestParamInfo<IdCase>& i) { return std::string(i.param.name); });

// The two words start out different, so a value that was never filled in is not the same as a zero
// id.
TEST_F(ChannelScene, Kst3FreshValueHoldsAllOnesThenZero) {
    const Kst3Id fresh;
    EXPECT_EQ(fresh.low, 0xFFFFFFFFu);
    EXPECT_EQ(fresh.high, 0u);
}

TEST_F(ChannelScene, Kst3TextureRecordOfObjectsWithoutTexturesIsDropped) {
    AddQuad();
    refptr<ObjUndo> rec(CreateKst3TxtIdUndo(&scene));
    rec->AddObjs(All().Items(), 1);
    EXPECT_EQ(static_cast<Kst3TxtIdUndo*>(rec.get())->GetTextures().Count(), 0);
    EXPECT_FALSE(rec->AddIt(true, 3));
}

TEST_F(ChannelScene, Kst3SmartUndoMakesTheTextureRecordFirst) {
    AddQuad();
    temp_refptr<ObjUndo> rec = CreateSmartUndo(&scene, All(), OBJ_KST3_ID_TEXTURE | OBJ_KST3_ID_OBJECT);
    auto* many = dynamic_cast<ManyObjUndoesImpl*>(rec.get());
    // Two channels need two records, and smart undo wraps them in one combined record whose
    // children keep the order in which they were made.
    ASSERT_NE(many, nullptr);
    ASSERT_EQ(many->GetChildren().Count(), 2);
    EXPECT_NE(dynamic_cast<Kst3TxtIdUndo*>(many->GetChildren()[0]), nullptr);
    EXPECT_NE(dynamic_cast<Kst3ObjIdUndo*>(many->GetChildren()[1]), nullptr);
}

} // namespace
} // namespace zel::test
