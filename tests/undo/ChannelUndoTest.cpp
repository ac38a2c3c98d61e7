// The channel records against real meshes: capture, change, pruning, undo, redo, restore and
// filing, each with the notices the scene host receives.

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "platform/core/mesh/VirtHistory.h"
#include "tests/support/CaseNames.h"
#include "tests/support/StubHistory.h"
#include "tests/undo/ChannelScene.h"
#include "undo/ChannelUndo.h"
#include "undo/TxtInfoUndo.h"
#include "undo/UndoRegistry.h"

namespace zel::test {
namespace {

// Declared ahead of Join so that ordinary name lookup in the template finds it; lookup by argument
// searches the namespace of FVector, not this unnamed one. Numbers print with the stream's default
// six significant digits, so a smaller difference would not show in the state texts.
std::ostream& operator<<(std::ostream& os, const FVector& v) {
    return os << v.x << ',' << v.y << ',' << v.z;
}

template <class T>
std::string Join(const TAry<T>& a) {
    std::ostringstream os;
    os << '[';
    for (int i = 0; i < a.Count(); ++i)
        os << (i ? " " : "") << a[i];
    os << ']';
    return os.str();
}

// The full state of one channel of an object, as text, so that a test can compare it before and
// after a change, an undo and a redo.
std::string TransformState(DuTrans* o) {
    const CTransform& t = o->GetTransform();
    std::ostringstream os;
    os << t.scale << ' ' << t.rot.x << ',' << t.rot.y << ',' << t.rot.z << ',' << t.rot.w << ' ' << t.trans;
    return os.str();
}
std::string SelectState(DuTrans* o) {
    return std::to_string(o->selected);
}
// Puts the two settings, the arrays and their valid flags into one text, so an undo that puts back
// an array but not its flag is caught. Of normIdx just the count is taken: other indices in the
// same number would look equal here.
std::string NormalsState(DuTrans* o) {
    const ObjNorms& n = o->norms;
    std::ostringstream os;
    os << n.angle << ' ' << n.second << ' ' << Join(n.smoothIds) << ' ' << n.faceNormalsValid
       << Join(n.faceNormals) << ' ' << n.normalsValid << Join(n.normals) << ' ' << n.normIdx.Count();
    return os.str();
}
std::string SurfaceState(DuTrans* o) {
    return std::to_string(o->surfFlags);
}
std::string MaterialIdState(DuTrans* o) {
    return Join(o->parts.faceParts);
}
std::string ImageNameState(DuTrans* o) {
    std::string s;
    for (int p = 0; p < o->parts.Count(); ++p)
        if (TxtInfo* t = o->parts[p].GetTxt(TXT_TEXTURE))
            s += t->name.str() + "/" + std::to_string(t->fromResources) + ";";
    return s;
}
std::string ParamsText(const TxtInfoParams& q) {
    std::ostringstream os;
    os << q.param1 << ',' << q.param2 << ',' << q.param3 << ',' << q.param4 << ',' << q.quality << ','
       << q.flag1 << ',' << q.flag2 << ',' << q.defaultFormat.str();
    return os.str();
}
// Every texture slot of every part: the parameters live in the light maps too.
std::string TxtParamsState(DuTrans* o) {
    std::string s;
    for (int p = 0; p < o->parts.Count(); ++p)
        for (TextureType k : {TXT_TEXTURE, TXT_LIGHTMAP, TXT_BUMPMAP})
            if (TxtInfo* t = o->parts[p].GetTxt(k)) s += ParamsText(t->params) + ";";
    return s;
}
// Compares identity, not content: the addresses are written, with an empty slot as a null pointer,
// so a texture that moves to another slot shows up. A new texture with the same name would count
// as a difference.
std::string TxtPointerState(DuTrans* o) {
    std::ostringstream os;
    for (int p = 0; p < o->parts.Count(); ++p)
        for (TextureType k : {TXT_TEXTURE, TXT_LIGHTMAP, TXT_BUMPMAP})
            os << static_cast<void*>(o->parts[p].GetTxt(k)) << ' ';
    return os.str();
}
std::string MaterialState(DuTrans* o) {
    std::ostringstream os;
    for (int p = 0; p < o->parts.Count(); ++p) {
        const ObjPart& part = o->parts[p];
        os << part.ambient << '/' << part.diffuse << '/' << part.specular << '/' << part.shininess << '/'
           << part.transparency << ';';
    }
    return os.str();
}
std::string PartNameState(DuTrans* o) {
    std::string s;
    for (int p = 0; p < o->parts.Count(); ++p)
        s += o->parts[p].name.str() + ";";
    return s;
}

// The changes the cases make to the first object.
void MoveIt(DuTrans* o) {
    // Works on a copy and hands it back through SetTransform, so the change itself counts as one
    // setter call in TransformUndoWritesThroughTheSetter.
    CTransform t = o->GetTransform();
    t.trans = FVector(1, 2, 3);
    t.scale = 2;
    o->SetTransform(t);
}
void SelectIt(DuTrans* o) {
    o->selected = 1;
}
void SmoothIt(DuTrans* o) {
    o->norms.angle = 75;
    o->norms.smoothIds = TAry<uint32_t>{1, 1};
    o->norms.normals.Add(FVector(0, 1, 0));
    o->norms.normalsValid = true;
}
// Touches nothing but the second setting, so a record that compared the angle and the arrays alone
// would prune the object and fail the case.
void ChangeSecondSetting(DuTrans* o) {
    o->norms.second = 0.5f;
}
// Exclusive or changes bit 19 (0x80000) whatever its value was, so the case does not depend on how
// the quad starts out.
void FlipSurface(DuTrans* o) {
    o->surfFlags ^= 0x80000;
}
// Needs face 1 to lie outside part 0 beforehand; otherwise the write changes nothing and the
// ASSERT_NE in the test body stops the case.
void RenumberParts(DuTrans* o) {
    o->parts.faceParts[1] = 0;
}
// Uses the texture without a null check, as do the next two changes: SetUp must have put one on
// part 0.
void RenameImage(DuTrans* o) {
    o->parts[0].GetTxt(TXT_TEXTURE)->name = "renamed";
}
void MarkFromResources(DuTrans* o) {
    o->parts[0].GetTxt(TXT_TEXTURE)->fromResources = 1;
}
void ReparamTexture(DuTrans* o) {
    TxtInfoParams& q = o->parts[0].GetTxt(TXT_TEXTURE)->params;
    q.quality = 90;
    q.flag2 = 1;
    q.defaultFormat = "jpeg";
}
// Only the text of a light map's parameters: the record must reach the light maps and the text.
void ReformatLightMap(DuTrans* o) {
    o->parts[1].GetTxt(TXT_LIGHTMAP)->params.defaultFormat = "mxn";
}
void DropTexture(DuTrans* o) {
    o->parts[0].SetTexture(nullptr);
}
void Recolour(DuTrans* o) {
    o->parts[1].diffuse = FVector(0.1f, 0.2f, 0.3f);
}
void RenamePart(DuTrans* o) {
    o->parts[0].name = "renamed";
}

// Builds the record straight from its factory instead of through CreateSmartUndo. The mask is not
// used; it is there so that the function fits ChannelCase::make. AddObjs captures the current
// textures, so this has to run before the change.
temp_refptr<ObjUndo> MakeTxtInfoUndo(SceneHost* host, aryptr<DuTrans*> objs, ObjMask) {
    temp_refptr<ObjUndo> rec(CreateTxtInfoUndo(host));
    rec->AddObjs(objs.Items(), objs.Count());
    return rec;
}

struct ChannelCase {
    const char* name;
    // Used twice: as the mask asked of CreateSmartUndo, and as the mask expected from GetChannels
    // and in the notices. With a make function that ignores it, just the second use remains.
    ObjMask channel;
    void (*change)(DuTrans*);
    std::string (*state)(DuTrans*);
    // Made through smart undo unless given.
    temp_refptr<ObjUndo> (*make)(SceneHost*, aryptr<DuTrans*>, ObjMask) = nullptr;
};

void PrintTo(const ChannelCase& c, std::ostream* os) {
    *os << c.name;
}

class ChannelRecordTest : public ChannelScene, public ::testing::WithParamInterface<ChannelCase> {
protected:
    void SetUp() override {
        ChannelScene::SetUp();
        // Three quads of two parts, each with a texture of its own on part 0 and a light map.
        for (int i = 0; i < 3; ++i) {
            DuTrans* o = AddQuad(2);
            o->parts[0].SetTexture(NewTxt(("t" + std::to_string(i)).c_str()));
            // The light maps share a name but must be separate textures: LightMapParamsText
            // changes the one on object 0 and expects a notice for that object alone, while a
            // shared texture would bring in its other users.
            o->parts[1].SetTxt(TXT_LIGHTMAP, NewTxt("light"));
        }
    }

