// Lines into a constrained triangulation and link-rank marks: random and self-crossing contours
// against the even-odd rule, the triangulation's rules and side chains, degenerate input as a table,
// ownership (DetachTriang, a triangulation handed in) and the area beyond the frame.

#include "platform/core/mesh/TriangLine.h"

#include "tests/support/CaseNames.h"
#include "tests/support/ContourInside.h"
#include "tests/support/PlaneTriangCheck.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <memory>
#include <random>

namespace zel {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// The inside answer the contour selection relies on: located, and not marked by mode 1.
bool InsideQ(const DuPlaneTriang* t, uint32_t outside, const FPoint& p) {
    if (!t) return false;
    const DuFace* f = t->LocateFace(DPoint(p.x, p.y), t->GetStartFace());
    return f && !(f->flags & outside);
}

// Random contours in 0..size: star-shaped loops (simple), random walks (self-crossing) and
// scattered polygons (many crossings).
TAry<TAry<FPoint>> RandomContours(std::mt19937& rng, int contours, int points, float size, bool crossing) {
    std::uniform_real_distribution<float> u(0.0f, size);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    TAry<TAry<FPoint>> out;
    for (int c = 0; c < contours; ++c) {
        TAry<FPoint> line;
        const float cx = u(rng), cy = u(rng), r = size * (0.05f + 0.3f * unit(rng));
        for (int i = 0; i < points; ++i) {
            if (crossing) {
                line.Add(FPoint(u(rng), u(rng)));
            } else {
                const float a = 6.2831853f * float(i) / float(points);
                const float rr = r * (0.3f + 0.7f * unit(rng));
                line.Add(FPoint(cx + rr * std::cos(a), cy + rr * std::sin(a)));
            }
        }
        out.Add(line);
    }
    return out;
}

struct RandomRow {
    const char* name;
    int contours, points;
    bool crossing;
    int seeds;
};

void PrintTo(const RandomRow& r, std::ostream* os) {
    *os << r.name;
}

class TriangLineRandom : public ::testing::TestWithParam<RandomRow> {};

TEST_P(TriangLineRandom, InsideAnswersFollowTheEvenOddRule) {
    const RandomRow& r = GetParam();
    constexpr float kSize = 1000.0f;
    // Query points this close to a line are left out (their answer depends on rounding).
    constexpr double kOffLine = 1e-2;
    for (int seed = 1; seed <= r.seeds; ++seed) {
        std::mt19937 rng(std::uint32_t(seed * 7919 + r.points));
        const TAry<TAry<FPoint>> lines = RandomContours(rng, r.contours, r.points, kSize, r.crossing);
        TriangLine tl(nullptr, 0.0);
        tl.AddLines(lines, true);
        DuPlaneTriang* t = tl.GetTriang();
        ASSERT_NE(t, nullptr);
        ASSERT_EQ(test::CheckLineTriang(*t, test::SidesOf(lines, true)), "") << "seed " << seed;
        EXPECT_EQ(t->GetNumDropped(), 0);
        TempFaceFlag outside(*t);
        tl.Mark(outside, TriangWithLinkRank::kMarkEven);
        const ContourInside oracle(lines);
        std::uniform_real_distribution<float> q(-0.1f * kSize, 1.1f * kSize);
        int checked = 0, inside = 0;
        for (int i = 0; i < 2000; ++i) {
            const FPoint p(q(rng), q(rng));
            if (test::DistanceToLines(lines, p) < kOffLine) continue;
            ++checked;
            const bool want = oracle.Inside(p);
            inside += want;
            ASSERT_EQ(InsideQ(t, outside, p), want) << "seed " << seed << " at " << p.x << "," << p.y;
        }
        EXPECT_GT(checked, 1000);
        EXPECT_GT(inside, 0);
        outside.ClearAll();
    }
}

INSTANTIATE_TEST_SUITE_P(Table, TriangLineRandom,
                         ::testing::Values(RandomRow{"SimpleLoops", 5, 60, false, 8},
                                           RandomRow{"SelfCrossing", 1, 40, true, 12},
                                           RandomRow{"ManyCrossings", 3, 60, true, 3},
                                           RandomRow{"LongLoop", 1, 3000, false, 1}),
                         test::CaseName());

// Mode 1 marks the faces of even link rank, mode 0 the others: together every face, once.
TEST(TriangLine, MarkModesAreComplements) {
    std::mt19937 rng(3);
    const TAry<TAry<FPoint>> lines = RandomContours(rng, 2, 30, 100.0f, true);
    TriangLine tl(nullptr, 0.0);
    tl.AddLines(lines, true);
    DuPlaneTriang* t = tl.GetTriang();
    ASSERT_NE(t, nullptr);
    TempFaceFlag even(*t), odd(*t);
    tl.Mark(even, TriangWithLinkRank::kMarkEven);
    tl.Mark(odd, TriangWithLinkRank::kMarkOdd);
    for (const DuFace* f = t->GetFaceList(); f; f = f->next) {
        EXPECT_NE(bool(f->flags & even), bool(f->flags & odd));
        EXPECT_EQ(tl.LinkRank(f) % 2 == 0, bool(f->flags & even));
        // A face on the frame lies in the outer region.
        if (!f->n[0] || !f->n[1] || !f->n[2]) {
            EXPECT_EQ(tl.LinkRank(f), 0);
        }
    }
    even.ClearAll();
    odd.ClearAll();
}

// The ring of two nested squares: the band has rank 1, the hole rank 2 (two sides crossed), and a
// side drawn twice (the square twice over) counts twice.
TEST(TriangLine, LinkRankCountsSidesWithMultiplicity) {
    TAry<TAry<FPoint>> lines;
    lines.Add(TAry<FPoint>{FPoint(0, 0), FPoint(4, 0), FPoint(4, 4), FPoint(0, 4)});
    lines.Add(TAry<FPoint>{FPoint(1, 1), FPoint(3, 1), FPoint(3, 3), FPoint(1, 3)});
    lines.Add(TAry<FPoint>{FPoint(10, 0), FPoint(12, 0), FPoint(12, 2), FPoint(10, 2)});
    lines.Add(TAry<FPoint>{FPoint(10, 0), FPoint(12, 0), FPoint(12, 2), FPoint(10, 2)});
    TriangLine tl(nullptr, 0.0);
    tl.AddLines(lines, true);
    DuPlaneTriang* t = tl.GetTriang();
    ASSERT_NE(t, nullptr);
    TempFaceFlag outside(*t);
    tl.Mark(outside, 1);
    auto rank = [&](double x, double y) { return tl.LinkRank(t->LocateFace(DPoint(x, y), nullptr)); };
    EXPECT_EQ(rank(0.5, 2), 1);
    EXPECT_EQ(rank(2, 2), 2);
    EXPECT_EQ(rank(6, 2), 0);
    EXPECT_EQ(rank(11, 1), 2);
    EXPECT_FALSE(InsideQ(t, outside, FPoint(11, 1)));
    EXPECT_TRUE(InsideQ(t, outside, FPoint(0.5f, 2)));
    outside.ClearAll();
}

// Degenerate lines: whatever they hold, the triangulation keeps its rules and answers as the
// even-odd rule does for points off the lines.
struct DegenerateRow {
    const char* name;
    std::vector<std::vector<FPoint>> lines;
    FPoint query;
    bool inside;
};

void PrintTo(const DegenerateRow& r, std::ostream* os) {
    *os << r.name;
}

class TriangLineDegenerate : public ::testing::TestWithParam<DegenerateRow> {};

TEST_P(TriangLineDegenerate, KeepsItsRules) {
    const DegenerateRow& r = GetParam();
    TAry<TAry<FPoint>> lines;
    for (const auto& l : r.lines) {
        TAry<FPoint> a;
        for (const FPoint& p : l)
            a.Add(p);
        lines.Add(a);
    }
    TriangLine tl(nullptr, 0.0);
    tl.AddLines(lines, true);
    DuPlaneTriang* t = tl.GetTriang();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->CheckMessage(), "");
    EXPECT_EQ(test::CheckSideChains(*t, test::SidesOf(lines, true)), "");
    TempFaceFlag outside(*t);
    tl.Mark(outside, 1);
    EXPECT_EQ(InsideQ(t, outside, r.query), r.inside);
    outside.ClearAll();
}

