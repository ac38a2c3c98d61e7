// The part selection cache: the selector table over a part with one face in each state, the
// reversed order within a state, invalidation by selection changes and by mesh changes, parts
// without faces, and part indices outside the object's parts.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/undo/SelectionScene.h"
#include "undo/PartSel.h"

namespace zel::test {
namespace {

std::vector<int> Ids(aryptr<DuFace*> faces) {
    std::vector<int> out;
    for (DuFace* f : faces)
        out.push_back(f->id);
    return out;
}

std::vector<int> Sorted(std::vector<int> v) {
    std::sort(v.begin(), v.end());
    return v;
}

// The 2 x 2 grid with parts {0, 1, 2}: faces 0..3 in part 0, 4..7 in part 1, part 2 empty. In part
// 0 face 0 is selected (state 0), face 2 touches the selected vertex 2 (state 1), face 3 is in state
// 2 and face 1 carries FACE_UNSELECTABLE (state 3).
class PartSelTest : public ::testing::Test {
protected:
    void SetUp() override {
        InitSelectionOnce();
        obj = MakeGrid(2, 2);
        for (int p = 0; p < 3; ++p)
            O()->parts.AddPart();
        for (int f = 0; f < 8; ++f)
            O()->parts.faceParts.Add(f < 4 ? 0u : 1u);
        PutFlag(O(), 0, FACE_SELECTED, true);
        PutFlag(O(), 1, FACE_FLAG_16, true);
        SetWeights(O(), {0, 0, 1, 0, 0, 0, 0, 0, 0});
        ps = GetPartSel(O(), 2);
    }
    DuTrans* O() { return obj.get(); }
    std::unique_ptr<DuTrans> obj;
    PartSel* ps = nullptr;
};

struct SelectorCase {
    const char* name;
    int selector;
    std::vector<int> faces; // the ids of the range, in any order
};

std::ostream& operator<<(std::ostream& os, const SelectorCase& c) {
    return os << c.name;
}

class PartSelSelectors : public PartSelTest, public ::testing::WithParamInterface<SelectorCase> {};

TEST_P(PartSelSelectors, CountAndRangeOfPartZero) {
    const SelectorCase& c = GetParam();
    EXPECT_EQ(ps->CountFaces(0, c.selector), int(c.faces.size()));
    EXPECT_EQ(Sorted(Ids(ps->GetFaces(0, c.selector))), c.faces);
}

// n = 4 faces, s = 1 selected, t = 2 selected or touched, f = 1 flagged.
INSTANTIATE_TEST_SUITE_P(
    Table, PartSelSelectors,
    ::testing::Values(SelectorCase{"All", 0, {0, 1, 2, 3}}, SelectorCase{"Unflagged", 1, {0, 2, 3}},
                      SelectorCase{"Selected", 2, {0}}, SelectorCase{"SelectedOrTouched3", 3, {0, 2}},
                      SelectorCase{"SelectedOrTouched4", 4, {0, 2}},
                      SelectorCase{"TouchedOrNeither", 5, {2, 3}}, SelectorCase{"Neither6", 6, {3}},
                      SelectorCase{"Neither7", 7, {3}}, SelectorCase{"Flagged", 8, {1}},
                      SelectorCase{"Nine", 9, {}}, SelectorCase{"MinusOne", -1, {}}),
    [](const ::testing::TestParamInfo<SelectorCase>& i) { return std::string(i.param.name); });

TEST_F(PartSelTest, StatusOrdersThePartByState) {
    EXPECT_EQ(Ids(ps->GetFaces(0)), (std::vector<int>{0, 1, 2, 3})); // list order, nothing computed
    EXPECT_EQ(ps->CountFaces(0, 0), 4);
    EXPECT_EQ(Ids(ps->GetFaces(0)), (std::vector<int>{0, 1, 2, 3})); // selector 0 does not reorder
    ps->CountFaces(0, 2);
    EXPECT_EQ(Ids(ps->GetFaces(0)), (std::vector<int>{0, 2, 3, 1}));
}

TEST_F(PartSelTest, FacesOfOneStateComeInReverseOrder) {
    EXPECT_EQ(Ids(ps->GetFaces(1, 6)), (std::vector<int>{7, 6, 5, 4}));
    EXPECT_EQ(Ids(ps->GetFaces(1)), (std::vector<int>{7, 6, 5, 4}));
}

TEST_F(PartSelTest, SelectionChangeIsSeenByTheNextCount) {
    EXPECT_EQ(ps->CountFaces(1, 3), 0);
    SetWeights(O(), {0, 0, 1, 0, 0, 0, 0, 0, 1}); // vertex 8: faces 6 and 7
    EXPECT_EQ(ps->CountFaces(1, 2), 0);
    EXPECT_EQ(ps->CountFaces(1, 3), 2);
    PutFlag(O(), 4, FACE_SELECTED, true);
    GetVertSel(O())->SelChanged();
    EXPECT_EQ(ps->CountFaces(1, 2), 1);
    // Selected first, then the faces that only touch a selected vertex.
    EXPECT_EQ(Ids(ps->GetFaces(1, 3)), (std::vector<int>{4, 7, 6}));
}

TEST_F(PartSelTest, MeshChangeRebuildsTheLists) {
    EXPECT_EQ(ps->NumFaces(1), 4);
    O()->parts.faceParts[3] = 1;
    EXPECT_EQ(ps->NumFaces(1), 4); // nothing told the cache yet
    O()->TopologyChanged(nullptr);
    EXPECT_EQ(ps->NumFaces(0), 3);
    EXPECT_EQ(ps->NumFaces(1), 5);
    EXPECT_EQ(ps->CountFaces(1, 6), 5); // the status was recomputed with the lists
}

TEST_F(PartSelTest, WholePartPredicates) {
    EXPECT_FALSE(ps->AllFacesTouchedQ(0));
    EXPECT_FALSE(ps->NoFlaggedFacesQ(0));
    EXPECT_FALSE(ps->AllFacesTouchedQ(1));
    EXPECT_TRUE(ps->NoFlaggedFacesQ(1));
    for (int f = 4; f < 8; ++f)
        PutFlag(O(), f, FACE_SELECTED, true);
    GetVertSel(O())->SelChanged();
    EXPECT_TRUE(ps->AllFacesTouchedQ(1));
    PutFlag(O(), 5, FACE_FLAG_16, true);
    GetVertSel(O())->SelChanged();
    EXPECT_FALSE(ps->AllFacesTouchedQ(1)); // one flagged face, every other selected
}

TEST_F(PartSelTest, PartWithoutFaces) {
    EXPECT_EQ(ps->NumFaces(2), 0);
    for (int sel = 0; sel <= 8; ++sel)
        EXPECT_EQ(ps->CountFaces(2, sel), 0) << "selector " << sel;
    EXPECT_FALSE(ps->AllFacesTouchedQ(2));
    EXPECT_FALSE(ps->NoFlaggedFacesQ(2));
}

TEST_F(PartSelTest, IndicesOutsideThePartsAnswerNothing) {
    EXPECT_EQ(ps->NumFaces(-1), ps->NumFaces(0)); // below 1: part 0
    EXPECT_EQ(ps->NumFaces(3), 0);
    EXPECT_EQ(ps->GetFaces(3).Count(), 0);
    EXPECT_EQ(ps->GetFaces(-1).Count(), 0);
    EXPECT_EQ(ps->CountFaces(3, 1), 0);
    EXPECT_EQ(ps->CountFaces(-1, 2), 0);
    EXPECT_EQ(ps->CountFaces(-1, 0), 0);
    EXPECT_EQ(ps->GetFaces(7, 3).Count(), 0);
    EXPECT_FALSE(ps->AllFacesTouchedQ(-2));
    EXPECT_FALSE(ps->NoFlaggedFacesQ(100));
}

TEST_F(PartSelTest, InvalidatingAnObjectWithoutACacheMakesNone) {
    auto other = MakeGrid(1, 1);
    InvalidatePartSel(other.get(), false);
    InvalidatePartSel(other.get(), true);
    InvalidatePartSel(nullptr, true);
    for (int i = 0; i < other->NumAggSlots(); ++i)
        EXPECT_EQ(other->GetAgg(i), nullptr);
}

TEST_F(PartSelTest, SameObjectAndArgumentKeepTheCache) {
    EXPECT_EQ(GetPartSel(O(), 2), ps);
    ps->CountFaces(0, 2);
    GetPartSel(O(), 2);
    EXPECT_EQ(Ids(ps->GetFaces(0)), (std::vector<int>{0, 2, 3, 1})); // not rebuilt
    GetPartSel(O(), 3);
    EXPECT_EQ(Ids(ps->GetFaces(0)), (std::vector<int>{0, 1, 2, 3})); // another argument: rebuilt
}

TEST_F(PartSelTest, DescribesItselfAndCountsItsArrays) {
    auto* agg = dynamic_cast<DuTransAgg*>(ps);
    ASSERT_NE(agg, nullptr);
    AggInfo info;
    agg->Reflect(info);
    EXPECT_EQ(info.name.str(), "Cached face lists and selection status");
    ps->CountFaces(0, 2);
    double used = 0, allocated = 0, blocks = 0;
    agg->AddMemUsage(used, allocated, blocks);
    // 8 face entries and 3 part ends at 4 bytes, 3 status records at 12.
    EXPECT_EQ(used, 8 * 4 + 3 * 4 + 3 * 12);
    EXPECT_EQ(blocks, 3);
}

} // namespace
} // namespace zel::test
