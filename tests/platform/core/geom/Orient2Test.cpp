// The exact orientation sign: a table of plain cases, and near-collinear points where the plain
// double determinant rounds to the wrong sign or to zero.

#include "platform/core/geom/Orient2.h"

#include "tests/support/CaseNames.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>

namespace zel {
namespace {

struct OrientRow {
    const char* name;
    DPoint a, b, c;
    int sign;
};

void PrintTo(const OrientRow& r, std::ostream* os) {
    *os << r.name;
}

class Orient2Table : public ::testing::TestWithParam<OrientRow> {};

TEST_P(Orient2Table, AnswersTheSide) {
    const OrientRow& r = GetParam();
    EXPECT_EQ(Orient2Sign(r.a, r.b, r.c), r.sign);
    // Swapping two points flips the sign.
    EXPECT_EQ(Orient2Sign(r.b, r.a, r.c), -r.sign);
}

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

INSTANTIATE_TEST_SUITE_P(
    Table, Orient2Table,
    ::testing::Values(
        OrientRow{"CounterClockwise", {0, 0}, {1, 0}, {0, 1}, 1},
        OrientRow{"Clockwise", {0, 0}, {0, 1}, {1, 0}, -1}, OrientRow{"Collinear", {0, 0}, {1, 1}, {3, 3}, 0},
        OrientRow{"Repeated", {2, 2}, {2, 2}, {5, 1}, 0},
        // 2^-80 off the line y = x through (1, 1) and (2^30, 2^30), at 2^-30: the double
        // products are about 2^30 apart and round to the same value.
        OrientRow{"TinyAboveLongLine", {1, 1}, {1073741824, 1073741824}, {0x1p-30, 0x1p-30 + 0x1p-80}, 1},
        OrientRow{"TinyBelowLongLine", {1, 1}, {1073741824, 1073741824}, {0x1p-30, 0x1p-30 - 0x1p-80}, -1},
        OrientRow{"FloatExtremes", {-FLT_MAX, -FLT_MAX}, {FLT_MAX, FLT_MAX}, {0, FLT_TRUE_MIN}, 1},
        OrientRow{"NotANumber", {0, 0}, {1, 0}, {kNaN, 1}, 0}),
    test::CaseName());

// Points on a line through float coordinates, each nudged by one float step off it: the sign is
// that of the nudge (worked out from the construction: the line is y = x scaled).
TEST(Orient2, NearCollinearFloatPointsAreExact) {
    for (int i = 1; i < 200; ++i) {
        const float s = 1.0f + float(i) * 0.37f;
        const DPoint a(0.1f * s, 0.1f * s), b(17.3f * s, 17.3f * s);
        const float cx = 3.7f * s;
        const DPoint above(cx, std::nextafter(cx, FLT_MAX));
        const DPoint below(cx, std::nextafter(cx, -FLT_MAX));
        EXPECT_EQ(Orient2Sign(a, b, above), 1) << i;
        EXPECT_EQ(Orient2Sign(a, b, below), -1) << i;
        EXPECT_EQ(Orient2Sign(a, b, DPoint(cx, cx)), 0) << i;
    }
}

} // namespace
} // namespace zel