const FPoint kSq[] = {FPoint(0, 0), FPoint(4, 0), FPoint(4, 4), FPoint(0, 4)};

INSTANTIATE_TEST_SUITE_P(
    Table, TriangLineDegenerate,
    ::testing::Values(
        DegenerateRow{"NaNPointsSkipped",
                      {{kSq[0], FPoint(kNaN, 1), kSq[1], kSq[2], FPoint(2, kInf), kSq[3]}},
                      FPoint(2, 2),
                      true},
        DegenerateRow{"RepeatedPoints",
                      {{kSq[0], kSq[0], kSq[1], kSq[1], kSq[2], kSq[3], kSq[3], kSq[0]}},
                      FPoint(2, 2),
                      true},
        DegenerateRow{"CollinearRun",
                      {{kSq[0], FPoint(1, 0), FPoint(2, 0), kSq[1], kSq[2], kSq[3]}},
                      FPoint(2, 2),
                      true},
        // Back and forth along one line: every side is drawn twice, nothing is enclosed.
        DegenerateRow{
            "BackAndForth", {{FPoint(0, 0), FPoint(4, 0), FPoint(1, 0), FPoint(3, 0)}}, FPoint(2, 1), false},
        // Two squares sharing the side x = 4: the shared side counts twice.
        DegenerateRow{
            "SharedSide",
            {{kSq[0], kSq[1], kSq[2], kSq[3]}, {FPoint(4, 0), FPoint(8, 0), FPoint(8, 4), FPoint(4, 4)}},
            FPoint(6, 2),
            true},
        // Overlapping collinear sides of two squares (x = 4 from y 0..4 and y 2..6).
        DegenerateRow{
            "OverlappingSides",
            {{kSq[0], kSq[1], kSq[2], kSq[3]}, {FPoint(4, 2), FPoint(8, 2), FPoint(8, 6), FPoint(4, 6)}},
            FPoint(4.5f, 3),
            true},
        DegenerateRow{
            "HugeSquare",
            {{FPoint(-3e38f, -3e38f), FPoint(3e38f, -3e38f), FPoint(3e38f, 3e38f), FPoint(-3e38f, 3e38f)}},
            FPoint(1e38f, -2e38f),
            true},
        DegenerateRow{"TinySquare",
                      {{FPoint(0, 0), FPoint(1e-40f, 0), FPoint(1e-40f, 1e-40f), FPoint(0, 1e-40f)}},
                      FPoint(5e-41f, 5e-41f),
                      true},
        DegenerateRow{"HugeAndTinyBowTie",
                      {{FPoint(-1e30f, 1e-30f), FPoint(1e30f, -1e-30f), FPoint(1e30f, 1e-30f),
                        FPoint(-1e30f, -1e-30f)}},
                      FPoint(0, 1),
                      false},
        DegenerateRow{"SinglePoint", {{FPoint(3, 3)}}, FPoint(3, 4), false},
        DegenerateRow{"Bowtie",
                      {{FPoint(0, 0), FPoint(4, 4), FPoint(4, 0), FPoint(0, 4)}},
                      FPoint(0.5f, 2),
                      true}),
    test::CaseName());

