// Overlay drawing on the recording renderer: the exact call sequences of the two trackball circles
// and the axis gizmo, the closed circles, and the state each restores.

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <numbers>
#include <vector>

#include "framework/CameraOverlays.h"
#include "platform/core/camera/QCamera.h"
#include "platform/renderers/RecordingRenderer.h"

namespace zel {
namespace {

using Kind = RecordingRenderer::CallKind;

// Reduces the recording to call kinds, so a whole sequence can be compared at once; the arguments
// are then checked by index into `Calls()`.
std::vector<Kind> Kinds(const RecordingRenderer& r) {
    std::vector<Kind> out;
    for (const auto& c : r.Calls())
        out.push_back(c.kind);
    return out;
}

void Append(std::vector<Kind>& to, Kind k, int times = 1) {
    to.insert(to.end(), times, k);
}

// The state the overlays must give back: a colour, a material, a transform and a projection that are
// not the defaults.
void SetOddState(RecordingRenderer& r) {
    // Four different components, so a swapped or dropped channel shows when the colour is read
    // back.
    const float color[4] = {0.1f, 0.2f, 0.3f, 0.5f};
    r.SetColor(color);
    const float material[4] = {0.7f, 0.6f, 0.5f, 0.4f};
    r.SetMaterial(kMaterialAmbientDiffuse, material);
    CTransform t;
    t.trans = FVector(1, 2, 3);
    r.SetTransform(t);
    r.SetProjection(ProjMat::Ortho(-2, 2, -3, 3, 1, 5));
    // Clear drops the recorded calls but keeps the state just set, so index 0 is the first call of
    // the overlay under test.
    r.Clear();
}

// The step is 2/45 of pi, which is 8 degrees, so 45 steps make the full turn and entry 44 lies at
// 352 degrees.
TEST(CameraOverlaysTest, UnitCircleTableIsEightDegreeStepsInSinglePrecision) {
    const FPoint* t = UnitCircle();
    const float step = std::numbers::pi_v<float> * (2.0f / 45.0f);
    EXPECT_EQ(t[0].x, 1.0f);
    EXPECT_EQ(t[0].y, 0.0f);
    // Exact equality holds only if each angle is `i * step` in float; adding the step up
    // repeatedly would round differently by entry 44.
    for (int i : {1, 11, 44}) {
        EXPECT_EQ(t[i].x, std::cos(float(i) * step));
        EXPECT_EQ(t[i].y, std::sin(float(i) * step));
    }
    EXPECT_NEAR(t[1].x, std::cos(8.0 * std::numbers::pi / 180.0), 1e-6);
}

TEST(CameraOverlaysTest, ScreenTrackballCallSequenceOrthoBoxAndRestoredState) {
    RecordingRenderer r;
    SetOddState(r);
    QCamera cam;
    cam.sx = 1.0f;
    cam.sy = 1.0f;
    DrawTrackballCircle(r, &cam);

    // The positions matter below: 3 is the overlay colour, 6 its transform and 7 its projection.
    std::vector<Kind> expected = {Kind::DepthTestQ,   Kind::DepthTestOff,  Kind::GetColor,
                                  Kind::SetColor,     Kind::GetProjection, Kind::GetTransform,
                                  Kind::SetTransform, Kind::SetProjection, Kind::BeginLineStrip};
    Append(expected, Kind::Vertex, kCircleVertices);
    Append(expected, Kind::EndLineStrip);
    Append(expected, Kind::BeginLines);
    // Four vertices are two separate segments, the cross inside the circle.
    Append(expected, Kind::Vertex, 4);
    for (Kind k :
         {Kind::EndLines, Kind::SetTransform, Kind::SetProjection, Kind::SetColor, Kind::DepthTestOn})
        Append(expected, k);
    // ASSERT rather than EXPECT, since the fixed indices that follow mean nothing once the
    // sequence differs.
    ASSERT_EQ(Kinds(r), expected);

    const auto& calls = r.Calls();
    EXPECT_EQ(calls[3].rgba[0], 0.4f);
    EXPECT_EQ(calls[3].rgba[2], 0.4f);
    EXPECT_TRUE(calls[6].xform.IdentityQ());
    // Adding the smallest normal float leaves 1 unchanged, so b is exactly 1 here; with a scale of
    // 0 the same expression gives about 8.5e37, still below the float maximum.
    const float b = 1.0f / (1.0f + 1.17549435e-38f);
    const ProjMat box = ProjMat::Ortho(-b, b, -b, b, -1.0f, 0.001f);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(calls[7].proj.Element(i), box.Element(i)) << i;

    ASSERT_EQ(r.Strips().size(), 1u);
    const auto& strip = r.Strips()[0];
    ASSERT_EQ(strip.size(), size_t(kCircleVertices));
    EXPECT_EQ(strip.front(), FVector(0.8f, 0, 0));
    // Exact closure needs the first point repeated: the float sine of a computed 360 degrees is
    // not exactly 0.
    EXPECT_EQ(strip.back(), strip.front());
    for (const FVector& v : strip)
        EXPECT_NEAR(v.Length(), 0.8f, 1e-6f);
    ASSERT_EQ(r.Segments().size(), 2u);
    EXPECT_EQ(r.Segments()[0].a, FVector(-0.8f, 0, 0));
    EXPECT_EQ(r.Segments()[1].b, FVector(0, 0.8f, 0));

    // Restored: transform, projection and colour as before; the depth test back on.
    const size_t n = calls.size();
    // Counted from the end: SetTransform is n - 4, SetProjection n - 3, SetColor n - 2 and
    // DepthTestOn n - 1.
    EXPECT_EQ(calls[n - 4].xform.trans, FVector(1, 2, 3));
    // Element 0 is 2 / (right - left): 0.5 for the caller's projection but 1 for the overlay's
    // box, so a box left in place would fail.
    EXPECT_EQ(calls[n - 3].proj.Element(0), ProjMat::Ortho(-2, 2, -3, 3, 1, 5).Element(0));
    EXPECT_EQ(r.Color()[3], 0.5f);
    EXPECT_EQ(r.Color()[0], 0.1f);
    EXPECT_TRUE(r.DepthTest());
}

TEST(CameraOverlaysTest, ZeroScaleStillGivesAFiniteBox) {
    RecordingRenderer r;
    QCamera cam;
    cam.sx = 0.0f;
    cam.sy = 0.0f;
    DrawTrackballCircle(r, &cam);
    for (const auto& c : r.Calls()) {
        if (c.kind != Kind::SetProjection) continue;
        for (int i = 0; i < 16; ++i)
            EXPECT_TRUE(std::isfinite(c.proj.Element(i)));
    }
    // Also catches a box so wide that this element underflows to 0, which counts as finite. Index
    // 7 relies on the depth test being on at the start, so that DepthTestOff is recorded.
    EXPECT_GT(r.Calls()[7].proj.Element(0), 0.0f); // 2 / (right - left), right = 1 / m
}

TEST(CameraOverlaysTest, DepthTestThatWasOffIsNeitherSwitchedOffNorOn) {
    RecordingRenderer r;
    r.DepthTestOff();
    // Without this the setup's own DepthTestOff would be found by the loop below.
    r.Clear();
    QCamera cam;
    FVector centre(0, 0, 0);
    DrawTrackballCircle(r, &cam, centre, 1.0f);
    for (const auto& c : r.Calls()) {
        EXPECT_NE(c.kind, Kind::DepthTestOff);
        EXPECT_NE(c.kind, Kind::DepthTestOn);
    }
    EXPECT_FALSE(r.DepthTest());
}

TEST(CameraOverlaysTest, WorldTrackballLiesInTheCameraPlaneAroundTheCentre) {
    RecordingRenderer r;
    QCamera cam;
    // Camera turned 90 degrees about z: its x axis is world y, its y axis world -x.
    cam.xform.rot = CRotation(FVector(0, 0, 1), std::numbers::pi_v<float> * 0.5f);
    FVector centre(1, 2, 3);
    DrawTrackballCircle(r, &cam, centre, 2.0f);

    // Unlike the screen overload, no transform or projection call appears: the vertices are
    // already in world space.
    std::vector<Kind> expected = {Kind::DepthTestQ, Kind::DepthTestOff, Kind::GetColor, Kind::SetColor,
                                  Kind::BeginLineStrip};
    Append(expected, Kind::Vertex, kCircleVertices);
    Append(expected, Kind::EndLineStrip);
    Append(expected, Kind::BeginLines);
    Append(expected, Kind::Vertex, 4);
    for (Kind k : {Kind::EndLines, Kind::SetColor, Kind::DepthTestOn})
        Append(expected, k);
    ASSERT_EQ(Kinds(r), expected);

    const auto& strip = r.Strips()[0];
    ASSERT_EQ(strip.size(), size_t(kCircleVertices));
    EXPECT_EQ(strip.back(), strip.front());
    // The first point is centre + 2 * X = (1, 2 + 2, 3); the tolerance absorbs the rounding of the
    // quarter turn.
    EXPECT_NEAR(strip[0].x, 1.0f, 1e-6f);
    EXPECT_NEAR(strip[0].y, 4.0f, 1e-6f);
    for (const FVector& v : strip) {
        EXPECT_NEAR((v - centre).Length(), 2.0f, 1e-5f);
        // The camera turns about z, so its plane keeps the z of the centre.
        EXPECT_NEAR(v.z, 3.0f, 1e-6f);
    }
    ASSERT_EQ(r.Segments().size(), 2u);
    EXPECT_NEAR(r.Segments()[0].a.y, 0.0f, 1e-6f);  // p - s * X, X = world y
    EXPECT_NEAR(r.Segments()[1].b.x, -1.0f, 1e-6f); // p + s * Y, Y = world -x
}

TEST(CameraOverlaysTest, GizmoDrawsAxisLinesAndThreeClosedCirclesWithNormals) {
    RecordingRenderer r;
    SetOddState(r);
    const FVector p(1, 2, 3);
    // The last two vectors are arbitrary: none of the expected values below depends on them.
    DrawCircle(r, p, 2.0f, FVector(9, 9, 9), FVector(8, 8, 8));

    std::vector<Kind> expected = {Kind::GetColor, Kind::SetColor, Kind::GetMaterial, Kind::SetMaterial,
                                  Kind::BeginLines};
    // Six normal and vertex pairs are the two ends of three axis lines, in calls 5 to 16.
    for (int i = 0; i < 6; ++i) {
        Append(expected, Kind::Normal);
        Append(expected, Kind::Vertex);
    }
    Append(expected, Kind::EndLines);
    for (int s = 0; s < 3; ++s) {
        Append(expected, Kind::BeginLineStrip);
        for (int i = 0; i < kCircleVertices; ++i) {
            Append(expected, Kind::Normal);
            Append(expected, Kind::Vertex);
        }
        Append(expected, Kind::EndLineStrip);
    }
    Append(expected, Kind::SetMaterial);
    Append(expected, Kind::SetColor);
    ASSERT_EQ(Kinds(r), expected);

    const auto& calls = r.Calls();
    EXPECT_EQ(calls[2].arg, kMaterialAmbientDiffuse);
    EXPECT_EQ(calls[3].rgba[0], 0.2f);
    EXPECT_EQ(calls[3].rgba[3], 1.0f);
    // The first end lies on the negative x side: the normal is -x and the vertex 1 - 2 = -1 in x.
    // Calls 15 and 16 are the last end, at z = 3 + 2.
    EXPECT_EQ(calls[5].pos, FVector(-1, 0, 0));
    EXPECT_EQ(calls[6].pos, FVector(-1, 2, 3));
    EXPECT_EQ(calls[15].pos, FVector(0, 0, 1));
    EXPECT_EQ(calls[16].pos, FVector(1, 2, 5));
    const size_t n = calls.size();
    // The material is given back before the colour, so it is the last call but one.
    EXPECT_EQ(calls[n - 2].rgba[0], 0.7f); // material given back
    EXPECT_EQ(r.Color()[0], 0.1f);

    ASSERT_EQ(r.Strips().size(), 3u);
    const int planeAxes[3][2] = {{0, 1}, {0, 2}, {1, 2}};
    for (int s = 0; s < 3; ++s) {
        const auto& strip = r.Strips()[s];
        ASSERT_EQ(strip.size(), size_t(kCircleVertices));
        EXPECT_EQ(strip.back(), strip.front());
        // The axis indices sum to 3, so subtracting the two in the plane leaves the third: for {0,
        // 2} it is 3 - 0 - 2 = 1. That coordinate must equal the centre's exactly.
        const int fixed = 3 - planeAxes[s][0] - planeAxes[s][1];
        for (const FVector& v : strip) {
            EXPECT_EQ(v[fixed], p[fixed]);
            EXPECT_NEAR((v - p).Length(), 2.0f, 1e-5f);
        }
    }
    for (const auto& c : calls) // the depth test is not touched
        EXPECT_TRUE(c.kind != Kind::DepthTestQ && c.kind != Kind::DepthTestOff);
}

} // namespace
} // namespace zel