    temp_refptr<ObjUndo> Make() {
        const ChannelCase& c = GetParam();
        return c.make ? c.make(&scene, All(), c.channel) : CreateSmartUndo(&scene, All(), c.channel);
    }
    // One text per object in the order of objs. Comparing the whole vector also catches an undo
    // that disturbs objects 1 and 2, which the change does not touch.
    std::vector<std::string> States() {
        std::vector<std::string> s;
        for (auto& o : objs)
            s.push_back(GetParam().state(o.get()));
        return s;
    }
    // The requests and notices since the last call, as text.
    std::string Heard() {
        // The requests are written first and the notices after them, whatever order they came in,
        // so comparing with Expected does not check that order. An object is shown by its index in
        // objs: a notice for the first and third reads "{02}".
        std::ostringstream os;
        for (const auto& r : scene.ChannelRequests())
            os << "prepare " << r.channels.Value() << "; ";
        for (const auto& n : scene.ObjsChanges()) {
            os << "notify " << n.channels.Value() << " {";
            for (DuTrans* o : n.objs)
                for (size_t i = 0; i < objs.size(); ++i)
                    if (objs[i].get() == o) os << i;
            os << "}; ";
        }
        // Emptying the records makes the next call report new events alone. A test that leaves out
        // a call to Heard finds the older events in the next one, which the silent Undo and
        // Restore below rely on.
        scene.ClearRecords();
        return os.str();
    }
    // Writes the same form as Heard. For a mask of value 4, both flags give "prepare 4; notify 4
    // {0}; ". The index is 0 because the tests change the first object and pruning removes the
    // others.
    std::string Expected(bool prepare, bool notify) {
        std::ostringstream os;
        uint64_t ch = GetParam().channel.Value();
        if (prepare) os << "prepare " << ch << "; ";
        if (notify) os << "notify " << ch << " {0}; ";
        return os.str();
    }
};

TEST_P(ChannelRecordTest, CaptureChangeUndoRedoRestore) {
    std::vector<std::string> before = States();
    temp_refptr<ObjUndo> made = Make();
    ASSERT_TRUE(made);
    refptr<ObjUndo> rec(std::move(made));
    GetParam().change(objs[0].get());
    std::vector<std::string> after = States();
    // Without a real change, the undo checks below would pass even for a record that does nothing.
    ASSERT_NE(before[0], after[0]) << "the case's change must change its channel";

    // Only the changed object stays; the record is kept as itself.
    temp_refptr<ObjUndo> kept = rec->RemoveUnchanged();
    ASSERT_EQ(kept.get(), rec.get());
    EXPECT_EQ(rec->GetChannels(), GetParam().channel);
    scene.ClearRecords();

    // Undo exchanges the saved values with those of the object: afterwards the record holds the
    // changed state, which Redo exchanges back.
    rec->Undo(true);
    EXPECT_EQ(States(), before);
    EXPECT_EQ(Heard(), Expected(true, true));

    rec->Redo(true);
    EXPECT_EQ(States(), after);
    EXPECT_EQ(Heard(), Expected(true, true));

    // Silent undo; then Restore writes back the values, which now hold the changed state.
    rec->Undo(false);
    EXPECT_EQ(States(), before);
    rec->Restore(false);
    EXPECT_EQ(States(), after);
    EXPECT_EQ(Heard(), "");
    // A second Restore gives the same state, because it copies the values out and keeps them; an
    // exchange would have brought back the old state here.
    rec->Restore(true);
    EXPECT_EQ(States(), after);
    EXPECT_EQ(Heard(), Expected(true, true));
}

TEST_P(ChannelRecordTest, FiledRecordIsUndoneByTheUndoHost) {
    std::vector<std::string> before = States();
    temp_refptr<ObjUndo> rec = Make();
    ASSERT_TRUE(rec);
    GetParam().change(objs[0].get());
    std::vector<std::string> after = States();
    scene.ClearRecords();

    // AddIt prunes by itself: three objects were captured, yet the notice names just index 0. No
    // request goes with it, so Expected gets false for prepare. The id 77 is arbitrary and comes
    // back from GetCmdId.
    temp_refptr<ObjUndo> filed = rec->AddIt(true, 77);
    ASSERT_TRUE(filed);
    EXPECT_EQ(Heard(), Expected(false, true));
    ASSERT_EQ(undoHost->GetNumUndos(), 1);
    EXPECT_EQ(undoHost->GetCmdId(0), 77);

    EXPECT_TRUE(undoHost->Undo());
    EXPECT_EQ(States(), before);
    EXPECT_EQ(Heard(), Expected(true, true));
    EXPECT_TRUE(undoHost->Redo());
    EXPECT_EQ(States(), after);
}

// Filing a record whose objects are still as captured returns null, adds no step to the undo host
// and stays silent.
TEST_P(ChannelRecordTest, UnchangedRecordFilesNothing) {
    temp_refptr<ObjUndo> rec = Make();
    ASSERT_TRUE(rec);
    scene.ClearRecords();
    EXPECT_FALSE(rec->AddIt(true, 5));
    EXPECT_EQ(undoHost->GetNumUndos(), 0);
    EXPECT_EQ(Heard(), "");
}

// Several rows share a channel to reach different parts of one record: Normals changes the angle
// and arrays, NormalsSecondSetting a lone setting. TexturePointers and PartTextures have the same
// change and state and differ in how the record is made, by MakeTxtInfoUndo or by smart undo. The
// last argument builds the test names, which gtest needs to be distinct.
INSTANTIATE_TEST_SUITE_P(
    Channels, ChannelRecordTest,
    ::testing::Values(ChannelCase{"Transform", OBJ_TRANSFORM, MoveIt, TransformState},
                      ChannelCase{"Select", OBJ_SELECT, SelectIt, SelectState},
                      ChannelCase{"Normals", OBJ_NORMALS, SmoothIt, NormalsState},
                      ChannelCase{"NormalsSecondSetting", OBJ_NORMALS, ChangeSecondSetting, NormalsState},
                      ChannelCase{"SurfaceProperties", OBJ_SURFACE_PROPERTIES, FlipSurface, SurfaceState},
                      ChannelCase{"MaterialId", OBJ_MATERIAL_ID, RenumberParts, MaterialIdState},
                      ChannelCase{"ImageName", OBJ_IMAGE_NAME, RenameImage, ImageNameState},
                      ChannelCase{"ImageFromResources", OBJ_IMAGE_NAME, MarkFromResources, ImageNameState},
                      ChannelCase{"TextureParams", OBJ_TEXTURE_PARAMS, ReparamTexture, TxtParamsState},
                      ChannelCase{"LightMapParamsText", OBJ_TEXTURE_PARAMS, ReformatLightMap, TxtParamsState},
                      ChannelCase{"TexturePointers", OBJ_TEXTURE_POINTERS, DropTexture, TxtPointerState,
                                  MakeTxtInfoUndo},
                      ChannelCase{"PartTextures", OBJ_TEXTURE_POINTERS, DropTexture, TxtPointerState},
                      ChannelCase{"Materials", OBJ_MATERIALS, Recolour, MaterialState},
                      ChannelCase{"PartNames", OBJ_PARTS_NAMES, RenamePart, PartNameState}),
    zel::test::CaseName());

// ---- rules of single records

class ChannelRulesTest : public ChannelScene {};

TEST_F(ChannelRulesTest, TransformUndoWritesThroughTheSetter) {
    // Counts the calls to the virtual setter. obj is a local declared before rec, so the record
    // that points to it is released first.
    struct CountingObj : DuTrans {
        int sets = 0;
        void SetTransform(const CTransform& t) override {
            ++sets;
            DuTrans::SetTransform(t);
        }
    } obj;
    DuTrans* one[1] = {&obj};
    refptr<ObjUndo> rec(CreateTransformUndo(&scene));
    rec->AddObjs(one, 1);
    MoveIt(&obj);
    // MoveIt uses the setter too; its call is taken off so that the 3 below stands for one call
    // each from Undo, Redo and Restore.
    int setsByChange = obj.sets;
    rec->Undo(true);
    rec->Redo(true);
    rec->Restore(false);
    EXPECT_EQ(obj.sets - setsByChange, 3);
}

TEST_F(ChannelRulesTest, SurfacePropsKeepsOtherFlagBits) {
    DuTrans* o = AddQuad();
    o->surfFlags = 0x20000 | 0x5;
    refptr<ObjUndo> rec(CreateSurfacePropsUndo(&scene));
    rec->AddObjs(&o, 1);
    // The change turns 19 on and 17 off, and touches bit 3, which the record does not own.
    o->surfFlags = 0x80000 | 0x8 | 0x5;
    rec->Undo(false);
    // The flags went from 0x20005 to 0x8000D. The undo turns bit 19 off and 17 on again and leaves
    // bit 3 as the change set it, which gives 0x2000D. Writing back the whole saved word would
    // give 0x20005 and lose bit 3.
    EXPECT_EQ(o->surfFlags, 0x20000u | 0x8u | 0x5u);
    rec->Redo(false);
    EXPECT_EQ(o->surfFlags, 0x80000u | 0x8u | 0x5u);
}

// The names differ in the case of one letter. A comparison that ignored case would find nothing
// changed and give null.
TEST_F(ChannelRulesTest, ImageNameComparesLetterCase) {
    DuTrans* o = AddQuad();
    o->parts[0].SetTexture(NewTxt("Wood.jpg"));
    refptr<ObjUndo> rec(CreateImageNameUndo(&scene));
    rec->AddObjs(&o, 1);
    o->parts[0].GetTxt(TXT_TEXTURE)->name = "wood.jpg";
    EXPECT_TRUE(rec->RemoveUnchanged());
}

// One texture serves two objects in different slots, as the texture of a and the bump map of b, so
// the record must look beyond TXT_TEXTURE to find b.
TEST_F(ChannelRulesTest, SharedTextureKeepsEveryUserAndDropsTheRest) {
    DuTrans* a = AddQuad();
    DuTrans* b = AddQuad();
    DuTrans* c = AddQuad();
    TxtInfo* shared = NewTxt("shared");
    a->parts[0].SetTexture(shared);
    b->parts[0].SetTxt(TXT_BUMPMAP, shared);
    c->parts[0].SetTexture(NewTxt("own"));
    refptr<ImageNameUndo> rec(new ImageNameUndo(&scene));
    rec->AddObjs(All().Items(), 3);
    ASSERT_EQ(rec->GetTextures().Count(), 2); // one value for the shared texture
    shared->name = "changed";
    // The texture of c is unchanged, so its value goes and c with it. Both a and b stay, because
    // an object counts as changed when a texture it uses has changed.
    ASSERT_TRUE(rec->RemoveUnchanged());
    EXPECT_EQ(rec->GetTextures().Count(), 1);
    ASSERT_EQ(rec->GetObjs().Count(), 2);
    EXPECT_EQ(rec->GetObjs()[0], a);
    EXPECT_EQ(rec->GetObjs()[1], b);
    scene.ClearRecords();
    rec->Undo(true);
    EXPECT_EQ(shared->name.str(), "shared");
    ASSERT_EQ(scene.ObjsChanges().size(), 1u);
    EXPECT_EQ(scene.ObjsChanges()[0].objs, (std::vector<DuTrans*>{a, b}));
}

// The texture-keyed records that exchange a value of the texture itself.
struct TxtRecordCase {
    const char* name;
    // A function pointer takes just a factory with this exact signature: one that returns a
    // pointer to a derived record would not convert.
    ObjUndo* (*create)(SceneHost*);
    void (*change)(TxtInfo*);
    std::string (*state)(TxtInfo*);
};

void PrintTo(const TxtRecordCase& c, std::ostream* os) {
    *os << c.name;
}

class TxtRecordTest : public ChannelScene, public ::testing::WithParamInterface<TxtRecordCase> {};

// No done guard: each Undo exchanges again, so two in a row leave the change in place.
TEST_P(TxtRecordTest, UndoneTwiceExchangesTwice) {
    DuTrans* o = AddQuad();
    TxtInfo* t = NewTxt("before");
    o->parts[0].SetTexture(t);
    refptr<ObjUndo> rec(GetParam().create(&scene));
    rec->AddObjs(&o, 1);
    std::string before = GetParam().state(t);
    GetParam().change(t);
    std::string after = GetParam().state(t);
    ASSERT_NE(before, after) << "the case's change must change its channel";
    // The exchanges alternate: the first gives the old state, the second the changed one, and the
    // Redo, as the third, the old one again. The number of calls decides the outcome here, not
    // their names.
    rec->Undo(false);
    EXPECT_EQ(GetParam().state(t), before);
    rec->Undo(false);
    EXPECT_EQ(GetParam().state(t), after);
    rec->Redo(false);
    EXPECT_EQ(GetParam().state(t), before);
}

// Restore writes the values saved before the change; nothing then differs, so the record prunes
// to null.
TEST_P(TxtRecordTest, RestoredRecordPrunesToNull) {
    DuTrans* o = AddQuad();
    TxtInfo* t = NewTxt("before");
    o->parts[0].SetTexture(t);
    refptr<ObjUndo> rec(GetParam().create(&scene));
    rec->AddObjs(&o, 1);
    std::string before = GetParam().state(t);
    GetParam().change(t);
    // Something must still differ at this point: it shows that the null at the end comes from
    // Restore and not from a record that held nothing.
    ASSERT_TRUE(rec->RemoveUnchanged());
    rec->Restore(false);
    EXPECT_EQ(GetParam().state(t), before);
    EXPECT_FALSE(rec->RemoveUnchanged());
}

std::string NameState(TxtInfo* t) {
    return t->name.str() + "/" + std::to_string(t->fromResources);
}
std::string ParamsState(TxtInfo* t) {
    return ParamsText(t->params);
}
void Rename(TxtInfo* t) {
    t->name = "after";
}
void FromResources(TxtInfo* t) {
    t->fromResources = 1;
}
// Both fields change together, so an undo that exchanged just the name would leave a mixed text,
// "before/1".
void RenameFromResources(TxtInfo* t) {
    t->name = "res:after";
    t->fromResources = 1;
}
void Requality(TxtInfo* t) {
    t->params.param1 = -3;
    t->params.quality = 40;
    t->params.defaultFormat = "mxn";
}

INSTANTIATE_TEST_SUITE_P(
    TextureValues, TxtRecordTest,
    ::testing::Values(TxtRecordCase{"ImageName", &CreateImageNameUndo, Rename, NameState},
                      TxtRecordCase{"FromResources", &CreateImageNameUndo, FromResources, NameState},
                      TxtRecordCase{"NameAndFromResources", &CreateImageNameUndo, RenameFromResources,
                                    NameState},
                      TxtRecordCase{"TextureParams", &CreateTxtParamsUndo, Requality, ParamsState}),
    zel::test::CaseName());

TEST_F(ChannelRulesTest, TextureSelectAnnouncesButKeepsSelection) {
    DuTrans* o = AddQuad();
    TxtInfo* t = NewTxt("t");
    o->parts[0].SetTexture(t);
    temp_refptr<ObjUndo> made = CreateSmartUndo(&scene, aryptr<DuTrans*>(&o, 1), OBJ_TEXTURE_SELECT);
    ASSERT_TRUE(made);
    refptr<ObjUndo> rec(std::move(made));
    t->selected = 1;
    // Pruning does compare the selection, 0 saved against 1 now, and keeps the record; it is the
    // Undo below that leaves the value alone.
    ASSERT_TRUE(rec->RemoveUnchanged());
    scene.ClearRecords();
    rec->Undo(true);
    EXPECT_EQ(t->selected, 1);
    ASSERT_EQ(scene.ChannelRequests().size(), 1u);
    EXPECT_EQ(scene.ChannelRequests()[0].channels, OBJ_TEXTURE_SELECT);
    ASSERT_EQ(scene.ObjsChanges().size(), 1u);
    EXPECT_EQ(scene.ObjsChanges()[0].channels, OBJ_TEXTURE_SELECT);
    // Restore does write the saved byte back.
    rec->Restore(false);
    EXPECT_EQ(t->selected, 0);
    // Set to 1 again so that it differs from the saved 0: the null from AddIt then cannot come
    // from an unchanged record. This record is not filed even when it holds a change.
    t->selected = 1;
    EXPECT_FALSE(rec->AddIt(true, 1));
    EXPECT_EQ(undoHost->GetNumUndos(), 0);
}

TEST_F(ChannelRulesTest, NormalsBehindHistoryKeepOnlyTheSettings) {
    DuTrans* o = AddQuad();
    StubHistory history;
    o->SetHistory(&history, false);
    o->norms.angle = 30;
    refptr<NormalsUndo> rec(new NormalsUndo(&scene));
    rec->AddObjs(&o, 1);
    EXPECT_FALSE(rec->GetValues()[0].normalsValid);
    // Normals computed meanwhile are no change of the record's; the angle is.
    o->norms.normals.Add(FVector(0, 0, 1));
    o->norms.normalsValid = true;
    EXPECT_FALSE(rec->RemoveUnchanged());
    // The record pruned to null and is filled again. It takes o with angle 30 and, because of the
    // history, with normalsValid false although the flag of the object is now true.
    rec->AddObjs(&o, 1);
    o->norms.angle = 60;
    ASSERT_TRUE(rec->RemoveUnchanged());
    rec->Undo(false);
    EXPECT_EQ(o->norms.angle, 30);
    // Undo marks the normals as not valid but leaves the array with its one entry, so a reader
    // must go by the flag and not by the count.
    EXPECT_FALSE(o->norms.normalsValid);
    EXPECT_EQ(o->norms.normals.Count(), 1);
    // The second setting is saved and compared behind a history too.
    refptr<NormalsUndo> again(new NormalsUndo(&scene));
    again->AddObjs(&o, 1);
    o->norms.second = 4;
    ASSERT_TRUE(again->RemoveUnchanged());
    again->Undo(false);
    EXPECT_EQ(o->norms.second, 0);
    EXPECT_EQ(o->norms.angle, 30);
    again->Redo(false);
    EXPECT_EQ(o->norms.second, 4);
    // Detach before history leaves scope: o belongs to the fixture and outlives this local.
    o->SetHistory(nullptr, false);
}

TEST_F(ChannelRulesTest, TxtInfoUndoSavedTextures) {
    DuTrans* o = AddQuad(2);
    DuTrans* stranger = AddQuad();
    TxtInfo* t = NewTxt("t");
    o->parts[1].SetTexture(t);
    refptr<TxtInfoUndo> rec(CreateTxtInfoUndo(&scene));
    rec->AddObjs(&o, 1);
    EXPECT_EQ(rec->GetSavedTexture(o, 1), t);
    // Null has three causes here: part 0 had no texture, index 2 is past the two saved parts, and
    // stranger was not added to the record. The result does not tell them apart.
    EXPECT_EQ(rec->GetSavedTexture(o, 0), nullptr);
    EXPECT_EQ(rec->GetSavedTexture(o, 2), nullptr);
    EXPECT_EQ(rec->GetSavedTexture(stranger, 0), nullptr);
    // SwapAll exchanges without notices and without changing the direction.
    o->parts[1].SetTexture(nullptr);
    scene.ClearRecords();
    // The slot holds null and the record t; they trade places, so a second call would empty the
    // slot again. DoneQ stays true, so the swap does not count as an undo.
    rec->SwapAll();
    EXPECT_EQ(o->parts[1].GetTxt(TXT_TEXTURE), t);
    EXPECT_TRUE(rec->DoneQ());
    EXPECT_TRUE(scene.Calls().empty());
}

TEST_F(ChannelRulesTest, TxtInfoUndoSurvivesPartCountChanges) {
    DuTrans* o = AddQuad(2);
    TxtInfo* t = NewTxt("t");
    o->parts[1].SetTexture(t);
    refptr<TxtInfoUndo> rec(CreateTxtInfoUndo(&scene));
    rec->AddObjs(&o, 1);
    // A part more than saved: the extra part is left alone and the count change is a change.
    o->parts.AddPart().SetTexture(NewTxt("extra"));
    o->parts[0].SetTexture(t);
    ASSERT_TRUE(rec->RemoveUnchanged());
    // Two parts were saved, an empty one and t; the object now has t, t and extra. The exchange
    // covers parts 0 and 1, which leaves the object with empty, t and extra, and the record with t
    // and t.
    rec->Undo(false);
    EXPECT_EQ(o->parts[0].GetTxt(TXT_TEXTURE), nullptr);
    EXPECT_EQ(o->parts[2].GetTxt(TXT_TEXTURE)->name.str(), "extra");
    // Fewer parts than saved: only the parts that remain are exchanged.
    o->parts.list.SetCount(1);
    rec->Redo(false);
    EXPECT_EQ(o->parts[0].GetTxt(TXT_TEXTURE), t);
    rec->Restore(false);
    EXPECT_EQ(o->parts.Count(), 1);
}

TEST_F(ChannelRulesTest, MaterialIdReplacesABorrowedBuffer) {
    DuTrans* o = AddQuad(2);
    refptr<ObjUndo> rec(CreateMaterialIdUndo(&scene));
    rec->AddObjs(&o, 1);
    uint32_t outside[2] = {1, 1};
    o->parts.faceParts.Borrow(outside, 2);
    // Restore has to give faceParts storage of its own. Copying into the borrowed buffer would put
    // 0 into outside[0] and leave the object pointing at a local array.
    rec->Restore(false);
    EXPECT_FALSE(o->parts.faceParts.BorrowedQ());
    EXPECT_EQ(o->parts.faceParts[0], 0u);
    EXPECT_EQ(outside[0], 1u);
}

} // namespace
} // namespace zel::test

