// Face properties: SetSelectedFacesProperties over the scene's selected objects (parts changed in
// place or split, objects without a selection left alone, history objects replaced by copies, one
// undo step), and the table of ChannelsForSetProperties.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/mesh/MeshCopy.h"
#include "tests/support/StubHistory.h"
#include "tests/undo/SelectionScene.h"
#include "undo/FaceProps.h"
#include "undo/PartMask.h"

namespace zel::test {
namespace {

// Paints parts of small two-part grids red through SetSelectedFacesProperties and reads the
// outcome back from the faces, the part count and the undo host. A scene test gives its grids to
// the scene with InScene, may mark faces by flag or vertex weight, and then calls Run; RedFaces
// tells which faces were reached. The parameter table asks ChannelsForSetProperties about the same
// grid without calling Run. Both halves rest on one distinction: a part whose faces all change is
// edited in place, while a part changed only in some faces is split.
const FVector kRed(1, 0, 0);

bool IsRed(const ObjPart* p) {
    return p && p->diffuse.x == 1 && p->diffuse.y == 0 && p->diffuse.z == 0;
}

// A 2 x 2 grid with parts 0 (faces 0..3, scene id 55) and 1 (faces 4..7).
DuTrans* NewTwoPartGrid() {
    // The grid leaves its owning pointer here, so the caller must hand the result to a new owner,
    // as the tests do through InScene.
    DuTrans* o = MakeGrid(2, 2).release();
    o->parts.AddPart().sceneId = 55;
    o->parts.AddPart();
    for (int f = 0; f < 8; ++f)
        o->parts.faceParts.Add(f < 4 ? 0u : 1u);
    return o;
}

// The ids of the faces whose part is red.
std::vector<int> RedFaces(DuTrans* o) {
    std::vector<int> out;
    // Runs over the id span, not the face list, so the result is in ascending id order and can be
    // compared with a sorted literal. Ids without a face give null and are skipped.
    for (int id = 0; id < o->GetFIndSpan(); ++id)
        if (DuFace* f = FaceById(o, id))
            if (IsRed(o->parts.GetPartOf(f))) out.push_back(id);
    return out;
}

ObjPart RedProps() {
    ObjPart p;
    p.diffuse = kRed;
    // The masks used with these properties name only the diffuse colour, so this id must never
    // arrive in an edited part; the split test checks that.
    p.sceneId = 99;
    return p;
}

const PartMask kDiffuse(PART_DIFFUSE);

// The scene owns its objects (OwningScene); objects are put in selected unless said otherwise.
class FacePropsTest : public OwningScene {
protected:
    void SetUp() override {
        // The selection is set up before the base class builds the scene.
        InitSelectionOnce();
        OwningScene::SetUp();
    }
    DuTrans* InScene(DuTrans* o, bool selected = true) { return OwningScene::InScene(o, selected); }
    void Run() { SetSelectedFacesProperties(&scene, RedProps(), kDiffuse, kCmd); }

