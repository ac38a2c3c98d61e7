// The sampled surface distance on shapes whose distances are known in closed form.
#include "bench/MeshDistance.h"
#include "tests/support/CaseNames.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace orvbench {
namespace {

using meshgen::MakeBumpySphere;
using meshgen::MakeTorus;

// The distance is the plain one, not its square, so the test takes a root before it compares.
struct PointCase {
    const char* what;
    double p[3];
    double a[3], b[3], c[3];
    double distance;
};

// GoogleTest finds this by argument-dependent lookup; without it a failing case would be printed
// as the raw bytes of the struct.
void PrintTo(const PointCase& c, std::ostream* os) {
    *os << c.what;
}

class TriangleDistanceTest : public testing::TestWithParam<PointCase> {};

TEST_P(TriangleDistanceTest, MatchesClosedForm) {
    const PointCase& k = GetParam();
    EXPECT_NEAR(std::sqrt(SquaredDistanceToTriangle(k.p, k.a, k.b, k.c)), k.distance, 1e-12) << k.what;
    // The answer must not depend on which corner comes first.
    EXPECT_NEAR(std::sqrt(SquaredDistanceToTriangle(k.p, k.b, k.c, k.a)), k.distance, 1e-12) << k.what;
    EXPECT_NEAR(std::sqrt(SquaredDistanceToTriangle(k.p, k.c, k.a, k.b)), k.distance, 1e-12) << k.what;
}

// The expected values come from the nearest point. For "beyond edge ca, lifted" that is (0, 0.5,
// 0), which leaves (-2, 0, 1) and sqrt(4 + 1). The last two rows have no area: collinear corners
// act as the segment from (0, 0, 0) to (2, 0, 0), and equal corners as a single point, 3-4-5 away.
INSTANTIATE_TEST_SUITE_P(
    Regions, TriangleDistanceTest,
    testing::Values(
        PointCase{"above the face", {0.25, 0.25, 2}, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, 2.0},
        PointCase{"below the face", {0.1, 0.2, -0.5}, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, 0.5},
        PointCase{"in the plane, inside", {0.2, 0.2, 0}, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, 0.0},
        PointCase{"beyond corner a", {-1, -1, 0}, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, std::sqrt(2.0)},
        PointCase{"beyond corner b", {2, 0, 0}, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, 1.0},
        PointCase{"beyond corner c, lifted", {0, 3, 1}, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, std::sqrt(5.0)},
        PointCase{"beyond edge ab", {0.5, -1, 0}, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, 1.0},
        PointCase{"beyond edge ca, lifted", {-2, 0.5, 1}, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, std::sqrt(5.0)},
        PointCase{"beyond edge bc", {1, 1, 0}, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, std::sqrt(0.5)},
        PointCase{"collinear corners", {1, 1, 0}, {0, 0, 0}, {1, 0, 0}, {2, 0, 0}, 1.0},
        PointCase{"all corners equal", {3, 4, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, 5.0}),
    [](const ::testing::TestParamInfo<PointCase>& i) { return zel::test::TestNameFrom(i.param.what); });

// Two triangles share the diagonal from (x0, y0) to (x1, y1).
TriMesh Square(double x0, double y0, double x1, double y1, double z) {
    TriMesh m;
    m.positions = {float(x0), float(y0), float(z), float(x1), float(y0), float(z),
                   float(x1), float(y1), float(z), float(x0), float(y1), float(z)};
    m.indices = {0, 1, 2, 0, 2, 3};
    return m;
}

// The mesh is taken by value, so the caller's copy keeps its size. Scaling is about the origin.
TriMesh Scaled(TriMesh m, float s) {
    for (float& c : m.positions)
        c *= s;
    return m;
}

TEST(SurfaceLocatorTest, AgreesWithBruteForce) {
    TriMesh sphere = MakeBumpySphere(3, 0.1f);
    SurfaceLocator locator(sphere);
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> coord(-3.0, 3.0);
    for (int i = 0; i < 600; ++i) {
        // Points inside, on and far outside the grid's box.
        double scale = i % 3 == 0 ? 10.0 : 1.0;
        double p[3] = {coord(rng) * scale, coord(rng) * scale, coord(rng) * scale};
        double best = std::numeric_limits<double>::infinity();
        for (std::size_t f = 0; f < sphere.FaceCount(); ++f) {
            double c[3][3];
            for (int v = 0; v < 3; ++v)
                for (int k = 0; k < 3; ++k)
                    c[v][k] = sphere.positions[3 * sphere.indices[3 * f + v] + k];
            best = std::min(best, SquaredDistanceToTriangle(p, c[0], c[1], c[2]));
        }
        // Equality is exact because a minimum does not depend on the order of the faces: a locator
        // that skips only faces that cannot win ends on the same double. A larger value means the
        // nearest face was passed over.
        ASSERT_EQ(locator.Distance(p), std::sqrt(best)) << "point " << i;
    }
}

TEST(SurfaceLocatorTest, EmptyMeshIsInfinitelyFar) {
    TriMesh empty;
    SurfaceLocator locator(empty);
    double p[3] = {0, 0, 0};
    // EXPECT_NEAR would not do here, since infinity minus infinity is NaN.
    EXPECT_EQ(locator.Distance(p), std::numeric_limits<double>::infinity());
}

TEST(MeasureDistanceTest, SameMeshIsAtZero) {
    TriMesh torus = MakeTorus(30, 20);
    DistanceResult d = MeasureDistance(torus, torus, {20000, 3, 0});
    EXPECT_NEAR(d.hausdorff, 0.0, 1e-6);
    EXPECT_NEAR(d.rms, 0.0, 1e-6);
}

TEST(MeasureDistanceTest, ParallelSquaresAreAtTheirGap) {
    // With equal outlines each point has its nearest point straight across, so the maximum and the
    // root mean square are both the gap, in both directions.
    DistanceResult d = MeasureDistance(Square(0, 0, 1, 1, 0), Square(0, 0, 1, 1, 0.25), {20000, 3, 0});
    EXPECT_NEAR(d.hausdorff, 0.25, 1e-6);
    EXPECT_NEAR(d.rms, 0.25, 1e-6);
    EXPECT_NEAR(d.ab.max, d.ba.max, 1e-6);
}

TEST(MeasureDistanceTest, HalfSquareIsOneSided) {
    // Points of the unit square at x > 0.5 are x - 0.5 from the half square [0, 0.5] x [0, 1]:
    // the largest distance is 0.5 and the mean square is the integral of (x - 0.5)^2 over [0.5, 1], 1/24.
    // Every point of the half square lies on the unit square.
    DistanceResult d = MeasureDistance(Square(0, 0, 1, 1, 0), Square(0, 0, 0.5, 1, 0), {200000, 5, 0});
    EXPECT_NEAR(d.ab.max, 0.5, 1e-6);
    EXPECT_NEAR(d.ab.meanSq, 1.0 / 24.0, 0.02 / 24.0);
    EXPECT_NEAR(d.ba.max, 0.0, 1e-6);
    EXPECT_NEAR(d.ba.meanSq, 0.0, 1e-12);
    EXPECT_NEAR(d.hausdorff, 0.5, 1e-6);
    // The two directions count equally, whatever their areas: (1/24 + 0) / 2 = 0.5/24, a root of
    // about 0.144. Weighting by the areas 1 and 0.5 would give 1/36 instead. The 2% allowed on the
    // mean square becomes 1% here because a root halves a small relative error.
    EXPECT_NEAR(d.rms, std::sqrt(0.5 / 24.0), 0.01 * std::sqrt(0.5 / 24.0));
}

TEST(MeasureDistanceTest, ConcentricSpheresAreAtTheirRadiusGap) {
    // Chords of a level-4 sphere sag below the radius by less than 1e-3, which bounds the error.
    TriMesh inner = MakeBumpySphere(4, 0.0f);
    // Scaling by 1.2 also scales the sag, to less than 1.2e-3, which still fits the 2e-3
    // tolerance.
    TriMesh outer = Scaled(inner, 1.2f);
    DistanceResult d = MeasureDistance(inner, outer, {20000, 11, 0});
    EXPECT_NEAR(d.hausdorff, 0.2, 2e-3);
    EXPECT_NEAR(d.rms, 0.2, 2e-3);
}

TEST(MeasureDistanceTest, SameNumbersWhateverTheThreads) {
    TriMesh a = MakeBumpySphere(4, 0.1f), b = MakeBumpySphere(3, 0.12f);
    DistanceResult one = MeasureDistance(a, b, {30000, 9, 1});
    DistanceResult many = MeasureDistance(a, b, {30000, 9, 5});
    // Floating-point sums change with the order of their terms, so exact equality requires that
    // neither the samples nor the order of adding them up depends on the thread count.
    EXPECT_EQ(one.hausdorff, many.hausdorff);
    EXPECT_EQ(one.rms, many.rms);
    // Guards against a trivial pass in which both runs return zero.
    EXPECT_GT(one.hausdorff, 0.0);
}

// Points with no surface to be near are infinitely far, and the infinity must survive the mean and
// the root. With no points on either side there is nothing to measure, which counts as zero.
TEST(MeasureDistanceTest, EmptySidesGiveInfinityOrZero) {
    TriMesh empty, square = Square(0, 0, 1, 1, 0);
    DistanceResult oneEmpty = MeasureDistance(square, empty);
    EXPECT_EQ(oneEmpty.hausdorff, std::numeric_limits<double>::infinity());
    EXPECT_EQ(oneEmpty.rms, std::numeric_limits<double>::infinity());
    DistanceResult bothEmpty = MeasureDistance(empty, empty);
    EXPECT_EQ(bothEmpty.hausdorff, 0.0);
    EXPECT_EQ(bothEmpty.rms, 0.0);
}

} // namespace
} // namespace orvbench
