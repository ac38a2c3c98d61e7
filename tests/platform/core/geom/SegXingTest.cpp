// Segment crossings in double precision: crossing, touching, parallel, collinear, degenerate and
// non-finite segments.

#include "platform/core/geom/SegXing.h"

#include "tests/support/CaseNames.h"

#include <gtest/gtest.h>

#include <limits>

namespace zel {
namespace {

// Runs SegXing over a table of segment pairs and checks both its answer and the parameters it
// writes. Each row gives two segments, a0 to a1 and b0 to b1, and where they cross, the fraction
// along each. One separate test passes float points and checks the precision of the result.
struct XingRow {
    const char* name;
    DPoint a0, a1, b0, b1;
    bool crosses;
    double ta, tb; // checked when crosses; worked out by hand
};

void PrintTo(const XingRow& r, std::ostream* os) {
    *os << r.name;
}

class SegXingTable : public ::testing::TestWithParam<XingRow> {};

TEST_P(SegXingTable, AnswersTheCrossing) {
    const XingRow& r = GetParam();
    // No crossing can give -7, as fractions lie in 0 to 1, so an unchanged -7 proves that a false
    // answer leaves both outputs alone.
    double ta = -7, tb = -7;
    EXPECT_EQ(SegXing(r.a0, r.a1, r.b0, r.b1, ta, tb), r.crosses);
    if (r.crosses) {
        EXPECT_NEAR(ta, r.ta, 1e-12);
        EXPECT_NEAR(tb, r.tb, 1e-12);
    } else {
        EXPECT_EQ(ta, -7);
        EXPECT_EQ(tb, -7);
    }
}

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// In Cross, 4 ta = 1 and -1 + 4 tb = 0, so both are 0.25. Ends belong to the segments, so
// TouchAtEnd crosses at 1.0; overlapping collinear segments do not count.
INSTANTIATE_TEST_SUITE_P(
    Table, SegXingTable,
    ::testing::Values(XingRow{"Cross", {0, 0}, {4, 0}, {1, -1}, {1, 3}, true, 0.25, 0.25},
                      XingRow{"TouchAtEnd", {0, 0}, {2, 0}, {2, -1}, {2, 1}, true, 1.0, 0.5},
                      XingRow{"Miss", {0, 0}, {1, 0}, {2, -1}, {2, 1}, false, 0, 0},
                      XingRow{"Parallel", {0, 0}, {1, 0}, {0, 1}, {1, 1}, false, 0, 0},
                      XingRow{"Collinear", {0, 0}, {2, 0}, {1, 0}, {3, 0}, false, 0, 0},
                      XingRow{"Degenerate", {1, 1}, {1, 1}, {0, 0}, {2, 2}, false, 0, 0},
                      XingRow{"NotANumber", {0, 0}, {kNaN, 0}, {1, -1}, {1, 1}, false, 0, 0},
                      XingRow{"Infinite", {0, 0}, {kInf, 0}, {1, -1}, {1, 1}, false, 0, 0}),
    test::CaseName());

TEST(SegXing, FloatPointsAreComputedInDouble) {
    double ta = 0, tb = 0;
    ASSERT_TRUE(SegXing(FPoint(0, 0), FPoint(3, 0), FPoint(1, -1), FPoint(1, 2), ta, tb));
    // A third held as a float is off by about 1e-8, so this bound fails if any step drops to
    // float.
    EXPECT_NEAR(ta, 1.0 / 3.0, 1e-15);
    EXPECT_NEAR(tb, 1.0 / 3.0, 1e-15);
}

} // namespace
} // namespace zel