// Lines that once broke the triangulation (found by fuzz_planetriang): they must keep its rules with
// every side a chain and nothing dropped.
struct RulesRow {
    const char* name;
    std::vector<FPoint> points; // one closed line, multiplied by scale
    float scale;
};

void PrintTo(const RulesRow& r, std::ostream* os) {
    *os << r.name;
}

class TriangLineRules : public ::testing::TestWithParam<RulesRow> {};

TEST_P(TriangLineRules, KeepsItsRulesWithNothingDropped) {
    TAry<FPoint> line;
    for (const FPoint& p : GetParam().points)
        line.Add(FPoint(p.x * GetParam().scale, p.y * GetParam().scale));
    TAry<TAry<FPoint>> lines;
    lines.Add(line);
    TriangLine tl(nullptr, 0.0);
    tl.AddLines(lines, true);
    ASSERT_NE(tl.GetTriang(), nullptr);
    EXPECT_EQ(test::CheckLineTriang(*tl.GetTriang(), test::SidesOf(lines, true)), "");
    EXPECT_EQ(tl.GetTriang()->GetNumDropped(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Table, TriangLineRules,
    ::testing::Values(
        // A side between points near 1e-43 crosses one from the origin to 1e25: the crossing must
        // be interpolated along the short side (the plain determinant at the far end cancels to 0).
        RulesRow{"TinySideCrossesFarSide",
                 {FPoint(0, 1.40129846e-45f), FPoint(0, 0), FPoint(0, 0), FPoint(0, 0),
                  FPoint(3.86856262e+25f, 7.0847792e+25f), FPoint(7.0847792e+25f, 7.0847792e+25f),
                  FPoint(2.27795078e-41f, -1.79366203e-43f), FPoint(-8.82818033e-44f, 8.82818033e-44f)},
                 1.0f},
        // The same loop twice over at 1e35: the second pass runs along the first one's chains bent
        // by rounded crossings, and without snapping crossings cascaded into ever closer vertices.
        RulesRow{"RepeatedLoopAtHugeScale",
                 {FPoint(0, 40),   FPoint(24, 92),   FPoint(40, 24),  FPoint(92, 92), FPoint(92, 92),
                  FPoint(92, 92),  FPoint(-60, -32), FPoint(-38, 13), FPoint(47, 38), FPoint(12, -24),
                  FPoint(-32, 5),  FPoint(5, 92),    FPoint(92, 92),  FPoint(92, 92), FPoint(-60, -32),
                  FPoint(-38, 13), FPoint(47, 38),   FPoint(12, -24), FPoint(-32, 5), FPoint(5, 0),
                  FPoint(0, 14)},
                 1e35f},
        // Subnormal coordinates (a few float steps apart): crossings snap onto the coarse grid, and
        // a chain may overshoot its side's end by a step.
        RulesRow{"SubnormalBowTie",
                 {FPoint(0, 0), FPoint(2.26001416e-41f, 1.79366203e-43f), FPoint(-0.0f, 8.82818033e-44f),
                  FPoint(-8.96831017e-44f, -8.82818033e-44f), FPoint(8.82818033e-44f, 8.96831017e-44f),
                  FPoint(8.96831017e-44f, 8.96831017e-44f), FPoint(0, 2.27795078e-41f),
                  FPoint(2.2958874e-41f, 2.27795078e-41f), FPoint(2.27795078e-41f, 2)},
                 1.0f},
        // Long sides along x = 0 a few subnormal steps apart: each rounded crossing lies beside the
        // lines, and without running them through the side ends they pass within rounding of, the
        // crossings crept along the lines without end.
        RulesRow{"NearParallelSubnormal",
                 {FPoint(0, -4.60200429e-41f), FPoint(-7.8472714e-44f, 5.09375f), FPoint(0, -2.2958874e-41f),
                  FPoint(-8.82818033e-44f, 3), FPoint(0, -4.38254867e+19f),
                  FPoint(4.37122205e-16f, 7.80766663e-36f), FPoint(-9.48428567e+24f, 4.59177481e-41f)},
                 1.0f}),
    test::CaseName());

TEST(TriangLine, NoFinitePointMakesNoTriangulation) {
    TriangLine tl(nullptr, 0.0);
    tl.AddLine(TAry<FPoint>{FPoint(kNaN, 0), FPoint(kInf, 1)}, true);
    EXPECT_EQ(tl.GetTriang(), nullptr);
    tl.Mark(1u << 8, 1); // nothing to mark
    EXPECT_EQ(tl.DetachTriang(), nullptr);
}

TEST(TriangLine, DetachHandsTheTriangulationOver) {
    std::unique_ptr<DuPlaneTriang> kept;
    {
        TriangLine tl(nullptr, 0.0);
        tl.AddLine(TAry<FPoint>(aryptr<const FPoint>(kSq, 4)), true);
        kept.reset(tl.DetachTriang());
        EXPECT_EQ(tl.GetTriang(), nullptr);
    }
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->CheckMessage(), "");
    EXPECT_EQ(kept->GetNumVerts(), 8);
}

// Lines added in two calls, the second beyond the first frame: the frame grows, both stay.
TEST(TriangLine, LaterLinesBeyondTheFrameGrowIt) {
    TriangLine tl(nullptr, 0.0);
    tl.AddLine(TAry<FPoint>(aryptr<const FPoint>(kSq, 4)), true);
    tl.AddLine(TAry<FPoint>{FPoint(100, 100), FPoint(110, 100), FPoint(110, 110)}, true);
    DuPlaneTriang* t = tl.GetTriang();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->CheckMessage(), "");
    TempFaceFlag outside(*t);
    tl.Mark(outside, 1);
    EXPECT_TRUE(InsideQ(t, outside, FPoint(2, 2)));
    EXPECT_TRUE(InsideQ(t, outside, FPoint(108, 102)));
    EXPECT_FALSE(InsideQ(t, outside, FPoint(50, 50)));
    outside.ClearAll();
}

