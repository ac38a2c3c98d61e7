// Replacing and inserting objects: the list replacement, the replace record, insertion into free
// space with its undo step, deleting histories, splitting texture coordinates per part and adding
// parts to the scene's texture object.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "framework/CmdNames.h"
#include "framework/TxtHost.h"
#include "meshedit/SceneHoleFinder.h"
#include "platform/core/mesh/MeshCopy.h"
#include "platform/core/mesh/ObjParts.h"
#include "tests/support/CaseNames.h"
#include "tests/support/StubHistory.h"
#include "tests/undo/ChannelScene.h"
#include "undo/ChannelUndo.h"
#include "undo/ManyUndoes.h"
#include "undo/ReplaceObjs.h"
#include "undo/ReplaceUndo.h"
#include "undo/UndoRegistry.h"

namespace zel::test {
namespace {

// ---------------------------------------------------------------- list replacement

struct ListCase {
    const char* name;
    std::vector<int> list, removed, added, want; // indices into a pool of objects
};

// GoogleTest finds this overload through the namespace of ListCase and prints the case name on a
// failure, where it would otherwise dump the bytes of the struct.
void PrintTo(const ListCase& c, std::ostream* os) {
    *os << c.name;
}

class ReplaceObjsList : public testing::TestWithParam<ListCase> {
protected:
    DuTrans* P(int i) { return &pool[i]; } // pool order is address order
    DuTrans pool[6];
};

TEST_P(ReplaceObjsList, RemovesEveryOccurrenceAndAppends) {
    const ListCase& c = GetParam();
    PtrTAry<DuTrans> list;
    for (int i : c.list)
        list.Add(P(i));
    std::vector<DuTrans*> removed, added;
    // The cases list their removed indices in rising order, and as the pool is one array the
    // pointers passed on rise as well. A binary search over them depends on such an order, so a
    // new case should keep to it.
    for (int i : c.removed)
        removed.push_back(P(i));
    for (int i : c.added)
        added.push_back(P(i));
    ReplaceObjs(list, aryptr<DuTrans*>(removed.data(), int(removed.size())),
                aryptr<DuTrans*>(added.data(), int(added.size())));
    std::vector<DuTrans*> want;
    for (int i : c.want)
        want.push_back(P(i));
    EXPECT_EQ(std::vector<DuTrans*>(list.begin(), list.end()), want);

    // The scene-element form gives the same answer.
    TAry<SceneElem*> elems;
    // The pool objects are no scene elements; the cast passes on their addresses alone. This holds
    // as long as ReplaceSceneElems compares and moves the pointers without looking at what they
    // point to.
    for (int i : c.list)
        elems.Add(reinterpret_cast<SceneElem*>(P(i)));
    std::vector<SceneElem*> er, ea;
    for (DuTrans* t : removed)
        er.push_back(reinterpret_cast<SceneElem*>(t));
    for (DuTrans* t : added)
        ea.push_back(reinterpret_cast<SceneElem*>(t));
    aryptr<SceneElem*> erv(er.data(), int(er.size())), eav(ea.data(), int(ea.size()));
    ReplaceSceneElems(elems, erv, eav);
    // The count is asserted first, because the loop below indexes the expected list with the
    // length of the actual one.
    ASSERT_EQ(elems.Count(), int(want.size()));
    for (int i = 0; i < elems.Count(); ++i)
        EXPECT_EQ(reinterpret_cast<DuTrans*>(elems[i]), want[size_t(i)]);
}

// In the case with several removed, 5, 0, 3, 1, 4, 2 loses 1, 2 and 4 and keeps the order 5, 0, 3;
// then 0 is appended although it is already there. Added objects are thus not checked for
// duplicates.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReplaceObjsList,
    testing::Values(ListCase{"NothingRemovedOnlyAppends", {0, 1}, {}, {2}, {0, 1, 2}},
                    ListCase{"EmptyListOnlyAppends", {}, {0}, {1}, {1}},
                    ListCase{"OneRemovedTakesEveryOccurrence", {0, 1, 0, 2, 0}, {0}, {}, {1, 2}},
                    ListCase{
                        "SeveralRemovedByBinarySearch", {5, 0, 3, 1, 4, 2}, {1, 2, 4}, {0}, {5, 0, 3, 0}},
                    ListCase{"RemovedNotInList", {0, 1}, {2, 3, 4, 5}, {}, {0, 1}},
                    ListCase{"FirstAndLastOfRemoved", {5, 4, 3, 0}, {0, 3, 5}, {1, 2}, {4, 1, 2}}),
    zel::test::CaseName());

TEST(ReplaceObjsGrowth, GrowsToTwiceTheCapacity) {
    DuTrans a, b, c;
    PtrTAry<DuTrans> list;
    // The reserved space is full after two objects, so appending the third has to grow the list:
    // to 2 * 2 = 4 places, and not to the three that are needed.
    list.Reserve(2);
    list.Add(&a);
    list.Add(&b);
    DuTrans* more[1] = {&c};
    ReplaceObjs(list, aryptr<DuTrans*>(), aryptr<DuTrans*>(more, 1));
    EXPECT_EQ(list.Count(), 3);
    EXPECT_EQ(list.Capacity(), 4);
}

// ---------------------------------------------------------------- scene operations

// A closed unit cube [0,1]^3 moved by `at`, built from 12 triangles.
DuTrans* NewCube(FVector at = FVector(0, 0, 0)) {
    auto* obj = new DuTrans;
    FVector pos[8];
    // The bits of i give the corner: bit 0 is x, bit 1 is y and bit 2 is z. Corner 5, binary 101,
    // is therefore (1, 0, 1) before the offset is added.
    for (int i = 0; i < 8; ++i)
        pos[i] = FVector(float(i & 1), float((i >> 1) & 1), float((i >> 2) & 1)) + at;
    // Each side is two triangles wound to face outwards. The first, 0, 2, 1, lies in the plane z =
    // 0 and its normal points to -z. Each edge is shared by two triangles that run along it in
    // opposite directions, which is what makes the cube closed.
    const uint32_t idx[36] = {0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4,
                              2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5};
    obj->BuildFromTriangles(aryptr<const FVector>(pos, 8), aryptr<const uint32_t>(idx, 36));
    return obj;
}

// Objects made with new belong to the scene once added (OwningScene).
class SceneOpsTest : public OwningScene {
protected:
    static FVector Trans(DuTrans* o) { return o->GetTransform().trans; }
    // The components are compared within a few units in the last place, because offsets such as
    // 0.501f * 2.0f are not exact decimal values.
    static void ExpectVec(const FVector& got, const FVector& want) {
        EXPECT_FLOAT_EQ(got.x, want.x);
        EXPECT_FLOAT_EQ(got.y, want.y);
        EXPECT_FLOAT_EQ(got.z, want.z);
    }
    // Inserts the objects and files the step, as a command would.
    void InsertAndFile(std::vector<DuTrans*> fresh, bool deselect, bool group) {
        // InsertAndPlaceObjs changes the scene right away and returns the step without filing it,
        // so the undo host knows nothing of it until AddUndo.
        temp_refptr<IUndoInfo> step =
            InsertAndPlaceObjs(&scene, aryptr<DuTrans*>(fresh.data(), int(fresh.size())), deselect, group);
        // A failed ASSERT leaves this helper and not the test that called it, so the checks after
        // the call still run.
        ASSERT_TRUE(step);
        undoHost->AddUndo(step.get(), 5);
    }
    // Each pair is compared once, by the boxes after the objects' transforms. Cubes placed side by
    // side start 1.002 apart and are 1 long, which leaves a gap of 0.002 between their boxes.
    void ExpectNoOverlap() {
        auto all = scene.Objects();
        for (size_t i = 0; i < all.size(); ++i)
            for (size_t j = i + 1; j < all.size(); ++j)
                EXPECT_FALSE(SceneHoleFinder::OverlapQ(SceneHoleFinder::GetXFormedBBox(all[i]),
                                                       SceneHoleFinder::GetXFormedBBox(all[j])))
                    << i << " " << j;
    }
};

TEST_F(SceneOpsTest, ReplaceWithUndoSwapsAndIsNullWithoutAChange) {
    DuTrans* a = InScene(NewCube());
    DuTrans* b = InScene(NewCube());
    DuTrans* d = NewCube();
    // With nothing to remove and nothing to add there is no change to record, so the result is
    // null and callers must test for it.
    EXPECT_FALSE(ReplaceObjsWithUndo(&scene, aryptr<DuTrans*>(), aryptr<DuTrans*>()));

    temp_refptr<ObjUndo> rec = ReplaceObjsWithUndo(&scene, aryptr<DuTrans*>(&b, 1), aryptr<DuTrans*>(&d, 1));
    ASSERT_TRUE(rec);
    // The new object is appended at the end and does not take over the place of the removed one;
    // with just two objects the two look alike here.
    EXPECT_EQ(scene.Objects(), (std::vector<DuTrans*>{a, d}));
    EXPECT_EQ(undoHost->GetNumUndos(), 0); // neither filed ...
    undoHost->AddUndo(rec.get(), 9);
    // The test lets go of its reference, so the undo and redo that follow depend on the one the
    // undo host keeps.
    rec = temp_refptr<ObjUndo>();
    ASSERT_TRUE(undoHost->Undo());
    EXPECT_TRUE(InSceneQ(b));
    EXPECT_FALSE(InSceneQ(d));
    ASSERT_TRUE(undoHost->Redo());
    EXPECT_TRUE(InSceneQ(d));
    EXPECT_FALSE(InSceneQ(b));
}

// Unit cubes inserted one call at a time onto the spot of a unit cube: +x first, then the places
// that fill a 2 x 2 square (the finder's rule: the smallest largest extent, the first on ties).
TEST_F(SceneOpsTest, SuccessiveInsertsNeverOverlapAndTakeExactOffsets) {
    InScene(NewCube(), true);
    // The first insert makes the whole 2.002 by 1. A second one further along x would make it
    // 3.004 long, so y is taken and gives 2.002 by 2.002; the third fits into the free corner
    // without enlarging it.
    const float s = 0.501f * 2.0f;
    const std::vector<FVector> want = {{s, 0, 0}, {0, s, 0}, {s, s, 0}};
    for (const FVector& w : want) {
        DuTrans* c = NewCube();
        InsertAndFile({c}, false, false);
        ExpectVec(Trans(c), w);
        EXPECT_TRUE(InSceneQ(c));
        // Inserted objects arrive selected, even when the call does not ask for the old selection
        // to be cleared.
        EXPECT_EQ(c->selected, 1);
    }
    ExpectNoOverlap();
    EXPECT_EQ(scene.Objects().size(), 4u);
}

TEST_F(SceneOpsTest, ObjectsOfOneCallAvoidEachOther) {
    InScene(NewCube());
    DuTrans* c1 = NewCube();
    DuTrans* c2 = NewCube();
    // The second cube has to avoid the first although both arrive in the same call, so each
    // placement must take the ones before it into account. The positions are the same as with two
    // separate calls.
    InsertAndFile({c1, c2}, false, false);
    const float s = 0.501f * 2.0f;
    ExpectVec(Trans(c1), FVector(s, 0, 0));
    ExpectVec(Trans(c2), FVector(0, s, 0));
    ExpectNoOverlap();
}

TEST_F(SceneOpsTest, WithoutDeselectTheStepIsFitThenReplace) {
    DuTrans* old = InScene(NewCube(), true);
    DuTrans* c = NewCube();
    temp_refptr<IUndoInfo> step = InsertAndPlaceObjs(&scene, aryptr<DuTrans*>(&c, 1), false, false);
    auto* many = dynamic_cast<ManyUndoes*>(step.get());
    ASSERT_NE(many, nullptr);
    // The list holds the fitting first and the replacement second. The order matters because the
    // members are undone from last to first, so the object leaves the scene before the fitting is
    // taken back.
    ASSERT_EQ(many->GetUndos().Count(), 2);
    EXPECT_NE(dynamic_cast<FitToScreenUndo*>(many->GetUndos()[0]), nullptr);
    EXPECT_NE(dynamic_cast<ObjReplaceUndo*>(many->GetUndos()[1]), nullptr);
    EXPECT_EQ(old->selected, 1);
    EXPECT_EQ(scene.FitToScreenCount(), 1);
    undoHost->AddUndo(step.get(), 5);
}

TEST_F(SceneOpsTest, WithDeselectTheSelectionComesFirstAndUndoesLast) {
    DuTrans* old = InScene(NewCube(), true);
    DuTrans* c = NewCube();
    temp_refptr<IUndoInfo> step = InsertAndPlaceObjs(&scene, aryptr<DuTrans*>(&c, 1), true, false);
    auto* many = dynamic_cast<ManyUndoes*>(step.get());
    ASSERT_NE(many, nullptr);
    ASSERT_EQ(many->GetUndos().Count(), 3);
    EXPECT_NE(dynamic_cast<SelectUndo*>(many->GetUndos()[0]), nullptr);
    EXPECT_NE(dynamic_cast<FitToScreenUndo*>(many->GetUndos()[1]), nullptr);
    EXPECT_NE(dynamic_cast<ObjReplaceUndo*>(many->GetUndos()[2]), nullptr);
    // Clearing the selection affects the objects that were already there; the inserted cube is
    // selected all the same.
    EXPECT_EQ(old->selected, 0);
    EXPECT_EQ(c->selected, 1);
    undoHost->AddUndo(step.get(), 5);
    step = temp_refptr<IUndoInfo>();

    // The records of the insertion are cleared, so the calls searched below can come from the undo
    // alone.
    scene.ClearRecords();
    ASSERT_TRUE(undoHost->Undo());
    EXPECT_FALSE(InSceneQ(c));
    EXPECT_EQ(old->selected, 1);
    // The insertion is taken back before the fitting is announced.
    const auto& calls = scene.Calls();
    // A search from the back that may start no later than position 0 can match just there, so this
    // tests whether the call begins with the name; the arguments after it are ignored.
    auto replace = std::find_if(calls.begin(), calls.end(),
                                [](const std::string& x) { return x.rfind("ReplaceSceneObjs", 0) == 0; });
    auto fit = std::find_if(calls.begin(), calls.end(),
                            [](const std::string& x) { return x.rfind("NotifyChannelsChanged", 0) == 0; });
    ASSERT_NE(replace, calls.end());
    ASSERT_NE(fit, calls.end());
    EXPECT_LT(replace - calls.begin(), fit - calls.begin());
    ASSERT_TRUE(undoHost->Redo());
    EXPECT_TRUE(InSceneQ(c));
    EXPECT_EQ(old->selected, 0);
}

TEST_F(SceneOpsTest, ObjectWithoutVerticesMovesOnlyWithAGroup) {
    InScene(NewCube());
    // An object without vertices has no extent that could collide, so on its own it stays at the
    // origin even though a cube is there.
    DuTrans* empty1 = new DuTrans;
    InsertAndFile({empty1}, false, false);
    ExpectVec(Trans(empty1), FVector(0, 0, 0));

    DuTrans* empty2 = new DuTrans;
    DuTrans* cube = NewCube();
    // As a group all objects take the same offset, so the empty one moves along with the cube. The
    // check that x + y is above zero rules out that the two agree merely because neither has
    // moved.
    InsertAndFile({empty2, cube}, false, true);
    ExpectVec(Trans(cube), Trans(empty2));
    EXPECT_GT(Trans(cube).x + Trans(cube).y, 0.0f);
    ExpectNoOverlap();
}

TEST_F(SceneOpsTest, GroupMovesByOneOffset) {
    InScene(NewCube());
    DuTrans* c1 = NewCube();
    // The offset goes into the vertex positions and not into the transform. Both cubes start with
    // equal transforms, so comparing the transforms afterwards shows whether they moved by the
    // same amount.
    DuTrans* c2 = NewCube(FVector(1, 0, 0));
    InsertAndFile({c1, c2}, false, true);
    // The group box [0,2]x[0,1]x[0,1] goes above the cube, centred on it in x (-0.5): that keeps
    // the whole at 2 x 2.002, where either x side would make it 3.003 long. All move alike.
    ExpectVec(Trans(c1), Trans(c2));
    ExpectNoOverlap();
    ExpectVec(Trans(c1), FVector(-0.5f, 0.501f * 2.0f, 0));
}

TEST_F(SceneOpsTest, DeleteHistoriesWithoutHistoriesDoesNothing) {
    InScene(NewCube(), true);
    scene.ClearRecords();
    EXPECT_FALSE(DeleteHistories(&scene, true));
    EXPECT_EQ(undoHost->GetNumUndos(), 0);
    // The complete list of calls is compared: a run that finds no history asks for the selected
    // objects and must not touch or notify the scene in any other way.
    EXPECT_EQ(scene.Calls(), (std::vector<std::string>{"CountObjs(selected, 1)"}));
}

TEST_F(SceneOpsTest, DeleteHistoriesReplacesTheSelectedHistoryObjectsAsOneStep) {
    DuTrans* plain = InScene(NewCube(), true);
    // Three objects tell the conditions apart: one is selected without a history, one is selected
    // with a history and one has a history but is not selected. Just the second meets both
    // conditions and is replaced.
    DuTrans* hist = InScene(NewCube(FVector(3, 0, 0)), true);
    DuTrans* unselected = InScene(NewCube(FVector(6, 0, 0)), false);
    hist->SetHistory(new StubHistory, true);
    unselected->SetHistory(new StubHistory, true);

    EXPECT_TRUE(DeleteHistories(&scene, true));
    ASSERT_EQ(undoHost->GetNumUndos(), 1);
    EXPECT_EQ(undoHost->GetCmdId(0), GetDeleteHistoriesCmdID());
    CmdInfo* info = GetCmdNames()->Find(GetDeleteHistoriesCmdID());
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->display_name.str(), "Delete Histories");
    std::vector<DuTrans*> now = scene.Objects();
    ASSERT_EQ(now.size(), 3u);
    EXPECT_FALSE(InSceneQ(hist));
    EXPECT_TRUE(InSceneQ(plain));
    EXPECT_TRUE(InSceneQ(unselected));
    // Replacements are appended to the scene's list, which makes the copy its last object.
    DuTrans* copy = now.back();
    EXPECT_EQ(copy->GetHistory(), nullptr);
    EXPECT_EQ(copy->GetNumFaces(), hist->GetNumFaces());
    // The copy must keep the place of the original. The cube was built at x = 3, so its box has to
    // start there again.
    ExpectVec(SceneHoleFinder::GetXFormedBBox(copy).min, FVector(3, 0, 0));

