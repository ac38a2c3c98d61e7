// Object presets and their aggregate: which items SetChannels makes, XOR links, the three item
// kinds, the geometry hooks through recorded mesh edits, applying in pre-order, listing, removing,
// fixing, copying, the description, and that linked presets are freed with their aggregate.

#include "tests/undo/SelectionScene.h"
#include "tests/undo/UndoFakes.h"

#include "undo/DuTransMultiState.h"
#include "undo/ObjActionRecorderImpl.h"
#include "undo/ObjPresets.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace zel;
using namespace zel::test;

namespace {

// The counter is global because the destructors run inside the aggregate, where a test has no
// other view of them. SetUp puts it back to 0, so the expected counts hold for one test at a time.
int gDestroyed = 0;

// A preset that counts its destruction.
class CountedPreset : public DuTransTransition {
public:
    CountedPreset(DuTrans* obj, const char* name) : DuTransTransition(obj) { SetName(cstring(name)); }
    ~CountedPreset() override { gDestroyed++; }
};

class PresetsTest : public ::testing::Test {
protected:
    void SetUp() override {
        InitSelectionOnce();
        gDestroyed = 0;
        obj = MakeGrid(1, 1);
        agg = DuTransMultiState::GetOrCreate(obj.get());
    }
    // A new preset of the object, appended to the aggregate, covering `channels`.
    DuTransTransition* Add(const char* name, ObjMask channels, bool on = true) {
        auto* p = new CountedPreset(obj.get(), name);
        agg->GetTransitions().Add(p);
        // The state is set while the preset has neither partners nor children. SetState follows
        // implications, and at this point there are none that could change another preset.
        if (!on) p->SetState(false, nullptr);
        // An empty mask leaves the preset without items and without XOR links. Tests use this to
        // make a preset a child first and give it channels afterwards.
        if (channels) p->SetChannels(channels, false);
        return p;
    }
    // This replaces the whole transform of the object. Presets made earlier keep the x they saved,
    // so a series of moves gives each preset a recognisable value.
    void Move(float x) {
        CTransform t;
        t.trans = FVector(x, 0, 0);
        obj->SetTransform(t);
    }
    float X() const { return obj->GetTransform().trans.x; }
    // The names are joined without a separator, which stays readable because the presets compared
    // this way have names of one letter.
    std::string Names(const RefTAry<DuTransTransition>& l) {
        std::string s;
        for (DuTransTransition* t : l)
            s += t->GetName().c_str();
        return s;
    }