TEST(TriangLine, AGivenTriangulationStaysTheCallers) {
    DuPlaneTriang mine(DPoint(0, 0), DPoint(4, 4));
    {
        TriangLine tl(&mine, 0.0);
        tl.AddLine(TAry<FPoint>(aryptr<const FPoint>(kSq, 4)), true);
        EXPECT_EQ(tl.GetTriang(), &mine);
    }
    EXPECT_EQ(mine.CheckMessage(), "");
    EXPECT_EQ(mine.GetNumVerts(), 8);
}

// A point beyond the triangulated area finds no face; one between the lines and the frame lies in
// a face of the outer region.
TEST(TriangLine, PointBeyondTheAreaFindsNoFace) {
    TriangLine tl(nullptr, 0.0);
    tl.AddLine(TAry<FPoint>(aryptr<const FPoint>(kSq, 4)), true);
    DuPlaneTriang* t = tl.GetTriang();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->LocateFace(DPoint(t->FrameMax().x + 1, 2), t->GetStartFace()), nullptr);
    EXPECT_EQ(t->LocateFace(DPoint(2, t->FrameMin().y - 1), t->GetStartFace()), nullptr);
    tl.Mark(1u << 8, 1);
    const DuFace* f = t->LocateFace(DPoint(-1, 2), t->GetStartFace());
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(tl.LinkRank(f), 0);
    t->ClearFaceFlags(1u << 8);
}

// The tolerance merges consecutive points closer than it.
TEST(TriangLine, ToleranceMergesClosePoints) {
    TriangLine tl(nullptr, 0.5);
    tl.AddLine(TAry<FPoint>{FPoint(0, 0), FPoint(0.1f, 0), FPoint(4, 0), FPoint(4, 4)}, true);
    ASSERT_NE(tl.GetTriang(), nullptr);
    EXPECT_EQ(tl.GetTriang()->GetNumVerts(), 4 + 3);
}

} // namespace
} // namespace zel