    ASSERT_TRUE(undoHost->Undo());
    EXPECT_TRUE(InSceneQ(hist));
    EXPECT_FALSE(InSceneQ(copy));
    ASSERT_TRUE(undoHost->Redo());
    EXPECT_TRUE(InSceneQ(copy));
}

// A quad of two parts whose faces share the diagonal's two coordinates.
DuTrans* NewSharedQuad() {
    DuTrans* o = MakeQuad(2).release();
    for (FPoint p : {FPoint(0, 0), FPoint(1, 0), FPoint(1, 1), FPoint(0, 1)})
        o->tcoords.Add(p);
    // The faces use the coordinates 0, 1, 2 and 0, 2, 3, so both refer to 0 and 2. As each face
    // belongs to another part, those two are what the split has to separate.
    o->tcIdx.Add(IVector(0, 1, 2));
    o->tcIdx.Add(IVector(0, 2, 3));
    return o;
}

TEST_F(SceneOpsTest, SplitTexCoordsMakesThemPerPartAsOneStep) {
    DuTrans* o = InScene(NewSharedQuad(), true);
    ASSERT_FALSE(AreTcIdxPerPart(o));
    // The split changes the arrays of the same object instead of replacing it, so the earlier
    // contents are copied here for the comparison after the undo.
    TAry<FPoint> coordsBefore = o->tcoords;
    TAry<IVector> idxBefore = o->tcIdx;

    EXPECT_TRUE(MakeTxtCoordsPerPart(&scene, true));
    EXPECT_TRUE(AreTcIdxPerPart(o));
    ASSERT_EQ(undoHost->GetNumUndos(), 1);
    EXPECT_EQ(undoHost->GetCmdId(0), GetSplitTxtCoordsCmdID());
    EXPECT_EQ(GetCmdNames()->Find(GetSplitTxtCoordsCmdID())->display_name.str(), "Split Texture Coordinates");
    TAry<FPoint> coordsAfter = o->tcoords;

    ASSERT_TRUE(undoHost->Undo());
    // Undo must bring back the number of coordinates as well as their values, since the
    // coordinates added by the split have to go again. The assert also keeps the loop within both
    // arrays.
    ASSERT_EQ(o->tcoords.Count(), coordsBefore.Count());
    for (int i = 0; i < coordsBefore.Count(); ++i) {
        EXPECT_EQ(o->tcoords[i].x, coordsBefore[i].x);
        EXPECT_EQ(o->tcoords[i].y, coordsBefore[i].y);
    }
    ASSERT_EQ(o->tcIdx.Count(), idxBefore.Count());
    ASSERT_TRUE(undoHost->Redo());
    EXPECT_TRUE(AreTcIdxPerPart(o));
    EXPECT_EQ(o->tcoords.Count(), coordsAfter.Count());
}

