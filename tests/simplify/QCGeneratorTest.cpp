// Quality curves: the radii of the default text, the points at the front and back, collinear
// pruning, monotone qualities on a simplified mesh, a stopping progress, a second Compute, the view
// directions beyond six, and the parameter text's errors.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/core/ErrorX.h"
#include "platform/core/RefPtr.h"
#include "platform/core/mesh/DuTrans.h"
#include "platform/core/mesh/VirtHistory.h"
#include "platform/core/parse/SymTab.h"
#include "platform/file/HXMQualCurve.h"
#include "simplify/QCGenerator.h"
#include "simplify/SphereSampler.h"
#include "tests/simplify/TestGenerator.h"
#include "tests/simplify/TestMeshes.h"

namespace zel {
namespace {

class RecordingProgress final : public QCProgress {
public:
    bool Progress(float f) override {
        seen.push_back(f);
        return int(seen.size()) < stopAfter;
    }
    std::vector<float> seen;
    int stopAfter = 1 << 30;
};

HXMQualCurve* Curve(DuTrans& o) {
    return dynamic_cast<HXMQualCurve*>(o.GetAgg(HXMQualCurve::GetAggID()));
}

std::vector<std::pair<float, float>> Points(DuTrans& o) {
    std::vector<std::pair<float, float>> out;
    for (const QualPoint& p : Curve(o)->points)
        out.emplace_back(p.radius, p.quality);
    return out;
}

// A small text for real renderings: radii 25 and 10, two view directions.
const char* const kSmallText =
    "int ppi 96\nint num_views 2\nint max_cluster_extent 30\n"
    "int max_cluster_area 3000\nint max_cluster_size 100\nint max_rad 40\n"
    "float diff_pix_fraction 0.1\nint rad_incr 15\nbool show_pos_diff 0\n"
    "bool show_diff 0\nint pix_thresh 10\nbool do_pause 0\nbool debug 0\nend_vars\n";

TEST(QCGeneratorTest, DefaultTextMeasuresRadiiFrom145DownTo10) {
    refptr<QCGenerator> g(CreateQCGenerator());
    ASSERT_TRUE(QCGeneratorReadyQ(g));
    auto obj = testmesh::Grid(3, 3); // no history: nothing is rendered
    RecordingProgress progress;
    g->Compute(obj.get(), &progress);
    // One report per radius and view (6 views), the first of each radius at f0 = 1 - r / 160.
    ASSERT_EQ(progress.seen.size(), 10u * 6u);
    for (int k = 0; k < 10; ++k) {
        const int r = 145 - 15 * k;
        EXPECT_FLOAT_EQ(progress.seen[size_t(k) * 6], 1.0f - float(r) / 160.0f) << r;
    }
    EXPECT_EQ(Curve(*obj)->ppiX, 72);
    EXPECT_EQ(Curve(*obj)->ppiY, 72);
}

TEST(QCGeneratorTest, ObjectWithoutHistoryGetsFullQualityAndCollinearPointsGo) {
    refptr<QCGenerator> g(CreateQCGenerator());
    auto obj = testmesh::Grid(3, 3);
    g->Compute(obj.get(), nullptr);
    // Before pruning: (0, 0), (1, 1), (10, 1), (25, 1) ... (145, 1), (160, 1); the flat run keeps its
    // ends only.
    using P = std::pair<float, float>;
    EXPECT_EQ(Points(*obj), (std::vector<P>{{0.0f, 0.0f}, {1.0f, 1.0f}, {160.0f, 1.0f}}));
}

TEST(QCGeneratorTest, StoppingProgressKeepsTheFinishedFrontAndBack) {
    refptr<QCGenerator> g(CreateQCGenerator());
    auto obj = testmesh::Grid(3, 3);
    RecordingProgress progress;
    progress.stopAfter = 1;
    g->Compute(obj.get(), &progress);
    EXPECT_EQ(progress.seen.size(), 1u);
    using P = std::pair<float, float>;
    EXPECT_EQ(Points(*obj), (std::vector<P>{{0.0f, 0.0f}, {1.0f, 1.0f}, {160.0f, 1.0f}}));
}

class QCGeneratorRenderTest : public testing::Test {
protected:
    void SetUp() override {
        obj_ = testmesh::Torus(24, 16);
        testmesh::Simplify(*obj_);
        ASSERT_NE(obj_->GetHistory(), nullptr);
        gen_ = CreateQCGenerator(strptr(kSmallText));
        ASSERT_TRUE(QCGeneratorReadyQ(gen_));
    }
    std::unique_ptr<DuTrans> obj_;
    refptr<QCGenerator> gen_;
};

TEST_F(QCGeneratorRenderTest, QualitiesNeverRiseAsTheRadiusFallsAndASecondComputeReplaces) {
    const int maxPos = obj_->GetHistory()->GetMaxPos();
    obj_->SetPos(maxPos);
    gen_->Compute(obj_.get(), nullptr);
    const auto first = Points(*obj_);
    ASSERT_GE(first.size(), 3u);
    EXPECT_EQ(first.front(), std::make_pair(0.0f, 0.0f));
    EXPECT_EQ(first.back(), std::make_pair(40.0f, 1.0f));
    for (size_t i = 1; i < first.size(); ++i) {
        EXPECT_GT(first[i].first, first[i - 1].first);
        EXPECT_GE(first[i].second, first[i - 1].second);
    }
    // The measured radii (25 and 10) need some of the history, and not more at 10 than at 25.
    EXPECT_GT(first[first.size() - 2].second, 0.0f);
    EXPECT_EQ(Curve(*obj_)->ppiX, 96);
    // Compute leaves the object at its last rendering; from full resolution again it measures the
    // same curve, replacing the points rather than adding to them.
    obj_->SetPos(maxPos);
    gen_->Compute(obj_.get(), nullptr);
    EXPECT_EQ(Points(*obj_), first);
}

TEST_F(QCGeneratorRenderTest, ListComputeMeasuresEveryObjectAndTheCurveCopies) {
    auto other = testmesh::Grid(3, 3);
    DuTrans* list[2] = {obj_.get(), other.get()};
    gen_->Compute(list, 2, nullptr);
    ASSERT_NE(Curve(*obj_), nullptr);
    ASSERT_NE(Curve(*other), nullptr);
    auto target = testmesh::Grid(2, 2);
    Curve(*obj_)->Copy(obj_.get(), target.get());
    ASSERT_NE(Curve(*target), nullptr);
    EXPECT_EQ(Points(*target), Points(*obj_));
    EXPECT_EQ(Curve(*target)->points.Capacity(), Curve(*target)->points.Count());
}

TEST(QCGeneratorTest, BadParameterTextLeavesTheGeneratorUnready) {
    for (const char* text : {"int ppi 72\nend_vars\n", "int ppi seventy\n", "float max_rad 1\n"}) {
        refptr<QCGenerator> g(CreateQCGenerator(strptr(text)));
        EXPECT_FALSE(QCGeneratorReadyQ(g)) << text;
        auto obj = testmesh::Grid(2, 2);
        g->Compute(obj.get(), nullptr);
        EXPECT_EQ(Curve(*obj), nullptr);
    }
}

TEST(SphereSamplerTest, AxesFirstThenOctahedronEdgeMidpoints) {
    SphereSampler s;
    const FVector axes[6] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {-1, 0, 0}, {0, -1, 0}, {0, 0, -1}};
    for (const FVector& a : axes)
        EXPECT_EQ(s.Next(), a);
    const float h = std::sqrt(0.5f);
    // Face (0, 1, 2): midpoints of (0, 1), (1, 2), (2, 0); then face (0, 2, 4): (2, 4) is new.
    const FVector expected[4] = {{h, h, 0}, {0, h, h}, {h, 0, h}, {0, -h, h}};
    for (const FVector& e : expected) {
        const FVector d = s.Next();
        EXPECT_NEAR(d.x, e.x, 1e-6f);
        EXPECT_NEAR(d.y, e.y, 1e-6f);
        EXPECT_NEAR(d.z, e.z, 1e-6f);
    }
    for (int i = 0; i < 40; ++i)
        EXPECT_NEAR(s.Next().Length(), 1.0f, 1e-6f);
    EXPECT_EQ(s.Directions().size(), 50u);
}

TEST(SymTabTest, GettersReadTypedValuesAndRaiseForMissingOrMistyped) {
    refptr<SymTab> t(CreateSymTab(strptr("int a 3\r\n\nfloat b 0.25\nbool c 1\nend_vars\nint d 4\n")));
    EXPECT_EQ(t->getint("a"), 3);
    EXPECT_EQ(t->getfloat("b"), 0.25f);
    EXPECT_TRUE(t->getbool("c"));
    EXPECT_EQ(t->xgetint("d", 9), 9); // after end_vars: not read
    EXPECT_THROW(t->getint("d"), ErrorX);
    EXPECT_THROW(t->getint("b"), ErrorX);
    EXPECT_THROW(t->xgetint("b", 1), ErrorX);
    EXPECT_EQ(t->Count(), 3);
}

TEST(SymTabTest, MalformedLinesRaiseWithTheirLine) {
    for (const char* text : {"int a\n", "int a 1 2\n", "text a b\n", "bool a 2\n", "float a 1e99\n",
                             "int a 99999999999\n", "int a 1x\n"}) {
        try {
            refptr<SymTab> t(CreateSymTab(strptr(text)));
            ADD_FAILURE() << "accepted: " << text;
        } catch (const ErrorX& e) {
            EXPECT_NE(std::string(e.what()).find("line 1"), std::string::npos) << e.what();
        }
    }
}

} // namespace
} // namespace zel
