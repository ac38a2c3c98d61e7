// Geometry values and helpers of the core: normals, weights, boxes, transforms, matrices, tensors.

#include "platform/core/geom/Geometry.h"
#include "platform/core/geom/BBox.h"
#include "platform/core/geom/Matrix.h"
#include "platform/core/geom/Rect.h"
#include "platform/core/geom/Tensor.h"
#include "platform/core/geom/Transform.h"
#include "tests/support/CaseNames.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace zel;

namespace {

// Checks geometry values against results worked out by hand. Results free of rounding, such as a
// normal from whole-number corners, are compared exactly; results of roots, angles and rotations
// go through ExpectNear, which allows eps per component. The weight cases run as one parameterized
// test over a fixed triangle, and the other tests build their own values, so no order of tests
// matters.
void ExpectNear(const FVector& a, const FVector& b, float eps = 1e-5f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

TEST(Geometry, NormalIsTwiceTheAreaTowardsCounterClockwise) {
    FVector a(0, 0, 0), b(2, 0, 0), c(0, 3, 0);
    // (2, 0, 0) x (0, 3, 0) is (0, 0, 6), twice the area of 3. Swapping two corners turns the
    // winding and so the sign.
    EXPECT_EQ(Normal(a, b, c), FVector(0, 0, 6));
    EXPECT_EQ(Normal(a, c, b), FVector(0, 0, -6));
    EXPECT_EQ(UnitNormal(a, b, c), FVector(0, 0, 1));
    // Two equal corners span no area, so there is no direction to normalize; the result is the
    // zero vector, not NaN.
    EXPECT_EQ(UnitNormal(a, a, c), FVector());
}

struct WeightCase {
    FVector p;
    FVector w;
};

void PrintTo(const WeightCase& c, std::ostream* os) {
    *os << "point " << c.p.x << " " << c.p.y << " " << c.p.z;
}

class BarycentricWeights : public ::testing::TestWithParam<WeightCase> {};

TEST_P(BarycentricWeights, ReproduceThePointAndSumToOne) {
    FVector a(1, 1, 0), b(3, 1, 0), c(1, 5, 0);
    FVector w = GetWeights(a, b, c, GetParam().p);
    ExpectNear(w, GetParam().w);
    EXPECT_NEAR(w.x + w.y + w.z, 1.0f, 1e-6f);
    ExpectNear(a * w.x + b * w.y + c * w.z, GetParam().p);
}

// The last point lies outside the triangle: -1 * (1, 1) + 2 * (3, 1) = (5, 1). Clamping its
// negative weight would break the reconstruction.
INSTANTIATE_TEST_SUITE_P(Points, BarycentricWeights,
                         ::testing::Values(WeightCase{{1, 1, 0}, {1, 0, 0}}, WeightCase{{3, 1, 0}, {0, 1, 0}},
                                           WeightCase{{1, 5, 0}, {0, 0, 1}},
                                           WeightCase{{2, 3, 0}, {0, 0.5f, 0.5f}},
                                           WeightCase{{5, 1, 0}, {-1, 2, 0}}),
                         zel::test::PrintedName());

TEST(Geometry, CornerWeightsFollowTheAnglesAndSumToOne) {
    // Each weight is the corner's angle over 180 degrees: 60 / 180 = 1/3 here, while 90, 45 and 45
    // give 0.5, 0.25 and 0.25 below.
    FVector w = GetFWeights(FVector(0, 0, 0), FVector(1, 0, 0), FVector(0.5f, std::sqrt(3.0f) / 2, 0));
    ExpectNear(w, FVector(1.0f / 3, 1.0f / 3, 1.0f / 3));
    w = GetFWeights(FVector(0, 0, 0), FVector(1, 0, 0), FVector(0, 1, 0)); // right angle at p0
    ExpectNear(w, FVector(0.5f, 0.25f, 0.25f));
    // With two coinciding points the angles are undefined; equal thirds keep the sum at 1.
    ExpectNear(GetFWeights(FVector(), FVector(), FVector(1, 0, 0)), FVector(1.0f / 3, 1.0f / 3, 1.0f / 3));
}

TEST(Geometry, EmptyBoxesHoldTheLargestFloats) {
    TVBBox<float> b;
    EXPECT_EQ(b.min, FVector(3.4028235e38f, 3.4028235e38f, 3.4028235e38f));
    EXPECT_EQ(b.max, FVector(-3.4028235e38f, -3.4028235e38f, -3.4028235e38f));
    EXPECT_TRUE(b.EmptyQ());
    // Because min starts at the largest float and max at its negative, the first Add pulls both to
    // the added point.
    b.Add(FVector(1, 2, 3));
    EXPECT_FALSE(b.EmptyQ());
    EXPECT_EQ(b.min, b.max);
    b.Add(FVector(-1, 5, 0));
    EXPECT_EQ(b.Extent(), FVector(2, 3, 3));
    TPBBox<float> p;
    EXPECT_EQ(p.minx, 3.4028235e38f);
    EXPECT_EQ(p.maxy, -3.4028235e38f);
    EXPECT_TRUE(p.EmptyQ());
    TRect<int> r(0, 0, 4, 3);
    EXPECT_FALSE(r.EmptyQ());
    EXPECT_TRUE(TRect<int>(2, 0, 2, 5).EmptyQ());
    EXPECT_TRUE(r.Intersect(TRect<int>(5, 0, 9, 9)).EmptyQ());
}

TEST(Geometry, TransformRoundTripsAndMatchesItsMatrix) {
    CTransform t;
    t.scale = 2.5f;
    t.rot = CRotation(FVector(1, 2, 3), 0.7f);
    t.trans = FVector(-1, 4, 2);
    FVector p(0.3f, -2, 5);
    ExpectNear(t.UnApply(t.Apply(p)), p, 1e-4f);
    ViewMat m(t);
    ExpectNear(m.Apply(p), t.Apply(p), 1e-4f);
    // A quarter turn about z takes x to y; the axes are the matrix columns.
    CRotation q(FVector(0, 0, 1), 3.14159265f / 2);
    ExpectNear(q.Apply(FVector(1, 0, 0)), FVector(0, 1, 0));
    FVector ax, ay, az;
    // The outputs are where q.Apply sends the unit axes: x to y, y to -x, z to itself.
    q.UnApplyXYZ(ax, ay, az);
    ExpectNear(ax, FVector(0, 1, 0));
    ExpectNear(ay, FVector(-1, 0, 0));
    ExpectNear(az, FVector(0, 0, 1));
    // Composition applies the right operand first.
    CTransform u;
    u.trans = FVector(1, 0, 0);
    ExpectNear((t * u).Apply(p), t.Apply(u.Apply(p)), 1e-4f);
    EXPECT_TRUE(CTransform().IdentityQ());
}

TEST(Geometry, PerspectiveMapsNearAndFarToTheDepthRange) {
    ProjMat pm;
    pm.SetPerspective(1, 1, 10, 500);
    // The view looks down -z, so distances 10 and 500 become z = -10 and z = -500.
    EXPECT_NEAR(pm.ApplyProjective(FVector(0, 0, -10)).z, -1.0f, 1e-5f);
    EXPECT_NEAR(pm.ApplyProjective(FVector(0, 0, -500)).z, 1.0f, 1e-5f);
}

TEST(Geometry, TensorEigenVectorsAreOrderedByValue) {
    Tensor t, s;
    // Square builds the outer product of the vector with itself, whose one nonzero eigenvalue is
    // the squared length. The sum has the diagonal (1, 0, 4), and index 0 names the smallest
    // eigenvalue.
    t.Square(FVector(0, 0, 2)); // 4 along z
    s.Square(FVector(1, 0, 0)); // 1 along x
    Tensor sum = t + s;
    double v = 0;
    FVector big = sum.EigenVector(2, &v);
    EXPECT_NEAR(v, 4.0, 1e-9);
    // An eigenvector's sign is arbitrary, hence fabs.
    EXPECT_NEAR(std::fabs(big.z), 1.0f, 1e-6f);
    FVector mid = sum.EigenVector(1, &v);
    EXPECT_NEAR(v, 1.0, 1e-9);
    EXPECT_NEAR(std::fabs(mid.x), 1.0f, 1e-6f);
    sum.EigenVector(0, &v);
    EXPECT_NEAR(v, 0.0, 1e-9);
    // A tilted direction is found as well.
    Tensor d;
    d.Square(FVector(1, 1, 0));
    // (1, 1, 0) has squared length 2, and scaling by 3 gives the eigenvalue 6 without turning the
    // direction.
    FVector e = (d * 3.0).EigenVector(2, &v);
    EXPECT_NEAR(v, 6.0, 1e-9);
    EXPECT_NEAR(std::fabs(e.x), std::sqrt(0.5f), 1e-5f);
    EXPECT_NEAR(std::fabs(e.y), std::sqrt(0.5f), 1e-5f);
}

} // namespace
