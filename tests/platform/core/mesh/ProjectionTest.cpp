// The projection matrices and transform compositions of the core that camera mappings build on.

#include "platform/core/geom/Matrix.h"
#include "platform/core/geom/Transform.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace zel;

namespace {

// The tolerance is absolute and applies to each component separately.
void ExpectNear(const FVector& a, const FVector& b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

// Scale, rotation and translation all differ from the identity, so leaving one out or swapping
// their order can show in the results.
CTransform SomeTransform() {
    CTransform t;
    t.scale = 1.5f;
    t.rot = CRotation(FVector(0.3f, -1, 2), 1.1f);
    t.trans = FVector(2, -3, 0.5f);
    return t;
}

TEST(Projection, OrthoMapsTheBoxCornersToTheUnitCube) {
    // The view looks down -z: depths 10 and 500 are passed as positive distances but belong to
    // points at z = -10 and z = -500. The box centre is ((-2 + 6) / 2, (1 + 3) / 2, -(10 + 500) /
    // 2) = (2, 2, -255).
    ProjMat p = ProjMat::Ortho(-2, 6, 1, 3, 10, 500);
    ExpectNear(p.ApplyProjective(FVector(-2, 1, -10)), FVector(-1, -1, -1));
    ExpectNear(p.ApplyProjective(FVector(6, 3, -500)), FVector(1, 1, 1));
    ExpectNear(p.ApplyProjective(FVector(2, 2, -255)), FVector(0, 0, 0));
    EXPECT_EQ(p[3][3], 1.0f);
}

TEST(Projection, PerspectiveTakesTheVerticalAngleTheAspectAndAZoom) {
    // 90 degrees: tan(45) = 1, so the focal scales are 1 / aspect and 1, times the zoom.
    ProjMat p = ProjMat::Perspective(90, 2, 10, 500, 1);
    ProjMat q;
    // SetPerspective takes the two focal scales directly: 1 / aspect = 1 / 2 for x and 1 for y.
    q.SetPerspective(0.5f, 1, 10, 500);
    for (int i = 0; i < 16; i++)
        EXPECT_NEAR(p.Element(i), q.Element(i), 1e-6f) << i;
    ProjMat z = ProjMat::Perspective(90, 2, 10, 500, 3);
    // Zoom 3 multiplies both scales: 3 / 2 = 1.5 across and 3 * 1 = 3 upwards.
    EXPECT_NEAR(z[0][0], 1.5f, 1e-6f);
    EXPECT_NEAR(z[1][1], 3.0f, 1e-6f);
    // A point on the upper edge of the view at depth 20 goes to y = 1.
    ExpectNear(p.ApplyProjective(FVector(0, 20, -20)),
               FVector(0, 1, p.ApplyProjective(FVector(0, 0, -20)).z));
}

TEST(Projection, ScaleMultipliesTheFirstThreeRowsAndElementsAreRowMajor) {
    ProjMat p = ProjMat::Perspective(60, 1.5f, 10, 500, 1);
    ProjMat s = p;
    s.Scale(2, 3, 4);
    // The last factor is 1 because Scale must leave the bottom row, which yields w, as it was.
    const float factor[4] = {2, 3, 4, 1};
    for (int r = 0; r < 4; r++)
        for (int c = 0; c < 4; c++)
            EXPECT_EQ(s[r][c], p[r][c] * factor[r]) << r << c;
    // Index 4 * row + column: 2 is row 0, column 2, and 6 is row 1, column 2.
    s.Element(2) = 7;
    s.Element(6) = 8;
    EXPECT_EQ(s[0][2], 7.0f);
    EXPECT_EQ(s[1][2], 8.0f);
}

TEST(Projection, ProductAndTransformXYMatchTheMatrixProduct) {
    ProjMat p = ProjMat::Perspective(40, 1.2f, 10, 500, 1);
    ViewMat v(SomeTransform());
    float m[16];
    p.Product(v, m);
    Mat4 pv = p * v;
    // Compared exactly, so Product has to arrive at the same floats as p * v, not merely close
    // ones.
    for (int i = 0; i < 16; i++)
        EXPECT_EQ(m[i], pv.Element(i)) << i;
    FVector q(0.5f, -2, -30);
    float x, y, w;
    ProjMat::TransformXY(m, q, x, y, w);
    FVector a = pv.Apply(q);
    EXPECT_NEAR(x, a.x, 1e-4f);
    EXPECT_NEAR(y, a.y, 1e-4f);
    // Apply returns no w, so the expected value is worked out from the bottom row.
    EXPECT_NEAR(w, pv[3][0] * q.x + pv[3][1] * q.y + pv[3][2] * q.z + pv[3][3], 1e-4f);
}

TEST(Projection, InverseWorldTransformAndWorldRotateCompose) {
    CTransform t = SomeTransform();
    FVector p(1, 2, -3);
    // Both orders are tried, since the inverse has to cancel the transform from either side.
    ExpectNear(t.Inverse().Apply(t.Apply(p)), p);
    ExpectNear(t.Apply(t.Inverse().Apply(p)), p);

    CTransform x;
    x.scale = 0.5f;
    x.rot = CRotation(FVector(1, 0, 0), 0.4f);
    x.trans = FVector(0, 1, 0);
    CTransform w = t;
    w.WorldTransform(x); // t first, then x
    ExpectNear(w.Apply(p), x.Apply(t.Apply(p)));

    CRotation r(FVector(0, 0, 1), 0.8f);
    CTransform turned = t;
    // Turning about the origin moves the translation as well as the rotation; only the scale must
    // stay exactly equal.
    turned.WorldRotate(r); // t first, then r about the origin
    ExpectNear(turned.Apply(p), r.Apply(t.Apply(p)));
    EXPECT_EQ(turned.scale, t.scale);
}

TEST(Projection, SetQuaternionKeepsTheComponentsInStorageOrder) {
    CRotation q;
    // The squared length is 0.01 + 0.04 + 0.09 + 4 = 4.14, so any normalising would change the
    // components and fail the comparison.
    q.SetQuaternion(0.1f, -0.2f, 0.3f, 2.0f); // not normalised: kept as given
    EXPECT_EQ(q, CRotation(0.1f, -0.2f, 0.3f, 2.0f));
}

} // namespace
