// The part-properties record (reduction to what changed, whole-list exchange after a change of the
// part count) and the modified-flag record.

#include <gtest/gtest.h>

#include "tests/undo/ChannelScene.h"
#include "undo/ModifiedFlagUndo.h"
#include "undo/PartPropsUndo.h"
#include "undo/UndoRegistry.h"

namespace zel::test {
namespace {

// Runs part-property records through capture, a direct edit of the object, pruning, and then undo
// or redo. Pruning narrows a record to the properties that differ, and with them the channels it
// announces; a changed part count makes it exchange whole part lists instead. The tests give every
// part distinct values, so a property restored to the wrong part, or touched without being
// requested, shows up. The last two tests use the same scene for the record that swaps the
// document's modified flag.
class PartPropsUndoTest : public ChannelScene {
protected:
    // A quad of three parts, each with a texture, a name and its own diffuse colour.
    DuTrans* AddDressedQuad() {
        // The quad brings the names "p0" to "p2" with it; the loop adds the rest. Part 1, for
        // example, gets diffuse.x 1 and sceneId 101.
        DuTrans* o = AddQuad(3);
        for (int p = 0; p < 3; ++p) {
            o->parts[p].SetTexture(NewTxt(("tex" + std::to_string(p)).c_str()));
            o->parts[p].diffuse = FVector(float(p), 0, 0);
            o->parts[p].sceneId = 100 + p;
        }
        return o;
    }
    // Goes through the factory, so it also checks that these channels lead to a PartPropsUndo. The
    // returned pointer takes its own reference while rec is still alive.
    refptr<PartPropsUndo> Capture(DuTrans* o, ObjMask channels) {
        temp_refptr<ObjUndo> rec = CreateSmartUndo(&scene, aryptr<DuTrans*>(&o, 1), channels);
        auto* parts = dynamic_cast<PartPropsUndo*>(rec.get());
        EXPECT_NE(parts, nullptr);
        return refptr<PartPropsUndo>(parts);
    }
};

TEST_F(PartPropsUndoTest, MaterialChangeReducesToMaterials) {
    DuTrans* o = AddDressedQuad();
    refptr<PartPropsUndo> rec = Capture(o, OBJ_MATERIALS);
    // The request has five property bits set; pruning below leaves only the diffuse one.
    EXPECT_EQ(rec->GetRequestedParts().Value(), 0x03E0);
    o->parts[1].diffuse = FVector(9, 9, 9);
    // Outside the request: not saved as a change, not undone.
    o->parts[2].name = "renamed";
    ASSERT_TRUE(rec->RemoveUnchanged());
    EXPECT_EQ(rec->GetChannels(), OBJ_MATERIALS);
    EXPECT_EQ(rec->GetChangedParts().Value(), unsigned(PART_DIFFUSE));
    // Drops what the scene has recorded so far, so that the single change counted below is the one
    // Undo announces.
    scene.ClearRecords();
    rec->Undo(true);
    EXPECT_EQ(o->parts[1].diffuse.x, 1.0f);
    EXPECT_EQ(o->parts[2].name.str(), "renamed");
    ASSERT_EQ(scene.ObjsChanges().size(), 1u);
    EXPECT_EQ(scene.ObjsChanges()[0].channels, OBJ_MATERIALS);
    rec->Redo(true);
    EXPECT_EQ(o->parts[1].diffuse.x, 9.0f);
}

TEST_F(PartPropsUndoTest, TextureChangeAnnouncesOnlyTexturePointers) {
    DuTrans* o = AddDressedQuad();
    TxtInfo* old = o->parts[0].GetTxt(TXT_TEXTURE);
    // The request is wide, but only one texture pointer differs, so both the property mask and the
    // announced channels shrink to textures.
    refptr<PartPropsUndo> rec = Capture(o, OBJ_PART_DATA);
    o->parts[0].SetTexture(NewTxt("new"));
    ASSERT_TRUE(rec->RemoveUnchanged());
    EXPECT_EQ(rec->GetChangedParts().Value(), unsigned(PART_TEXTURE));
    EXPECT_EQ(rec->GetChannels(), OBJ_TEXTURE_POINTERS);
    // Renamed after pruning, when the texture is the only property the record still exchanges, so
    // Undo must leave the name alone.
    o->parts[1].name = "later";
    rec->Undo(false);
    EXPECT_EQ(o->parts[0].GetTxt(TXT_TEXTURE), old);
    EXPECT_EQ(o->parts[1].name.str(), "later");
}

TEST_F(PartPropsUndoTest, PartAddedExchangesTheWholeList) {
    DuTrans* o = AddDressedQuad();
    refptr<PartPropsUndo> rec = Capture(o, OBJ_PART_DATA);
    // Going from 3 to 4 parts leaves no one-to-one match between the lists. The mask then has all
    // twelve bits of 0x0FFF set, and Undo and Redo trade the 3-part list for the 4-part one.
    o->parts.AddPart().name = "added";
    ASSERT_TRUE(rec->RemoveUnchanged());
    EXPECT_EQ(rec->GetChangedParts().Value(), 0x0FFF);
    EXPECT_EQ(rec->GetChannels(), OBJ_PART_DATA);
    rec->Undo(false);
    ASSERT_EQ(o->parts.Count(), 3);
    rec->Redo(false);
    ASSERT_EQ(o->parts.Count(), 4);
    EXPECT_EQ(o->parts[3].name.str(), "added");
}

// A narrow request whose part count changed: the whole list comes back with every property, not
// parts that kept only the requested ones.
TEST_F(PartPropsUndoTest, NarrowRequestKeepsEveryPropertyWhenPartsAreAdded) {
    DuTrans* o = AddDressedQuad();
    // Compared by pointer below: the same texture object has to return, not an equal copy.
    TxtInfo* tex1 = o->parts[1].GetTxt(TXT_TEXTURE);
    refptr<PartPropsUndo> rec = Capture(o, OBJ_MATERIALS);
    // The added part is what widens the record. With the count unchanged, only the diffuse edit
    // would be kept, and texture, name and sceneId would not be part of the exchange.
    o->parts.AddPart();
    o->parts[0].diffuse = FVector(5, 5, 5);
    ASSERT_TRUE(rec->RemoveUnchanged());
    rec->Undo(true);
    ASSERT_EQ(o->parts.Count(), 3);
    EXPECT_EQ(o->parts[0].diffuse.x, 0.0f);
    EXPECT_EQ(o->parts[1].GetTxt(TXT_TEXTURE), tex1);
    EXPECT_EQ(o->parts[1].name.str(), "p1");
    EXPECT_EQ(o->parts[2].sceneId, 102u);
    rec->Redo(true);
    ASSERT_EQ(o->parts.Count(), 4);
    EXPECT_EQ(o->parts[0].diffuse.x, 5.0f);
    EXPECT_EQ(o->parts[1].GetTxt(TXT_TEXTURE), tex1);
}

TEST_F(PartPropsUndoTest, PartListAloneIgnoresRenames) {
    DuTrans* o = AddDressedQuad();
    refptr<PartPropsUndo> rec = Capture(o, OBJ_OBJ_PARTS);
    o->parts[0].name = "renamed";
    // Names are not among the properties of this request, so nothing differs and pruning returns
    // null.
    EXPECT_FALSE(rec->RemoveUnchanged());
}

// Cancelled before pruning: the record works with the requested properties, and a part count that
// changed meanwhile brings the old list back instead of writing past the end of either list.
TEST_F(PartPropsUndoTest, CancelBeforePruning) {
    DuTrans* o = AddDressedQuad();
    refptr<PartPropsUndo> rec = Capture(o, OBJ_PARTS_NAMES);
    o->parts[0].name = "renamed";
    o->parts[0].diffuse = FVector(7, 7, 7);
    // Without pruning, the requested mask decides: the name goes back to "p0" while the diffuse
    // edit stays at 7. Undo does not prune on its own, so ReducedQ remains false.
    rec->Undo(true);
    EXPECT_EQ(o->parts[0].name.str(), "p0");
    EXPECT_EQ(o->parts[0].diffuse.x, 7.0f);
    EXPECT_FALSE(rec->ReducedQ());

    refptr<PartPropsUndo> shrink = Capture(o, OBJ_PARTS_NAMES);
    // The list drops from 3 parts to 1, and Restore has to bring back all 3 rather than copy names
    // into parts that are gone.
    o->parts.list.SetCount(1);
    shrink->Restore(false);
    ASSERT_EQ(o->parts.Count(), 3);
    EXPECT_EQ(o->parts[2].name.str(), "p2");

    refptr<PartPropsUndo> grow = Capture(o, OBJ_PARTS_NAMES);
    o->parts.AddPart();
    o->parts.AddPart();
    // The opposite case: 5 parts now against 3 saved, and the two extra ones must go.
    grow->Undo(false);
    EXPECT_EQ(o->parts.Count(), 3);
}

// Stands in for the document with one plain flag that tests can set and read directly.
class DocumentFake final : public SceneDocument {
public:
    bool modified = false;
    void SetModified(bool m) override { modified = m; }
    bool IsModified() override { return modified; }
};

TEST_F(PartPropsUndoTest, ModifiedFlagSwapsWithTheDocument) {
    DocumentFake doc;
    doc.modified = true;
    scene.SetDocument(&doc);
    refptr<IUndoInfo> rec = CreateModifiedFlagUndo(&scene);
    // The record captured true. Undo exchanges it with the current false, and Redo exchanges them
    // again.
    doc.modified = false; // saved
    rec->Undo();
    EXPECT_TRUE(doc.modified);
    rec->Redo();
    EXPECT_FALSE(doc.modified);
    double used = 0, allocated = 0, blocks = 0;
    rec->AddMemUsage(used, allocated, blocks);
    // The three totals start at 0 and stay there, because this record reports no memory of its
    // own.
    EXPECT_EQ(used + allocated + blocks, 0.0);
}

// The factory returns a usable record even without a host or a document, so callers need no null
// check; its Undo and Redo then have nothing to change.
TEST_F(PartPropsUndoTest, ModifiedFlagWithoutHostOrDocument) {
    refptr<IUndoInfo> none = CreateModifiedFlagUndo(nullptr);
    ASSERT_TRUE(none);
    none->Undo();
    none->Redo();
    refptr<IUndoInfo> noDoc = CreateModifiedFlagUndo(&scene);
    ASSERT_TRUE(noDoc);
    noDoc->Undo();
}

} // namespace
} // namespace zel::test
