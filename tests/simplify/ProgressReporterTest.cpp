// The host's progress reporter of a simplification (percents, status texts, its end) and the mean
// edge length of an object.

#include "TestMeshes.h"

#include "framework/HostRegistries.h"
#include "framework/OrvExe.h"
#include "simplify/AvgLinkLen.h"
#include "simplify/MultiresProgressImpl.h"
#include "tests/undo/SelectionScene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tests/simplify/RecordingExe.h"

using namespace zel;

namespace {

// Installs the recording executable for the test's life.
class ProgressReporter : public ::testing::Test {
protected:
    void SetUp() override {
        before_ = GetOrvExe();
        SetOrvExe(&exe);
        SetStatusText("Ready");
    }
    void TearDown() override {
        SetOrvExe(before_);
        SetStatusText("");
    }
    testmesh::RecordingExe exe;

private:
    IOrvExe* before_ = nullptr;
};

TEST_F(ProgressReporter, ReportsFiftyOnceForTwoFractionsThatRoundToIt) {
    DuMultiresProgressImpl r(4);
    r.SetObj(2);
    EXPECT_TRUE(r.EdgeReport(nullptr, 0.504f));
    EXPECT_TRUE(r.EdgeReport(nullptr, 0.496f));
    ASSERT_EQ(exe.values.size(), 1u);
    EXPECT_EQ(exe.values[0], (50.0f * 0.01f + 2.0f) / 4.0f); // (p * 0.01 + index) / count in floats
}

TEST_F(ProgressReporter, ZeroPercentIsNotReportedUntilTheFractionMoves) {
    DuMultiresProgressImpl r(1);
    EXPECT_TRUE(r.EdgeReport(nullptr, 0.004f)); // rounds to 0, the starting percent
    EXPECT_TRUE(exe.values.empty());
    EXPECT_TRUE(r.EdgeReport(nullptr, 1.0f));
    EXPECT_EQ(exe.values, std::vector<float>{1.0f});
}

TEST_F(ProgressReporter, ShowsTheObjectNumberAndPutsTheStatusBackWhenDestroyed) {
    {
        DuMultiresProgressImpl r(3);
        EXPECT_EQ(exe.waitCursor, 1);
        r.SetObj(0);
        EXPECT_EQ(GetStatusText(), "Processing object 1 out of 3");
        r.SetObj(2);
        EXPECT_EQ(GetStatusText(), "Processing object 3 out of 3");
    }
    EXPECT_EQ(GetStatusText(), ""); // a status wait that does not append puts the empty text back
    EXPECT_EQ(exe.waitCursor, 0);
}

TEST_F(ProgressReporter, ReleasesItsProgressObjectWhenDestroyed) {
    {
        DuMultiresProgressImpl r(2);
        EXPECT_EQ(exe.made, 1);
        EXPECT_EQ(exe.released, 0);
    }
    EXPECT_EQ(exe.released, 1);
}

// ---- Mean edge length ----

TEST(AvgLinkLen, OfATriangleWithSidesThreeFourFiveIsFour) {
    auto t = testmesh::FromTriangles({{0, 0, 0}, {3, 0, 0}, {3, 4, 0}}, {0, 1, 2});
    EXPECT_FLOAT_EQ(GetAvgLinkLen(t.get(), false), 4.0f);
}

TEST(AvgLinkLen, AnObjectWithoutFacesAnswersZero) {
    DuTrans empty;
    EXPECT_EQ(GetAvgLinkLen(&empty, false), 0.0f);
    EXPECT_EQ(GetAvgLinkLen(&empty, true), 0.0f);
}

TEST(AvgLinkLen, SelectedOnlyWithoutASelectionEqualsThePlainMean) {
    test::InitSelectionOnce();
    auto g = testmesh::Grid(3, 2);
    EXPECT_EQ(GetAvgLinkLen(g.get(), true), GetAvgLinkLen(g.get(), false));
}

TEST(AvgLinkLen, InteriorEdgesCountOnceForEachFace) {
    // Two right triangles over a unit square: four sides of 1 counted once, the diagonal twice.
    auto q = testmesh::FromTriangles({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {0, 1, 2, 0, 2, 3});
    const double expected = (4.0 + 2.0 * std::sqrt(2.0)) / 6.0;
    EXPECT_FLOAT_EQ(GetAvgLinkLen(q.get(), false), float(expected));
}

TEST(AvgLinkLen, SelectedOnlyCountsEdgesOfSelectedVerticesOrSelectedFaces) {
    test::InitSelectionOnce();
    auto q = testmesh::FromTriangles({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {0, 1, 2, 0, 2, 3});
    // Vertices 0 and 1 selected: only the edge 0-1 of face 0 has both ends selected.
    test::SetWeights(q.get(), {1.0f, 0.5f, 0.0f, 0.0f});
    EXPECT_FLOAT_EQ(GetAvgLinkLen(q.get(), true), 1.0f);
    // Face 1 selected as well: its three edges (1, 1 and the diagonal) count too.
    q->GetFaceList()->next->flags |= uint32_t(FACE_SELECTED);
    GetVertSel(q.get())->SelChanged();
    EXPECT_FLOAT_EQ(GetAvgLinkLen(q.get(), true), float((3.0 + std::sqrt(2.0)) / 4.0));
}

} // namespace