    static constexpr int kCmd = 4711;
};

TEST_F(FacePropsTest, WithoutSelectionWholePartsChangeInPlace) {
    DuTrans* a = InScene(NewTwoPartGrid());
    Run();
    // Every face of both parts changes, so neither part has to be split and the count stays at 2.
    EXPECT_EQ(a->parts.Count(), 2);
    EXPECT_EQ(RedFaces(a), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(undoHost->GetNumUndos(), 1);
    EXPECT_EQ(undoHost->GetCmdId(0), kCmd);
    ASSERT_TRUE(undoHost->Undo());
    EXPECT_EQ(RedFaces(a), std::vector<int>());
}

TEST_F(FacePropsTest, WithoutSelectionFlaggedFacesKeepTheirPart) {
    DuTrans* a = InScene(NewTwoPartGrid());
    PutFlag(a, 1, FACE_FLAG_16, true);
    Run();
    // Part 0 holds faces 0 to 3, and the flag keeps face 1 out. Faces 0, 2 and 3 therefore move to
    // a new third part, while part 1 is changed whole and keeps its slot.
    EXPECT_EQ(a->parts.Count(), 3);
    EXPECT_EQ(RedFaces(a), (std::vector<int>{0, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(a->parts.GetFacePart(FaceById(a, 1)), 0);
    ASSERT_TRUE(undoHost->Undo());
    EXPECT_EQ(a->parts.Count(), 2);
    EXPECT_EQ(RedFaces(a), std::vector<int>());
}

TEST_F(FacePropsTest, SelectionSplitsPartsAndLeavesObjectsWithoutOne) {
    DuTrans* a = InScene(NewTwoPartGrid());
    DuTrans* b = InScene(NewTwoPartGrid());
    DuTrans* notSelected = InScene(NewTwoPartGrid(), false);
    for (int f = 4; f < 8; ++f)
        PutFlag(a, f, FACE_SELECTED, true); // all of part 1
    PutFlag(a, 0, FACE_SELECTED, true);     // some of part 0
    // PutFlag changes the face flags without going through the selection object, so it is told of
    // the change before the edit reads it.
    GetVertSel(a)->SelChanged();
    Run();
    EXPECT_EQ(RedFaces(a), (std::vector<int>{0, 4, 5, 6, 7}));
    ASSERT_EQ(a->parts.Count(), 3);
    const ObjPart* split = a->parts.GetPartOf(FaceById(a, 0));
    // Part 1 is selected whole and stays at index 1; only face 0 leaves part 0, so the one new
    // part is appended at index 2.
    EXPECT_EQ(split, &a->parts[2]);
    EXPECT_EQ(split->sceneId, 0u); // not the old part's 55, not the props' 99
    EXPECT_EQ(a->parts[0].sceneId, 55u);
    // b is in the selected set but has no face selected. Because a has a selection, b is left
    // alone instead of being painted whole.
    EXPECT_EQ(RedFaces(b), std::vector<int>());
    EXPECT_EQ(RedFaces(notSelected), std::vector<int>());
    EXPECT_EQ(undoHost->GetNumUndos(), 1);
    ASSERT_TRUE(undoHost->Undo());
    EXPECT_EQ(a->parts.Count(), 2);
    EXPECT_EQ(RedFaces(a), std::vector<int>());
}

TEST_F(FacePropsTest, FacesTouchingASelectedVertexCount) {
    DuTrans* a = InScene(NewTwoPartGrid());
    SetWeights(a, {0, 0, 0, 0, 0, 0, 0, 0, 1}); // vertex 8: faces 6 and 7
    Run();
    EXPECT_EQ(RedFaces(a), (std::vector<int>{6, 7}));
}

TEST_F(FacePropsTest, HistoryObjectIsReplacedByAnEditedCopy) {
    DuTrans* a = InScene(NewTwoPartGrid());
    a->SetHistory(new StubHistory, true);
    PutFlag(a, 5, FACE_SELECTED, true);
    GetVertSel(a)->SelChanged();
    Run();
    // The edit lands in a copy that takes the object's place in the scene, and the copy carries no
    // history. The original keeps its old colours, which is what lets undo simply swap it back.
    EXPECT_FALSE(InSceneQ(a));
    ASSERT_EQ(scene.Objects().size(), 1u);
    DuTrans* copy = scene.Objects()[0];
    EXPECT_FALSE(copy->HasHistoryQ());
    EXPECT_EQ(RedFaces(copy), std::vector<int>{5});
    EXPECT_EQ(RedFaces(a), std::vector<int>());
    EXPECT_EQ(undoHost->GetNumUndos(), 1);
    ASSERT_TRUE(undoHost->Undo());
    EXPECT_TRUE(InSceneQ(a));
    EXPECT_FALSE(InSceneQ(copy));
}

TEST_F(FacePropsTest, NothingSelectedStillClosesTheGroup) {
    InScene(NewTwoPartGrid(), false);
    Run();
    // Accepts either no step or one step, so the test does not fix whether a group without edits
    // is kept.
    EXPECT_LE(undoHost->GetNumUndos(), 1);
}

// ---- ChannelsForSetProperties ----------------------------------------------------------------------

struct ChannelCase {
    const char* name;
    std::function<void(DuTrans*)> setup;
    std::function<ObjPart()> props;
    PartMask mask;
    // When true, an object without a selection contributes no channels; when false, it counts as
    // wholly changed.
    bool selectedOnly;
    ObjMask expect;
};

// Lets GoogleTest print the row by its name when a case fails.
std::ostream& operator<<(std::ostream& os, const ChannelCase& c) {
    return os << c.name;
}

void NoSetup(DuTrans*) {}
void Flag16OnFace1(DuTrans* o) {
    PutFlag(o, 1, FACE_FLAG_16, true);
}
// Coordinates shared by both parts: the indices are not per part.
void SharedCoordsAndFlag16(DuTrans* o) {
    Flag16OnFace1(o);
    // Three coordinates, and every face refers to entries 0, 1 and 2, so faces 0 to 3 and faces 4
    // to 7 use the same entries. Splitting part 0 then touches the coordinates too, hence the
    // extra channel in this row.
    for (int k = 0; k < 3; ++k)
        o->tcoords.Add(FPoint(float(k), 0));
    for (int f = 0; f < 8; ++f)
        o->tcIdx.Add(IVector(0, 1, 2));
}
void WithHistory(DuTrans* o) {
    o->SetHistory(new StubHistory, true);
}
void SelectFace0(DuTrans* o) {
    PutFlag(o, 0, FACE_SELECTED, true);
    GetVertSel(o)->SelChanged();
}
void SelectPart1(DuTrans* o) {
    for (int f = 4; f < 8; ++f)
        PutFlag(o, f, FACE_SELECTED, true);
    GetVertSel(o)->SelChanged();
}
ObjPart Named() {
    ObjPart p;
    p.name = "new";
    return p;
}
ObjPart Defaults() {
    return ObjPart();
}

class FacePropsChannels : public FacePropsTest, public ::testing::WithParamInterface<ChannelCase> {};

TEST_P(FacePropsChannels, ForOneObject) {
    const ChannelCase& c = GetParam();
    DuTrans* a = InScene(NewTwoPartGrid());
    c.setup(a);
    EXPECT_EQ(ChannelsForSetProperties(a, c.props(), c.mask, c.selectedOnly), c.expect);
}

// Expected when some but not all faces of a part change, as with face 1 flagged or face 0 selected
// alone.
const ObjMask kSplit = OBJ_MATERIAL_ID | OBJ_PART_DATA;

// Rows differ from WholePartsDiffuse in one or two settings, so a failing row points at the
// condition that went wrong. AlreadyCompatible asks for values the fresh parts already have and so
// expects no channel at all.
INSTANTIATE_TEST_SUITE_P(
    Table, FacePropsChannels,
    ::testing::Values(
        ChannelCase{"WholePartsDiffuse", &NoSetup, &RedProps, kDiffuse, false, OBJ_MATERIALS},
        ChannelCase{"WholePartsName", &NoSetup, &Named, PartMask(PART_NAME), false, OBJ_PARTS_NAMES},
        ChannelCase{"AlreadyCompatible", &NoSetup, &Defaults, kDiffuse, false, OBJ_NONE},
        ChannelCase{"SplitByFlag16", &Flag16OnFace1, &RedProps, kDiffuse, false, kSplit},
        ChannelCase{"SplitWithSharedCoords", &SharedCoordsAndFlag16, &RedProps, kDiffuse, false,
                    kSplit | OBJ_TEXTURE_COORDS},
        ChannelCase{"HistoryAddsReplace", &WithHistory, &RedProps, kDiffuse, false,
                    OBJ_REPLACE | OBJ_MATERIALS},
        ChannelCase{"SelectedOnlyWithoutSelection", &NoSetup, &RedProps, kDiffuse, true, OBJ_NONE},
        ChannelCase{"SelectedOnlyPartialPart", &SelectFace0, &RedProps, kDiffuse, true, kSplit},
        ChannelCase{"SelectedOnlyWholePart", &SelectPart1, &RedProps, kDiffuse, true, OBJ_MATERIALS}),
    [](const ::testing::TestParamInfo<ChannelCase>& i) { return std::string(i.param.name); });

TEST_F(FacePropsTest, ChannelsForAListUseTheListsSelection) {
    DuTrans* a = InScene(NewTwoPartGrid());
    DuTrans* b = InScene(NewTwoPartGrid());
    b->SetHistory(new StubHistory, true);
    DuTrans* both[2] = {a, b};
    // No selection: every object counts, b adds Replace.
    EXPECT_EQ(ChannelsForSetProperties(aryptr<DuTrans*>(both, 2), RedProps(), kDiffuse),
              OBJ_MATERIALS | OBJ_REPLACE);
    // a has a selection: b, without one, counts no more.
    SelectFace0(a);
    // Replace disappears together with b, and face 0 is only one of the four faces of part 0, so
    // the split channels take the place of OBJ_MATERIALS.
    EXPECT_EQ(ChannelsForSetProperties(aryptr<DuTrans*>(both, 2), RedProps(), kDiffuse), kSplit);
    EXPECT_EQ(ChannelsForSetProperties(aryptr<DuTrans*>(), RedProps(), kDiffuse), OBJ_NONE);
}

} // namespace
} // namespace zel::test