namespace zel::test {
namespace {

// Smart undo over several channels of real objects, filed and undone through the undo host: one
// pre-notice and one notice with the union of the channels that changed.
TEST_F(ChannelRulesTest, SeveralChannelsUndoneAsOneStep) {
    DuTrans* a = AddQuad(2);
    DuTrans* b = AddQuad(2);
    temp_refptr<ObjUndo> rec = CreateSmartUndo(&scene, All(), OBJ_TRANSFORM | OBJ_SELECT | OBJ_MATERIALS);
    ASSERT_TRUE(rec);
    MoveIt(a);
    SelectIt(b);
    // Materials asked for but left alone: that record is pruned away.
    ASSERT_TRUE(rec->AddIt(true, 12));
    ASSERT_EQ(undoHost->GetNumUndos(), 1);
    scene.ClearRecords();
    EXPECT_TRUE(undoHost->Undo());
    // b was not moved, so its transform stands for the start state of a; this relies on AddQuad
    // giving both the same transform.
    EXPECT_EQ(TransformState(a), TransformState(b));
    EXPECT_EQ(b->selected, 0);
    ASSERT_EQ(scene.ChannelRequests().size(), 1u);
    EXPECT_EQ(scene.ChannelRequests()[0].channels, OBJ_TRANSFORM | OBJ_SELECT);
    ASSERT_EQ(scene.ObjsChanges().size(), 1u);
    EXPECT_EQ(scene.ObjsChanges()[0].channels, OBJ_TRANSFORM | OBJ_SELECT);
    EXPECT_EQ(scene.ObjsChanges()[0].objs, (std::vector<DuTrans*>{a, b}));
    EXPECT_TRUE(undoHost->Redo());
    EXPECT_EQ(b->selected, 1);
    EXPECT_EQ(a->GetTransform().scale, 2.0f);
}

} // namespace
} // namespace zel::test

