// Vertex and face selection: validation over a table of weight arrays, the selection operations
// with hidden faces, and the weights following the mesh model's edits (remap, resize, both
// duplications, edge splits, copies) with and without a recorder.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "platform/core/mesh/MeshCopy.h"
#include "tests/undo/SelectionScene.h"
#include "undo/ObjActionRecorderImpl.h"
#include "undo/UndoRegistry.h"
#include "undo/VListUndo.h"
#include "undo/VertSelImpl.h"

namespace zel::test {
namespace {

// NaN compares unequal to everything, itself included, so it is neither equal to nor greater than
// 0. The table uses it to show that such a weight does not count as selected.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// The 2 x 2 grid: vertices 0..8 (row by row), faces 0..7 (see MakeGrid).
class VertSelTest : public ::testing::Test {
protected:
    // The grid is built anew for each test and starts without a selection, which gets attached on
    // first use.
    void SetUp() override {
        InitSelectionOnce();
        obj = MakeGrid(2, 2);
    }
    DuTrans* O() { return obj.get(); }
    std::unique_ptr<DuTrans> obj;
};

// The two flags are allocated at start-up instead of being constants. If they shared a bit with
// each other or with the fixed flags, setting or clearing one would change the other.
TEST_F(VertSelTest, StartUpAllocatedTwoDistinctFaceFlags) {
    EXPECT_NE(ANY_VERT_SELECTED, 0);
    EXPECT_NE(FACE_SELECTED, 0);
    EXPECT_NE(ANY_VERT_SELECTED, FACE_SELECTED);
    EXPECT_EQ(ANY_VERT_SELECTED & int(FACE_FIXED_FLAGS), 0);
    EXPECT_EQ(FACE_SELECTED & int(FACE_FIXED_FLAGS), 0);
}

// The lookup by aggregate id does not create anything, so it can show the state before and after.
// The first query attaches the selection, and GetVertSel later hands out that same object instead
// of a second one.
TEST_F(VertSelTest, AnyQueryAttachesOneEmptySelection) {
    EXPECT_EQ(O()->GetAgg(VertSelImpl::GetAggID()), nullptr);
    EXPECT_FALSE(AnyVertsSelectedQ(O()));
    auto* agg = static_cast<VertSelImpl*>(O()->GetAgg(VertSelImpl::GetAggID()));
    ASSERT_NE(agg, nullptr);
    EXPECT_EQ(GetVertSel(O()), static_cast<VertSel*>(agg));
    EXPECT_EQ(agg->GetObj(), O());
    EXPECT_TRUE(RawWeights(O()).empty());
    EXPECT_EQ(agg->CastTo(VertSelImpl::GetIID()), agg);
    EXPECT_EQ(agg->CastTo(kNullGuid), nullptr);
    AggInfo info;
    agg->Reflect(info);
    EXPECT_EQ(info.name.str(), "Vertex Selection");
    EXPECT_EQ(ObjMask(agg->channel), GetVertSelChannel());
}

TEST_F(VertSelTest, CreateVertSelSizesEmptyWeightsToZeros) {
    CreateVertSel(O());
    EXPECT_EQ(RawWeights(O()), std::vector<float>(9, 0.0f));
    // The zeros stay valid until the next change; then validation empties them.
    EXPECT_EQ(GetNumSelVerts(O()), 0);
    EXPECT_EQ(RawWeights(O()).size(), 9u);
    // SelChanged marks the weights as unchecked. The next query validates again, finds only zeros
    // and empties the array, which is the normal form of no selection.
    GetVertSel(O())->SelChanged();
    EXPECT_EQ(GetNumSelVerts(O()), 0);
    EXPECT_TRUE(RawWeights(O()).empty());
}

// ---- validation table -----------------------------------------------------------------------------

struct ValidationCase {
    // Becomes the test name suffix, so it must be unique in the table and hold only letters,
    // digits or underscores.
    const char* name;
    // Installed as given. The grid has 9 vertices, and the table also uses 8 and 10 entries to
    // cover arrays that do not fit.
    std::vector<float> weights;
    // Faces that get FACE_FLAG_16 before validation, which then passes them over. A weight on
    // vertex 4 would touch 0, 1, 3, 4, 6 and 7, but with 3 and 6 flagged only 0, 1, 4 and 7
    // remain.
    std::vector<int> flag16Faces;
    // Held apart from numSel because the two can disagree: with 10 weights for 9 vertices this is
    // false although one vertex is counted.
    bool anyVerts;                 // AnyVertsSelectedQ
    // Counts negative weights as well, but neither zeros nor NaN.
    int numSel;                    // GetNumSelVerts
    // Only weights above 0 touch faces. A weight of -1 on vertex 4 is counted and kept, yet marks
    // no face.
    std::vector<int> touchedFaces; // faces with ANY_VERT_SELECTED after validation
    // Drops to 0 when there is nothing to keep or the array is too short for the mesh. An array
    // that is too long keeps its length.
    int countAfter;                // weight count after validation
};

// Lets gtest print the case by name when a check fails, instead of dumping its bytes.
std::ostream& operator<<(std::ostream& os, const ValidationCase& c) {
    return os << c.name;
}

class VertSelValidation : public VertSelTest, public ::testing::WithParamInterface<ValidationCase> {};

// The first query after SetWeights does the validation, so FacesWith and RawWeights have to come
// after it: they only read what is there. In the OneVertex case the 1 at vertex 8 gives true, a
// count of 1, flags on faces 6 and 7, and all 9 weights kept.
TEST_P(VertSelValidation, AnswersAndDerivedFlags) {
    const ValidationCase& c = GetParam();
    for (int f : c.flag16Faces)
        PutFlag(O(), f, FACE_FLAG_16, true);
    SetWeights(O(), c.weights);
    EXPECT_EQ(AnyVertsSelectedQ(O()), c.anyVerts);
    EXPECT_EQ(GetNumSelVerts(O()), c.numSel);
    EXPECT_EQ(FacesWith(O(), ANY_VERT_SELECTED), c.touchedFaces);
    EXPECT_EQ(int(RawWeights(O()).size()), c.countAfter);
}

// Vertex 8 lies in faces 6 and 7; vertex 4 in faces 0, 1, 3, 4, 6, 7; vertex 0 in faces 0 and 1.
INSTANTIATE_TEST_SUITE_P(
    Table, VertSelValidation,
    ::testing::Values(
        ValidationCase{"AllZero", std::vector<float>(9, 0.0f), {}, false, 0, {}, 0},
        ValidationCase{"ZeroAndNaN", {0, kNaN, 0, 0, 0, 0, 0, 0, -0.0f}, {}, false, 0, {}, 0},
        ValidationCase{"ShorterThanMaxVerts", std::vector<float>(8, 1.0f), {}, false, 0, {}, 0},
        ValidationCase{"OneVertex", {0, 0, 0, 0, 0, 0, 0, 0, 1}, {}, true, 1, {6, 7}, 9},
        ValidationCase{"LongerThanMaxVerts", {1, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {}, false, 1, {0, 1}, 10},
        ValidationCase{"NegativeKeepsButTouchesNothing", {0, 0, 0, 0, -1, 0, 0, 0, 0}, {}, true, 1, {}, 9},
        ValidationCase{"NaNNotCounted", {kNaN, 0, 0, 0, 0, 0, 0, 0, 0.5f}, {}, true, 1, {6, 7}, 9},
        ValidationCase{"Flag16NeverTouched", {0, 0, 0, 0, 1, 0, 0, 0, 0}, {3, 6}, true, 1, {0, 1, 4, 7}, 9}),
    [](const ::testing::TestParamInfo<ValidationCase>& i) { return std::string(i.param.name); });

// ---- selection operations ---------------------------------------------------------------------------

TEST_F(VertSelTest, SelectVertsFromFacesKeepsVerticesOfSelectedFacesOnly) {
    // A vertex is selected only if all visible faces around it are. Vertex 5 lies in the selected
    // face 6, but also in face 2, which is not selected, so it gets 0.
    PutFlag(O(), 6, FACE_SELECTED, true);
    PutFlag(O(), 7, FACE_SELECTED, true);
    SelectVertsFromFaces(O());
    // Every vertex but 8 lies in an unselected face.
    EXPECT_EQ(RawWeights(O()), (std::vector<float>{0, 0, 0, 0, 0, 0, 0, 0, 1}));
    // The derived face flags are not updated by the operation itself. They appear once the query
    // below has validated the weights.
    EXPECT_EQ(FacesWith(O(), ANY_VERT_SELECTED), std::vector<int>());
    EXPECT_EQ(GetNumSelVerts(O()), 1);
    EXPECT_EQ(FacesWith(O(), ANY_VERT_SELECTED), (std::vector<int>{6, 7}));
}

TEST_F(VertSelTest, SelectVertsFromFacesSkipsHiddenFaces) {
    HidingHistory h;
    // The history lives on the stack while the grid outlives the test body, so it has to be
    // detached again before the test returns.
    O()->SetHistory(&h, false);
    h.Hide(O(), 2); // (1, 2, 5): vertex 2 is in no visible face now
    // No face is selected at all. Vertex 2 still gets 1, because a vertex is ruled out by a
    // visible unselected face and its only face is hidden.
    SelectVertsFromFaces(O());
    EXPECT_EQ(RawWeights(O()), (std::vector<float>{0, 0, 1, 0, 0, 0, 0, 0, 0}));
    O()->SetHistory(nullptr, false);
}

// One selected vertex is enough to select a face, while the opposite direction needs all the faces
// around a vertex. Vertex 8 therefore brings in both 6 and 7.
TEST_F(VertSelTest, SelectFacesFromVertsSelectsTouchedFaces) {
    SetWeights(O(), {0, 0, 0, 0, 0, 0, 0, 0, 1});
    SelectFacesFromVerts(O());
    EXPECT_EQ(FacesWith(O(), FACE_SELECTED), (std::vector<int>{6, 7}));
    EXPECT_TRUE(AnyFacesSelectedQ(O()));
}

// The operation fills in a face selection only where there is none, and a hidden selected face
// counts as one. Face 0 stays the only selected face, and 6 and 7 are not added.
TEST_F(VertSelTest, SelectFacesFromVertsLeavesAnExistingHiddenSelection) {
    HidingHistory h;
    O()->SetHistory(&h, false);
    PutFlag(O(), 0, FACE_SELECTED, true);
    h.Hide(O(), 0);
    SetWeights(O(), {0, 0, 0, 0, 0, 0, 0, 0, 1});
    SelectFacesFromVerts(O());
    EXPECT_EQ(FacesWith(O(), FACE_SELECTED), std::vector<int>{0});
    O()->SetHistory(nullptr, false);
}

// Face 0 is hidden and face 5 visible, and both must lose FACE_SELECTED. Otherwise a hidden face
// would come back selected when it is shown again.
TEST_F(VertSelTest, DeselectClearsHiddenFacesToo) {
    HidingHistory h;
    O()->SetHistory(&h, false);
    PutFlag(O(), 0, FACE_SELECTED, true);
    PutFlag(O(), 5, FACE_SELECTED, true);
    h.Hide(O(), 0);
    SetWeights(O(), {1, 1, 1, 1, 1, 1, 1, 1, 1});
    EXPECT_TRUE(AnyVertsOrFacesSelectedQ(O()));
    DeselectVertsAndFaces(O());
    EXPECT_TRUE(RawWeights(O()).empty());
    EXPECT_EQ(FacesWith(O(), FACE_SELECTED), std::vector<int>());
    EXPECT_FALSE(AnyVertsOrFacesSelectedQ(O()));
    EXPECT_EQ(FacesWith(O(), ANY_VERT_SELECTED), std::vector<int>()); // by that validation
    O()->SetHistory(nullptr, false);
}

// A list query is true as soon as one object qualifies, and false for an empty list. Only a face
// of the second grid is selected, so the vertex query stays false while the combined one turns
// true.
TEST_F(VertSelTest, ListQueriesAnswerForAnyObject) {
    auto other = MakeGrid(1, 1);
    DuTrans* objs[2] = {O(), other.get()};
    EXPECT_FALSE(AnyVertsOrFacesSelectedQ(aryptr<DuTrans*>(objs, 2)));
    EXPECT_FALSE(AnyVertsSelectedQ(aryptr<DuTrans*>()));
    PutFlag(other.get(), 1, FACE_SELECTED, true);
    GetVertSel(other.get())->SelChanged();
    EXPECT_TRUE(AnyFacesSelectedQ(aryptr<DuTrans*>(objs, 2)));
    EXPECT_FALSE(AnyVertsSelectedQ(aryptr<DuTrans*>(objs, 2)));
    EXPECT_TRUE(AnyVertsOrFacesSelectedQ(aryptr<DuTrans*>(objs, 2)));
}

// ---- weights following the mesh model's edits ---------------------------------------------------

std::vector<float> Tenths(int n) {
    // The weights run 0.1, 0.2, 0.3 and so on. They all differ and none is 0, so a misplaced or
    // zero-filled entry is noticed.
    std::vector<float> w;
    for (int i = 0; i < n; ++i)
        w.push_back(float(i + 1) / 10.0f);
    return w;
}

// Renumbers the grid's vertices new = 8 - old through the core, as a compaction would.
void ReverseVertexIds(DuTrans* obj) {
    // Three things have to agree: each vertex's id, its slot in vlist, and remap, which is indexed
    // by the new number and holds the old one. Old vertex 0 gets id 8, goes to vlist[8], and
    // remap[8] is 0.
    TAry<DuVert*> byOld;
    obj->GetIndVertList(byOld);
    TAry<DuVert*> vlist(9);
    TAry<int> remap(9);
    for (int old = 0; old < 9; ++old) {
        byOld[old]->id = 8 - old;
        vlist[8 - old] = byOld[old];
        remap[8 - old] = old;
    }
    obj->RemapVertProps(vlist.View(), remap.View(), nullptr);
}

TEST_F(VertSelTest, RemapMovesEveryWeightToItsNewIndex) {
    SetWeights(O(), Tenths(9));
    ReverseVertexIds(O());
    std::vector<float> expect = Tenths(9);
    std::reverse(expect.begin(), expect.end());
    EXPECT_EQ(RawWeights(O()), expect);
    // A remap leaves the selection marked as not validated, since the face flags were derived from
    // the old numbering.
    EXPECT_FALSE(static_cast<VertSelImpl*>(GetVertSel(O()))->ValidQ());
}

TEST_F(VertSelTest, RemapWithRecorderIsUndoneAndRedone) {
    SetWeights(O(), Tenths(9));
    ObjActionRecorderImpl rec;
    rec.Init(O());
    TAry<DuVert*> vlist;
    O()->GetIndVertList(vlist);
    // Entry 0 takes old weight 2 (0.3), entry 1 takes old weight 0 (0.1) and entry 2 takes old
    // weight 1 (0.2). Such a cycle of three is not its own inverse, so an undo that merely applied
    // the same map again would fail, which a plain reversal could not show.
    TAry<int> remap = {2, 0, 1, 3, 4, 5, 6, 7, 8}; // vertex k takes the weight of remap[k]
    aryptr<DuVert*> vl = vlist.View();
    aryptr<int> rm = remap.View();
    GetVertSel(O());
    // Called on the selection directly, so only weights move and the vertices keep their ids.
    static_cast<VertSelImpl*>(GetVertSel(O()))->RemapVertProps(vl, rm, &rec);
    const std::vector<float> moved = {0.3f, 0.1f, 0.2f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 0.9f};
    EXPECT_EQ(RawWeights(O()), moved);
    ASSERT_EQ(rec.NumActions(), 1);
    EXPECT_EQ(rec.GetChannels(), GetVertSelChannel());
    rec.Undo();
    EXPECT_EQ(RawWeights(O()), Tenths(9));
    rec.Redo();
    EXPECT_EQ(RawWeights(O()), moved);
}

// One resize, from and to being weight counts. They need not match the grid's 9 vertices, since
// the resize works on the weights as they are.
struct ResizeCase {
    const char* name;
    int from;
    int to;
    bool withRecorder;
};

class VertSelResize : public VertSelTest, public ::testing::WithParamInterface<ResizeCase> {};

// Through the core (DuTrans::SetNumVertProps): new entries are 0 with and without a recorder (and
// without init); a recorded resize is undone to the old values and redone to the same new ones.
TEST_P(VertSelResize, NewEntriesAreZeroAndTheTailComesBack) {
    const ResizeCase& c = GetParam();
    SetWeights(O(), Tenths(c.from));
    ObjActionRecorderImpl rec;
    rec.Init(O());
    // The false asks for no initialisation, yet the added entries must be 0. Growing from 10 to 12
    // gives 0.1 to 1.0 followed by two zeros.
    O()->SetNumVertProps(c.to, false, c.withRecorder ? &rec : nullptr);
    std::vector<float> expect = Tenths(c.from);
    expect.resize(size_t(c.to), 0.0f);
    EXPECT_EQ(RawWeights(O()), expect);
    if (!c.withRecorder) {
        EXPECT_EQ(rec.NumActions(), 0);
        return;
    }
    ASSERT_EQ(rec.NumActions(), 1);
    rec.Undo();
    EXPECT_EQ(RawWeights(O()), Tenths(c.from));
    rec.Redo();
    EXPECT_EQ(RawWeights(O()), expect);
    // The second undo checks that the redo saved its data again. When 12 shrinks to 10, the tail
    // 1.1 and 1.2 is cut off once more and has to be restored from the record.
    rec.Undo();
    EXPECT_EQ(RawWeights(O()), Tenths(c.from));
}

INSTANTIATE_TEST_SUITE_P(Table, VertSelResize,
                         ::testing::Values(ResizeCase{"Grow10To12Recorded", 10, 12, true},
                                           ResizeCase{"Shrink12To10Recorded", 12, 10, true},
                                           ResizeCase{"Grow10To12Plain", 10, 12, false},
                                           ResizeCase{"Shrink12To10Plain", 12, 10, false},
                                           ResizeCase{"GrowFrom9WithoutInit", 9, 16, false}),
                         [](const ::testing::TestParamInfo<ResizeCase>& i) {
                             return std::string(i.param.name);
                         });

// Empty weights stand for no selection at any vertex count, so a resize has nothing to do. It adds
// no zeros, even with initialisation asked for, and records no action.
TEST_F(VertSelTest, ResizeLeavesEmptyWeightsEmpty) {
    ObjActionRecorderImpl rec;
    rec.Init(O());
    GetVertSel(O());
    O()->SetNumVertProps(12, true, &rec);
    EXPECT_TRUE(RawWeights(O()).empty());
    EXPECT_EQ(rec.NumActions(), 0);
}

TEST_F(VertSelTest, InterpolatingDupAppendsBlendsAndIsRecordedOnce) {
    SetWeights(O(), {0.0f, 0.4f, 0.8f, 0, 0, 0, 0, 0, 1});
    // Validates the selection first, so that the ValidQ check further down can tell whether the
    // duplication changed that state.
    GetVertSel(O())->UpdateFaceFlags();
    ObjActionRecorderImpl rec;
    rec.Init(O());
    TAry<PropDupInfo> info(2);
    info[0] = PropDupInfo{0, 1, 2, 0.5f, 0.25f, 0.25f}; // (0 * .5 + .8 * .25) + .4 * .25
    // The whole share lies on vertex 8, so its weight 1 must come out exactly, without rounding.
    info[1] = PropDupInfo{8, 8, 8, 1.0f, 0.0f, 0.0f};
    O()->DupVertProps(info.View(), &rec);
    std::vector<float> w = RawWeights(O());
    ASSERT_EQ(w.size(), 11u);
    EXPECT_FLOAT_EQ(w[9], 0.3f);
    EXPECT_EQ(w[10], 1.0f);
    EXPECT_TRUE(static_cast<VertSelImpl*>(GetVertSel(O()))->ValidQ()); // left alone
    // Both new vertices arrive in one call and form one action, so a single undo goes from 11
    // weights back to 9.
    ASSERT_EQ(rec.NumActions(), 1);
    rec.Undo();
    EXPECT_EQ(RawWeights(O()).size(), 9u);
    rec.Redo();
    EXPECT_EQ(RawWeights(O()), w);
}

TEST_F(VertSelTest, IndexDupAppendsListedWeights) {
    SetWeights(O(), Tenths(9));
    ObjActionRecorderImpl rec;
    rec.Init(O());
    // These are source indices: the weights of vertices 2 and 0, 0.3 and 0.1, are appended in that
    // order as entries 9 and 10.
    TAry<int> src = {2, 0};
    O()->DupVertProps(src.View(), &rec);
    std::vector<float> expect = Tenths(9);
    expect.push_back(0.3f);
    expect.push_back(0.1f);
    EXPECT_EQ(RawWeights(O()), expect);
    rec.Undo();
    EXPECT_EQ(RawWeights(O()), Tenths(9));
    rec.Redo();
    EXPECT_EQ(RawWeights(O()), expect);
}

TEST_F(VertSelTest, SplitEdgeAppendsTheBlendOfTheTwoEnds) {
    SetWeights(O(), {0.2f, 0, 0, 0, 0, 1.0f, 0, 0, 0});
    DuFace* f0 = FaceById(O(), 0); // (0, 1, 4): corner before corner 1 holds vertex 0
    DuFace* f6 = FaceById(O(), 6); // (4, 5, 8): corner after corner 0 holds vertex 5
    // The ends are vertex 0 with 0.2 and vertex 5 with 1.0, so a quarter of the way gives 0.2 +
    // 0.8 * 0.25 = 0.4, appended as entry 9. The faces only serve to name the two end vertices.
    static_cast<VertSelImpl*>(GetVertSel(O()))->OnSplitEdgeFace(MakeEFace(f0, 1), MakeEFace(f6, 0), 0.25f);
    std::vector<float> w = RawWeights(O());
    ASSERT_EQ(w.size(), 10u);
    EXPECT_FLOAT_EQ(w[9], 0.2f + (1.0f - 0.2f) * 0.25f);
}

TEST_F(VertSelTest, ObjectCopyCarriesTheWeights) {
    SetWeights(O(), Tenths(9));
    DupTrans dup;
    // The weights are copied even with an empty property mask, and the copy gets a selection
    // object of its own.
    std::unique_ptr<DuTrans> copy(dup.DoCopy(O(), QFlags<_PropMaskEnum, unsigned>(0u)));
    ASSERT_TRUE(copy);
    EXPECT_EQ(RawWeights(copy.get()), Tenths(9));
    EXPECT_NE(GetVertSel(copy.get()), GetVertSel(O()));
}

TEST_F(VertSelTest, PerVertexCopyMapsCarriedVertices) {
    SetWeights(O(), Tenths(9));
    auto dst = MakeGrid(1, 1);
    DuTriangCopyInfo info;
    // The destination ends up with 3 weights, although its grid has 4 vertices. Source 8 goes to 0
    // (0.9) and source 4 to 2 (0.5), while vertex 1 has no source and gets 0.
    info.numDstVerts = 3;
    info.vertDst = {0, 2};
    info.vertSrc = {8, 4};
    static_cast<VertSelImpl*>(GetVertSel(O()))->Copy(info, O(), dst.get());
    EXPECT_EQ(RawWeights(dst.get()), (std::vector<float>{0.9f, 0.0f, 0.5f}));
}

TEST_F(VertSelTest, PerVertexCopyOfEmptyWeightsResizesTheDestination) {
    auto dst = MakeGrid(1, 1);
    SetWeights(dst.get(), {1, 1, 1, 1});
    // Attaches a selection without weights to the source, so that there is an object to call.
    GetVertSel(O());
    DuTriangCopyInfo info;
    info.numDstVerts = 2;
    // Without source weights the destination keeps its own values and is only cut from 4 entries
    // to numDstVerts.
    static_cast<VertSelImpl*>(GetVertSel(O()))->NoSourceCopy(info, O(), dst.get());
    EXPECT_EQ(RawWeights(dst.get()), (std::vector<float>{1, 1}));
}

// The used figure follows the number of weights, 9 * 4 = 36 bytes, and the allocated one follows
// the capacity, which may be larger. The array counts as one block.
TEST_F(VertSelTest, MemoryUsageCountsFourBytesPerWeight) {
    SetWeights(O(), Tenths(9));
    double used = 0, allocated = 0, blocks = 0;
    static_cast<VertSelImpl*>(GetVertSel(O()))->AddMemUsage(used, allocated, blocks);
    EXPECT_EQ(used, 36.0);
    EXPECT_EQ(allocated, 4.0 * GetVertSel(O())->GetWeightsRaw().Capacity());
    EXPECT_EQ(blocks, 1.0);
}

// ---- start-up --------------------------------------------------------------------------------------

TEST_F(VertSelTest, StartUpRegisteredTheAnimatedRecordAfterTheCustomRecords) {
    aryptr<const ObjUndoEntry> reg = GetObjUndoRegistry();
    // The value -1 means not found. The two ASSERT_GE checks stop the test before such an index
    // could be used on the registry.
    int kst3Obj = -1, vertSel = -1;
    for (int i = 0; i < reg.Count(); ++i) {
        if (reg[i].mask == OBJ_KST3_ID_OBJECT) kst3Obj = i;
        if (reg[i].mask == GetVertSelChannel()) vertSel = i;
    }
    ASSERT_GE(kst3Obj, 0);
    ASSERT_GE(vertSel, 0);
    // The host ran the executable-init chain after the subsystems started.
    EXPECT_GT(vertSel, kst3Obj);
    ASSERT_NE(reg[vertSel].creator, nullptr);
    refptr<ObjUndo> rec(reg[vertSel].creator(nullptr));
    EXPECT_EQ(rec->GetChannels(), GetVertSelChannel());
    // The record registered for the selection channel is not a vertex-list record, so asking it
    // for that interface gives null.
    EXPECT_EQ(rec->CastTo(kVListUndoIID), nullptr);
}

} // namespace
} // namespace zel::test