    std::unique_ptr<DuTrans> obj;
    DuTransMultiState* agg = nullptr;
};

// ---- SetChannels and XOR links ----

TEST_F(PresetsTest, SetChannelsMakesTransformThenPartsForMaterials) {
    DuTransTransition* p = Add("P", ObjMask());
    p->SetChannels(OBJ_TRANSFORM | OBJ_MATERIALS, false);
    ASSERT_EQ(p->GetItems().Count(), 2);
    EXPECT_EQ(p->GetItems()[0]->GetChannels(), OBJ_TRANSFORM);
    // The mask asks for OBJ_MATERIALS, but the parts item reports OBJ_TEXTURE_POINTERS. A check of
    // an item's channels against the requested mask therefore does not find it.
    EXPECT_EQ(p->GetItems()[1]->GetChannels(), OBJ_TEXTURE_POINTERS);
    EXPECT_NE(p->GetItems()[1]->CastTo(PartsPreset::GetIID()), nullptr);
    EXPECT_EQ(p->GetChannels(), OBJ_TRANSFORM | OBJ_TEXTURE_POINTERS);
    // The same mask again: the parts item (bit outside the mask) is made anew.
    Preset* xform = p->GetItems()[0];
    refptr<Preset> parts(p->GetItems()[1]); // held, so that the new one cannot take its address
    p->SetChannels(OBJ_TRANSFORM | OBJ_MATERIALS, false);
    // With false as the second argument, an item whose channel is in the mask stays the same
    // object and keeps its saved data.
    EXPECT_EQ(p->GetItems()[0], xform);
    EXPECT_NE(p->GetItems()[1], parts.get());
}

TEST_F(PresetsTest, SetChannelsDropsAllOrRemakesWithTheCurrentState) {
    Move(1);
    DuTransTransition* p = Add("P", OBJ_TRANSFORM | OBJ_GEOMETRY);
    ASSERT_EQ(p->GetItems().Count(), 2);
    p->SetChannels(ObjMask(), false);
    EXPECT_EQ(p->GetItems().Count(), 0);
    p->SetChannels(OBJ_TRANSFORM, false);
    // The transform item made just before saved x = 1. The move to 5 and the forced remake replace
    // that value, and the move to 0 makes sure that the 5 found at the end comes from RestoreData.
    Move(5);
    p->SetChannels(OBJ_TRANSFORM, true); // made anew: saves x = 5
    Move(0);
    p->RestoreData();
    EXPECT_EQ(X(), 5.0f);
}

TEST_F(PresetsTest, TopLevelPresetsSharingAChannelBecomeXOrPartnersButNotParentAndChild) {
    DuTransTransition* a = Add("A", OBJ_TRANSFORM);
    DuTransTransition* b = Add("B", OBJ_TRANSFORM);
    EXPECT_TRUE(a->IsXOrWith(b));
    // C gets its channel after it has become a child of A. SetChannels does the linking and leaves
    // out parent and child, so the parent link has to exist by then; B is no relative and becomes
    // a partner.
    DuTransTransition* c = Add("C", ObjMask());
    a->AddChild(c);
    c->SetChannels(OBJ_TRANSFORM, false);
    EXPECT_FALSE(c->IsXOrWith(a));
    EXPECT_TRUE(c->IsXOrWith(b));
    DuTransTransition* g = Add("G", OBJ_GEOMETRY); // no common channel
    EXPECT_FALSE(g->IsXOrWith(a));
    RefTAry<DuTransTransition> xors;
    a->GetXOrs(xors);
    EXPECT_EQ(Names(xors), "B");
    b->RebuildXOrs(); // dissolves and links again: same partners
    // The list still holds B from the call before, yet the result is "AC". GetXOrs thus replaces
    // the contents of the list it is given.
    b->GetXOrs(xors);
    EXPECT_EQ(Names(xors), "AC");
}

// ---- Item kinds ----

TEST_F(PresetsTest, PartsPresetKeepsTheFirstPartOfEachNameAndDescribesIt) {
    // Of the parts "A", "", "A", "B" two records remain: the empty name is passed over and so is
    // the second "A". Record 1 therefore belongs to part 3.
    for (const char* n : {"A", "", "A", "B"})
        obj->parts.AddPart().name = cstring(n);
    refptr<TxtInfo> t(new TxtInfo);
    t->name = cstring("wood");
    t->image.Resize(4, 2, 3);
    obj->parts[3].SetTexture(t.get());
    PartsPreset parts(obj.get());
    parts.Save();
    ASSERT_EQ(parts.records.Count(), 2);
    EXPECT_EQ(parts.records[0].name.view(), strptr("A"));
    EXPECT_EQ(parts.records[1].name.view(), strptr("B"));
    EXPECT_EQ(std::string(parts.Describe().c_str()),
              " Region A; Texture: null; Envmap: null; Bumpmap: null\r\n"
              " Region B; Texture: wood 4x2; Envmap: null; Bumpmap: null\r\n");
    obj->parts[3].SetTexture(nullptr);
    // Restore has to find the part by its name, because the record for "B" has index 1 while the
    // part has index 3.
    parts.Restore();
    EXPECT_EQ(obj->parts[3].GetTxt(TXT_TEXTURE), t.get());
}

TEST_F(PresetsTest, GeometryRestoresOnlyAtTheSavedCount) {
    GeometryPreset g(obj.get());
    // The item lives on the stack. The reference added here is not released in this test, so a
    // reference taken and dropped during the calls cannot bring the count to zero and delete it.
    g.AddRef();
    g.Save();
    obj->verts[0] = FVector(9, 9, 9);
    g.Restore();
    EXPECT_EQ(obj->verts[0], FVector(0, 0, 0));
    obj->verts.Add(FVector(1, 1, 1)); // a fifth vertex without the hooks
    obj->verts[0] = FVector(9, 9, 9);
    // The item holds four positions and the object now has five vertices, so Restore writes
    // nothing, not even the four that it could match; vertex 0 stays at 9.
    g.Restore();
    EXPECT_EQ(obj->verts[0], FVector(9, 9, 9));
}

// ---- Geometry hooks through recorded mesh edits ----

struct GeomFixture {
    refptr<GeometryPreset> g;
    // Entry i becomes (i + 1, 10 * (i + 1), 0), so entry 2 is (3, 30, 0) and an x value tells
    // which entry it came from. The item belongs to no preset, which lets the tests call its hooks
    // directly with a length of their choice.
    explicit GeomFixture(DuTrans* obj, int n) : g(new GeometryPreset(obj)) {
        for (int i = 0; i < n; i++)
            g->positions.Add(FVector(float(i + 1), float(10 * (i + 1)), 0));
    }
    std::vector<float> Xs() const {
        std::vector<float> v;
        for (const FVector& p : g->positions)
            v.push_back(p.x);
        return v;
    }
};

TEST_F(PresetsTest, ResizeWithARecorderUndoesAndRedoes) {
    GeomFixture f(obj.get(), 4);
    ObjActionRecorderImpl rec;
    rec.Init(obj.get());
    // Growing from four to six entries appends two zero vectors. The recorder keeps the step, so
    // Undo cuts the list back to four and Redo appends the zeros again.
    f.g->SetNumVertProps(6, false, &rec);
    EXPECT_EQ(f.Xs(), (std::vector<float>{1, 2, 3, 4, 0, 0}));
    rec.Undo();
    EXPECT_EQ(f.Xs(), (std::vector<float>{1, 2, 3, 4}));
    rec.Redo();
    EXPECT_EQ(f.Xs(), (std::vector<float>{1, 2, 3, 4, 0, 0}));
    // Without a recorder and without init, new entries are zero vectors too.
    f.g->SetNumVertProps(8, false, nullptr);
    EXPECT_EQ(f.g->positions[7], FVector());
}

TEST_F(PresetsTest, DuplicatesAppendCopiesAndBlends) {
    GeomFixture f(obj.get(), 3);
    ObjActionRecorderImpl rec;
    rec.Init(obj.get());
    // The list names entry 0 twice, and each mention appends a copy at the end: 1, 2, 3 becomes 1,
    // 2, 3, 1, 1.
    TAry<int> src{0, 0};
    aryptr<int> s = src.View();
    f.g->DupVertProps(s, &rec);
    EXPECT_EQ(f.Xs(), (std::vector<float>{1, 2, 3, 1, 1}));
    rec.Undo();
    EXPECT_EQ(f.Xs(), (std::vector<float>{1, 2, 3}));
    rec.Redo();
    EXPECT_EQ(f.Xs(), (std::vector<float>{1, 2, 3, 1, 1}));

    GeomFixture b(obj.get(), 3);
    TAry<PropDupInfo> infos;
    // The first three values are the source entries and the last three their weights. For y this
    // gives 5 + 5 + 7.5 = 17.5, appended as entry 3.
    infos.Add(PropDupInfo{0, 1, 2, 0.5f, 0.25f, 0.25f});
    aryptr<PropDupInfo> iv = infos.View();
    b.g->DupVertProps(iv, nullptr);
    ASSERT_EQ(b.g->positions.Count(), 4);
    // (0.5 * p0 + 0.25 * p1) + 0.25 * p2 in single precision: x = 0.5 + 0.5 + 0.75.
    EXPECT_EQ(b.g->positions[3].x, (0.5f * 1 + 0.25f * 2) + 0.25f * 3);
    EXPECT_EQ(b.g->positions[3].y, (0.5f * 10 + 0.25f * 20) + 0.25f * 30);
}

TEST_F(PresetsTest, RemapSwapUndoesAndEmptyPresetsRecordNothing) {
    GeomFixture f(obj.get(), 3);
    ObjActionRecorderImpl rec;
    rec.Init(obj.get());
    // The vertices serve to carry ids. Vertex 0 takes the old entry 1 and vertex 1 the old entry
    // 0, so 1, 2, 3 becomes 2, 1, 3; entry 2 is not named and stays.
    DuVert v[2];
    v[0].id = 0;
    v[1].id = 1;
    TAry<DuVert*> verts{&v[0], &v[1]};
    TAry<int> old{1, 0};
    aryptr<DuVert*> vv = verts.View();
    aryptr<int> ov = old.View();
    f.g->RemapVertProps(vv, ov, &rec);
    EXPECT_EQ(f.Xs(), (std::vector<float>{2, 1, 3}));
    rec.Undo();
    EXPECT_EQ(f.Xs(), (std::vector<float>{1, 2, 3}));

    GeomFixture empty(obj.get(), 0);
    // This recorder is never given an object, which is fine because an item without saved
    // positions ignores the hooks: it neither grows to five entries nor records an action.
    ObjActionRecorderImpl rec2;
    empty.g->SetNumVertProps(5, true, &rec2);
    empty.g->RemapVertProps(vv, ov, &rec2);
    EXPECT_EQ(rec2.NumActions(), 0);
    EXPECT_EQ(empty.g->positions.Count(), 0);
}

// A recorded action must hold a reference to its geometry item. The preset gives up its own
// reference when the mask is cleared, so a plain pointer in the action would lead Undo and Redo to
// freed memory.
TEST_F(PresetsTest, RecordedActionsOutliveADroppedItem) {
    DuTransTransition* p = Add("P", OBJ_GEOMETRY);
    ObjActionRecorderImpl rec;
    rec.Init(obj.get());
    agg->SetNumVertProps(6, true, &rec); // through the aggregate to the item
    p->SetChannels(ObjMask(), false);    // the geometry item is dropped
    rec.Undo();                          // touches the item the action holds
    rec.Redo();
    EXPECT_EQ(p->GetItems().Count(), 0);
}

TEST_F(PresetsTest, MeshEditsThroughTheObjectFollowTheSavedPositions) {
    DuTransTransition* p = Add("P", OBJ_GEOMETRY);
    auto* g = static_cast<GeometryPreset*>(p->GetItems()[0]);
    ASSERT_EQ(g->positions.Count(), 4);
    ObjActionRecorderImpl rec;
    rec.Init(obj.get());
    TAry<int> src{2};
    // Edits made through the object reach the aggregate and from there the geometry item. The list
    // of four grows by a copy of entry 2, so saved positions keep pace with the vertices without a
    // direct call from the test.
    obj->DupVertProps(src.View(), &rec);
    ASSERT_EQ(g->positions.Count(), 5);
    EXPECT_EQ(g->positions[4], g->positions[2]);
    rec.Undo();
    EXPECT_EQ(g->positions.Count(), 4);
    rec.Redo();
    EXPECT_EQ(g->positions.Count(), 5);
}

// ---- The aggregate ----

TEST_F(PresetsTest, ApplyPresetsRestoresOnPresetsInPreOrder) {
    // A saves x = 1, while B and C both save x = 2. The final x thus tells whose transform was
    // applied, and the move to 7 rules out that the value was simply left standing.
    Move(1);
    DuTransTransition* a = Add("A", OBJ_TRANSFORM);
    Move(2);
    DuTransTransition* b = Add("B", OBJ_TRANSFORM, false);
    DuTransTransition* c = Add("C", ObjMask());
    b->AddChild(c);
    c->SetChannels(OBJ_TRANSFORM, false);
    ASSERT_TRUE(c->GetState());
    a->SetState(true, nullptr);
    ASSERT_FALSE(b->GetState());
    Move(7);
    FakeSceneHost host;
    agg->ApplyPresets(&host);
    EXPECT_EQ(X(), 1.0f); // A only: B is off, and so its child C is skipped
    // The host hears exactly two calls, one to prepare and one to notify with the object, and both
    // carry the channels of the presets that were applied.
    ASSERT_EQ(host.calls.size(), 2u);
    EXPECT_EQ(host.calls[0], PrepareCall(OBJ_TRANSFORM));
    EXPECT_EQ(host.calls[1], NotifyCall({obj.get()}, OBJ_TRANSFORM));
}

TEST_F(PresetsTest, AChildsTransformWinsOverItsParents) {
    Move(1);
    DuTransTransition* a = Add("A", OBJ_TRANSFORM);
    Move(3);
    DuTransTransition* c = Add("C", ObjMask());
    a->AddChild(c);
    c->SetChannels(OBJ_TRANSFORM, false);
    c->SetState(true, nullptr);
    Move(9);
    // Both presets are on, which parent and child may be since they are not XOR partners.
    // Pre-order applies A first and C second, so x goes from 9 to 1 and ends at 3. A null host is
    // accepted, and the presets are applied all the same.
    agg->ApplyPresets(nullptr);
    EXPECT_EQ(X(), 3.0f);
}

// Both host calls are made even when there is nothing to restore, with an empty mask and no
// objects. Code behind the host must cope with that.
TEST_F(PresetsTest, AnEmptyAggregateNotifiesAnEmptyList) {
    FakeSceneHost host;
    agg->ApplyPresets(&host);
    ASSERT_EQ(host.calls.size(), 2u);
    EXPECT_EQ(host.calls[0], PrepareCall(ObjMask()));
    EXPECT_EQ(host.calls[1], NotifyCall({}, ObjMask()));
}

TEST_F(PresetsTest, InOrderTraversalListsThePreOrder) {
    DuTransTransition *a = Add("A", ObjMask()), *b = Add("B", ObjMask()), *c = Add("C", ObjMask()),
                      *d = Add("D", ObjMask());
    Add("E", ObjMask());
    // The aggregate's own list stays flat as A, B, C, D, E. The traversal finishes B's children
    // before it goes on to C, so D moves ahead of C, and no child appears a second time as a root.
    a->AddChild(b);
    b->AddChild(d);
    a->AddChild(c);
    RefTAry<DuTransTransition> out;
    agg->AddInOrderTraversal(out);
    EXPECT_EQ(Names(out), "ABDCE");
}

TEST_F(PresetsTest, RemoveTransitionWithAndWithoutChildren) {
    DuTransTransition *a = Add("A", ObjMask()), *b = Add("B", ObjMask());
    a->AddChild(b);
    // Without the flag just A goes, and B stays in the list as a preset without a parent. The call
    // further down passes true and takes Q along with P, which brings the count of freed presets
    // from 1 to 3.
    agg->RemoveTransition(a, false);
    EXPECT_EQ(Names(agg->GetTransitions()), "B");
    EXPECT_EQ(b->GetParent(), nullptr);
    EXPECT_EQ(gDestroyed, 1); // A is freed: B dropped its links to it

    DuTransTransition *p = Add("P", ObjMask()), *q = Add("Q", ObjMask());
    p->AddChild(q);
    agg->RemoveTransition(p, true);
    EXPECT_EQ(Names(agg->GetTransitions()), "B");
    EXPECT_EQ(gDestroyed, 3);
    agg->RemoveTransition(p = Add("X", ObjMask()), false);
    DuTransTransition stray(obj.get());
    // The stray preset is on the stack, so it holds an extra reference that keeps its count above
    // zero throughout the call.
    stray.AddRef();
    agg->RemoveTransition(&stray, false); // not in the list: nothing
    EXPECT_EQ(Names(agg->GetTransitions()), "B");
}

TEST_F(PresetsTest, FixDropsPresetsWithoutItems) {
    Add("A", ObjMask());
    Add("B", ObjMask());
    // Fix returns null when no preset is left and the aggregate itself otherwise, so a caller has
    // to go by the returned pointer.
    EXPECT_EQ(agg->Fix(), nullptr);
    EXPECT_EQ(agg->GetTransitions().Count(), 0);
    Add("C", OBJ_TRANSFORM);
    EXPECT_EQ(agg->Fix(), agg);
    DuTransTransition* d = Add("D", ObjMask());
    // A list holding nothing but a null entry counts as empty, and so the preset reports null for
    // itself as well.
    d->GetItems().Add(nullptr);
    EXPECT_EQ(d->Fix(), nullptr);
}

TEST_F(PresetsTest, ReflectDescribesEveryPreset) {
    Add("P", OBJ_TRANSFORM);
    AggInfo info;
    agg->Reflect(info);
    cstring mask;
    // The mask is printed with the same operator as in the description, so the test does not
    // depend on how a mask is spelled.
    mask << OBJ_TRANSFORM;
    EXPECT_EQ(std::string(info.name.c_str()), "Presets");
    EXPECT_EQ(std::string(info.text.c_str()), std::string("Preset Name P, Modifies ") + mask.c_str() +
                                                  "\r\nSummary:\r\nParent: none\r\n\r\n");

    DuTransTransition* c = Add("C", ObjMask());
    // Making C a child also adds the implication that P going off sends C off, and the description
    // is expected to list it next to both ends of the parent link.
    agg->GetTransitions()[0]->AddChild(c);
    agg->Reflect(info);
    const std::string text = info.text.c_str();
    EXPECT_NE(text.find("When going to state 0, send C to state 0\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Child: C\r\n"), std::string::npos);
    EXPECT_NE(text.find("Parent: P\r\n"), std::string::npos);
}

TEST_F(PresetsTest, CopiesAreLinkedToEachOther) {
    DuTransTransition *a = Add("A", OBJ_TRANSFORM), *b = Add("B", ObjMask());
    a->AddChild(b);
    auto dst = MakeGrid(1, 1);
    agg->Copy(obj.get(), dst.get());
    DuTransMultiState* to = DuTransMultiState::Find(dst.get());
    ASSERT_NE(to, nullptr);
    ASSERT_EQ(to->GetTransitions().Count(), 2);
    DuTransTransition *a2 = to->GetTransitions()[0], *b2 = to->GetTransitions()[1];
    // The links of a copy must lead to other copies and not back to the originals; the item's
    // object pointer has to move to the destination too.
    EXPECT_TRUE(a2->IsParentOf(b2));
    EXPECT_FALSE(a2->IsParentOf(b));
    EXPECT_EQ(a2->GetObj(), dst.get());
    EXPECT_EQ(a2->GetItems()[0]->GetObj(), dst.get());
    // A partial copy removes the destination's aggregate.
    DuTriangCopyInfo info;
    agg->Copy(info, obj.get(), dst.get());
    EXPECT_EQ(DuTransMultiState::Find(dst.get()), nullptr);
}

TEST_F(PresetsTest, DestroyingTheAggregateFreesLinkedPresets) {
    DuTransTransition *a = Add("A", OBJ_TRANSFORM), *b = Add("B", OBJ_TRANSFORM), *c = Add("C", ObjMask());
    a->AddChild(c);
    ASSERT_TRUE(a->IsXOrWith(b));
    // Removing the aggregate destroys it, so agg must not be used from here on. A and B are linked
    // to each other, as are A and C; unless those links are dissolved, references held in a circle
    // would keep the presets alive and the count would stay below 3.
    obj->SetAgg(DuTransMultiState::GetAggID(), nullptr);
    EXPECT_EQ(gDestroyed, 3);
}

} // namespace