TEST_F(SceneOpsTest, SplitTexCoordsOnPerPartObjectsStopsAfterDeletingHistories) {
    DuTrans* o = InScene(NewCube(), true);
    o->SetHistory(new StubHistory, true);
    ASSERT_TRUE(AreTcIdxPerPart(o));
    // The result tells whether coordinates were split, not whether the scene changed. Deleting the
    // history comes first and is filed as a step of its own; after that nothing is left to split,
    // so the call returns false with one step on the undo host.
    EXPECT_FALSE(MakeTxtCoordsPerPart(&scene, true));
    ASSERT_EQ(undoHost->GetNumUndos(), 1); // only the step of deleting the history
    EXPECT_EQ(undoHost->GetCmdId(0), GetDeleteHistoriesCmdID());
    EXPECT_FALSE(MakeTxtCoordsPerPart(nullptr, true));
}

TEST_F(SceneOpsTest, SceneTexturesAppendCopiesOfTheParts) {
    temp_refptr<ITxtHost> made = CreateTxtHost(&scene);
    refptr<ITxtHost> txtHost(std::move(made));
    scene.SetTxtHost(txtHost.get());
    DuTrans* target = txtHost->GetTxtObject();
    target->parts.AddPart().name = "old";
    // The source has three parts and remains the test's own object, which is why the same one can
    // be used for both calls below.
    std::unique_ptr<DuTrans> src(MakeQuad(3));

    // A null source and a source without parts both give no record, so the texture object keeps
    // its single part.
    EXPECT_FALSE(AddSceneTexturesWithUndo(&scene, nullptr, false));
    std::unique_ptr<DuTrans> partless(new DuTrans);
    EXPECT_FALSE(AddSceneTexturesWithUndo(&scene, partless.get(), false));

    temp_refptr<ObjUndo> rec = AddSceneTexturesWithUndo(&scene, src.get(), false);
    ASSERT_TRUE(rec);
    // The one old part and the three of the source make four, with the new ones behind the old.
    ASSERT_EQ(target->parts.Count(), 4);
    std::vector<std::string> names;
    for (int i = 0; i < target->parts.Count(); ++i)
        names.push_back(target->parts.list[i].name.str());
    EXPECT_EQ(names, (std::vector<std::string>{"old", "p0", "p1", "p2"}));
    // The record was never filed, so the test undoes it directly. This also puts the texture
    // object back to one part for the second call.
    rec->Undo(true);
    ASSERT_EQ(target->parts.Count(), 1);
    EXPECT_EQ(target->parts.list[0].name.str(), "old");
    rec = temp_refptr<ObjUndo>();

    // With true the parts of the source take the place of the old ones, so three remain instead of
    // four; undoing brings the single old part back.
    temp_refptr<ObjUndo> swap = AddSceneTexturesWithUndo(&scene, src.get(), true);
    ASSERT_TRUE(swap);
    EXPECT_EQ(target->parts.Count(), 3);
    swap->Undo(true);
    EXPECT_EQ(target->parts.Count(), 1);
    swap = temp_refptr<ObjUndo>();
    // The texture host is local to this test while the scene belongs to the fixture, so the scene
    // is detached before the host is released.
    scene.SetTxtHost(nullptr);
}

} // namespace
} // namespace zel::test
