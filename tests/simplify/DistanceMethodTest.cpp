// The distance-limited method: what a distance, the selection weights and history writing do.

#include "TestMeshes.h"

#include "platform/core/Log.h"
#include "platform/core/mesh/VirtHistory.h"
#include "simplify/MultiresByDistance.h"
#include "tests/support/CaseNames.h"
#include "tests/support/TestSwitches.h"
#include "tests/undo/SelectionScene.h"

#include <gtest/gtest.h>

#include <string>

using namespace zel;

namespace {

// Two unit squares side by side whose right column stands only 0.25 beyond the middle one: the
// short edges join vertex 1 to 2 and 4 to 5.
//   3 - 4 - 5        y = 1
//   0 - 1 - 2        y = 0;  x = 0, 1, 1.25
std::unique_ptr<DuTrans> ShortEdgeStrip(float rightX = 1.25f) {
    return testmesh::FromTriangles(
        {{0, 0, 0}, {1, 0, 0}, {rightX, 0, 0}, {0, 1, 0}, {1, 1, 0}, {rightX, 1, 0}},
        {0, 1, 4, 0, 4, 3, 1, 2, 5, 1, 5, 4});
}

bool HasLivePosition(const DuTrans& o, const FVector& p) {
    for (const DuVert* v = o.GetVertList(); v; v = v->next)
        if (o.verts[v->id] == p) return true;
    return false;
}

TEST(DistanceMethod, DistanceZeroRemovesOnlyCoincidentVertices) {
    auto obj = ShortEdgeStrip(1.0f);     // 2 lies on 1 and 5 on 4
    obj->verts[5] = FVector(1.5f, 1, 0); // ... but 5 is moved away again
    MultiresByDistance m;
    m.object = obj.get();
    m.Do(0.0f, false, false);
    EXPECT_EQ(obj->GetNumVerts(), 5);
    EXPECT_EQ(obj->GetNumFaces(), 3); // the face (1, 2, 5) had two vertices on one spot
    EXPECT_TRUE(HasLivePosition(*obj, FVector(1.5f, 1, 0)));
    EXPECT_TRUE(obj->Invariant(true));
}

TEST(DistanceMethod, WithoutHistoryWritingTheMeshIsShrunk) {
    auto obj = ShortEdgeStrip();
    MultiresByDistance m;
    m.object = obj.get();
    m.Do(0.5f, false, false);
    EXPECT_FALSE(obj->HasHistoryQ());
    EXPECT_EQ(obj->GetNumVerts(), 4); // both short edges went, no longer edge (1 unit)
    EXPECT_EQ(obj->GetVIndSpan(), 4);
    EXPECT_EQ(obj->GetNumFaces(), 2);
    EXPECT_TRUE(obj->Invariant(true));
}

TEST(DistanceMethod, AnEmptySelectionChangesNothingAndLogsOneLine) {
    test::InitSelectionOnce();
    test::ScopedLog log;
    auto obj = ShortEdgeStrip();
    MultiresByDistance m;
    m.object = obj.get();
    m.Do(0.5f, true, true);
    EXPECT_EQ(std::string(GetLogText().c_str()), "No vertices selected\r\n");
    EXPECT_EQ(obj->GetNumVerts(), 6);
    EXPECT_FALSE(obj->HasHistoryQ());
}

// Vertices 2 and 5 both have an edge of 0.25 to the middle column; the others are unselected.
struct WeightCase {
    std::string name;
    float w2, w5;
    FVector firstRemoved; // the position of the vertex removed first
};

void PrintTo(const WeightCase& c, std::ostream* os) {
    *os << c.name;
}

class DistanceMethodWeights : public ::testing::TestWithParam<WeightCase> {};

TEST_P(DistanceMethodWeights, AHalfWeightPaysTwiceItsSquaredLength) {
    test::InitSelectionOnce();
    const WeightCase& c = GetParam();
    auto obj = ShortEdgeStrip();
    test::SetWeights(obj.get(), {0.0f, 0.0f, c.w2, 0.0f, 0.0f, c.w5});
    MultiresByDistance m;
    m.object = obj.get();
    m.Do(0.5f, true, true);
    ASSERT_TRUE(obj->HasHistoryQ());
    const int max = obj->GetHistory()->GetMaxPos();
    ASSERT_EQ(max, 2); // both selected vertices went; the unselected ones (weight 0) stay
    obj->SetPos(0);
    EXPECT_EQ(obj->GetNumVerts(), 4);
    // One step back from full resolution: only the first collapse is applied.
    obj->SetPos(max - 1);
    EXPECT_FALSE(HasLivePosition(*obj, c.firstRemoved));
    EXPECT_EQ(obj->GetNumVerts(), 5);
}

INSTANTIATE_TEST_SUITE_P(Weights, DistanceMethodWeights,
                         ::testing::Values(WeightCase{"HalfOnTwoRemovesFiveFirst", 0.5f, 1.0f, {1.25f, 1, 0}},
                                           WeightCase{
                                               "HalfOnFiveRemovesTwoFirst", 1.0f, 0.5f, {1.25f, 0, 0}}),
                         test::CaseName());

} // namespace