namespace zel::test {
namespace {

// The normals record counts the arrays inside its saved values too.
TEST_F(ChannelRulesTest, NormalsMemoryCountsTheSavedArrays) {
    DuTrans* bare = AddQuad();
    DuTrans* full = AddQuad();
    full->norms.smoothIds = TAry<uint32_t>{1, 2};
    full->norms.faceNormals = TAry<FVector>{FVector(0, 0, 1), FVector(0, 0, 1)};
    full->norms.faceNormalsValid = true;
    full->norms.normals = TAry<FVector>{FVector(0, 0, 1), FVector(0, 1, 0), FVector(1, 0, 0)};
    full->norms.normIdx = TAry<IVector>{IVector(0, 1, 2), IVector(0, 2, 1)};
    full->norms.normalsValid = true;
    // Builds a fresh record for each object. The counters are set to zero first because
    // AddMemUsage adds to what it gets and the callers pass uninitialised variables. allocated has
    // to be passed but is not checked.
    auto usage = [this](DuTrans* o, double& used, double& blocks) {
        refptr<ObjUndo> rec(CreateNormalsUndo(&scene));
        rec->AddObjs(&o, 1);
        double allocated = 0;
        used = blocks = 0;
        rec->AddMemUsage(used, allocated, blocks);
    };
    double bareUsed, bareBlocks, fullUsed, fullBlocks;
    usage(bare, bareUsed, bareBlocks);
    usage(full, fullUsed, fullBlocks);
    // In bytes, at 4 a number: 8 for two ids, 24 for two face normals, 36 for three normals and 24
    // for two index triples, 92 together.
    EXPECT_DOUBLE_EQ(fullUsed - bareUsed, 2 * 4 + 2 * 12 + 3 * 12 + 2 * 12);
    // The block count is the same for empty and filled arrays, so an array counts as a block
    // whether or not it holds anything; the 4 matches the four arrays in norms.
    EXPECT_DOUBLE_EQ(bareBlocks, 2 + 4);
    EXPECT_DOUBLE_EQ(fullBlocks, bareBlocks);
}

} // namespace
} // namespace zel::test
