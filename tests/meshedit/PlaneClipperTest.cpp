// Plane clipping on the recording renderer: corner-sign patterns in every mode, the mirrored
// caller's vertices, wire faces, segments and the contour.

#include "meshedit/PlaneClipper.h"

#include "framework/DrawOpts.h"
#include "platform/core/mesh/DuTrans.h"
#include "platform/renderers/RecordingRenderer.h"
#include "tests/support/CaseNames.h"
#include "tests/support/SmallMeshes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zel {
namespace {

using Kind = RecordingRenderer::MeshKind;

constexpr float kBlue[4] = {0, 0, 1, 1};
constexpr float kRed[4] = {1, 0, 0, 1};
const float kPlaneZ[4] = {0, 0, 1, 0}; // z = 0, positive above

bool Same(const float* a, const float* b) {
    return a[0] == b[0] && a[1] == b[1] && a[2] == b[2] && a[3] == b[3];
}

// The unit triangle lifted so that corner k lies at height d[k] above the plane z = 0.
struct Scene {
    std::unique_ptr<DuTrans> obj = test::MakeUnitTriangle();
    TAry<float> dists;
    RecordingRenderer r;
    PlaneClipper clip{0};
    VRVert v[3];

    explicit Scene(const float d[3], int mode) {
        dists.SetCount(3);
        for (int k = 0; k < 3; k++) {
            obj->verts[k].z = d[k];
            dists[k] = d[k];
            v[k].position = obj->verts[k];
            v[k].normal = FVector(0, 0, 1);
        }
        clip.dists = &dists;
        clip.plane = kPlaneZ;
        clip.mode = mode;
        r.SetColor(kBlue);
        clip.PrepareHook(r, VRVERT_NORMAL);
        r.Clear();
    }
    DuFace* Face() { return obj->GetFaceList(); }
};

struct SignCase {
    std::string name;
    float d[3];
    int mode;
    int redTris, blueTris; // triangles drawn in the positive colour and in the renderer's colour
};

void PrintTo(const SignCase& c, std::ostream* os) {
    *os << c.name;
}

// Per pattern: the triangles of its positive part and of its non-positive part (a quadrilateral
// is two). Mode 0 draws the positive part in the renderer's colour, mode 1 twice (mirrored), mode
// 2 the positive part red and the rest blue, mode 3 no triangle.
std::vector<SignCase> SignCases() {
    struct Pattern {
        const char* name;
        float d[3];
        int pos, neg;
    };
    const Pattern patterns[] = {
        {"PPP", {1, 1, 1}, 1, 0},   {"NNN", {-1, -1, -1}, 0, 1}, {"PNN", {1, -1, -1}, 1, 2},
        {"NPN", {-1, 1, -1}, 1, 2}, {"NNP", {-1, -1, 1}, 1, 2},  {"PPN", {1, 1, -1}, 2, 1},
        {"PNP", {1, -1, 1}, 2, 1},  {"NPP", {-1, 1, 1}, 2, 1},   {"POnOn", {1, 0, 0}, 1, 2},
    };
    std::vector<SignCase> out;
    for (const Pattern& p : patterns)
        for (int mode = 0; mode < 4; mode++) {
            SignCase c{
                std::string(p.name) + "Mode" + std::to_string(mode), {p.d[0], p.d[1], p.d[2]}, mode, 0, 0};
            if (mode == 0) c.blueTris = p.pos;
            if (mode == 1) c.blueTris = 2 * p.pos;
            if (mode == 2) c.redTris = p.pos, c.blueTris = p.neg;
            out.push_back(c);
        }
    return out;
}

class PlaneClipperSignTest : public testing::TestWithParam<SignCase> {};

TEST_P(PlaneClipperSignTest, DrawsTheSidesOfTheMode) {
    const SignCase& c = GetParam();
    Scene s(c.d, c.mode);
    s.clip.DrawFace(s.Face(), s.v);
    int red = 0, blue = 0;
    for (const auto& t : s.r.MeshCallsOf(Kind::Triangle)) {
        const bool isRed = Same(t.color, kRed);
        ASSERT_TRUE(isRed || Same(t.color, kBlue));
        (isRed ? red : blue)++;
        // Positive parts (red, or every triangle of modes 0) lie on or above the plane; the
        // non-positive part of mode 2 and the mirrored copies of mode 1 on or below it.
        const bool above = isRed || c.mode == 0;
        const bool below = (c.mode == 2 && !isRed);
        for (const VRVert& x : t.v) {
            if (above) {
                EXPECT_GE(x.position.z, -1e-6f);
            }
            if (below) {
                EXPECT_LE(x.position.z, 1e-6f);
            }
        }
    }
    EXPECT_EQ(red, c.redTris);
    EXPECT_EQ(blue, c.blueTris);
    float now[4];
    s.r.GetColor(now);
    if (c.mode == 3) {
        const auto verts = s.r.MeshCallsOf(Kind::Vertex);
        ASSERT_EQ(verts.size(), 3u);
        for (int k = 0; k < 3; k++)
            EXPECT_TRUE(Same(verts[size_t(k)].color, c.d[k] > 0 ? kRed : kBlue)) << k;
        EXPECT_TRUE(Same(now, c.d[2] > 0 ? kRed : kBlue)); // not restored
    } else {
        EXPECT_TRUE(Same(now, kBlue));
    }
}

INSTANTIATE_TEST_SUITE_P(Patterns, PlaneClipperSignTest, testing::ValuesIn(SignCases()), test::CaseName());

TEST(PlaneClipperTest, CornersOnThePlaneGiveTheCoincidentTriangle) {
    const float d[3] = {1, 0, 0};
    Scene s(d, 0);
    s.clip.DrawFace(s.Face(), s.v);
    const auto tris = s.r.MeshCallsOf(Kind::Triangle);
    ASSERT_EQ(tris.size(), 1u);
    EXPECT_EQ(tris[0].v[1].position, s.obj->verts[1]);
    EXPECT_EQ(tris[0].v[2].position, s.obj->verts[2]);
}

TEST(PlaneClipperTest, MirrorModeLeavesTheCallersPositiveCornersMirrored) {
    const float d[3] = {1, 2, -1};
    Scene s(d, 1);
    s.clip.DrawFace(s.Face(), s.v);
    EXPECT_FLOAT_EQ(s.v[0].position.z, -1.0f);
    EXPECT_FLOAT_EQ(s.v[1].position.z, -2.0f);
    EXPECT_FLOAT_EQ(s.v[2].position.z, -1.0f); // non-positive: untouched
    EXPECT_FLOAT_EQ(s.v[0].normal.z, -1.0f);
}

TEST(PlaneClipperTest, AllPositiveWireFaceMirrorsAndExchangesCorners) {
    const float d[3] = {1, 2, 3};
    Scene s(d, 1);
    const FVector p0 = s.v[0].position, p1 = s.v[1].position;
    s.clip.DrawWireFace(s.Face(), s.v, 1); // only the edge opposite corner 0
    EXPECT_EQ(s.v[0].position, FVector(p1.x, p1.y, -p1.z));
    EXPECT_EQ(s.v[1].position, FVector(p0.x, p0.y, -p0.z));
    const auto verts = s.r.MeshCallsOf(Kind::Vertex);
    // Edge 1-2, then its mirror: bit 0 became bit 1, the edge opposite the new corner 1.
    ASSERT_EQ(verts.size(), 4u);
    EXPECT_EQ(verts[0].v[0].position, p1);
    EXPECT_EQ(verts[2].v[0].position, s.v[2].position);
    EXPECT_EQ(verts[3].v[0].position, s.v[0].position);
}

TEST(PlaneClipperTest, CutWireFaceDrawsEverySideOfItsParts) {
    const float d[3] = {1, -1, -1};
    Scene s(d, 2);
    s.clip.BeginWireFaces();
    s.clip.DrawWireFace(s.Face(), s.v, 0);
    s.clip.EndWireFaces();
    int red = 0, blue = 0;
    for (const auto& l : s.r.ListLines())
        (Same(l.colorB, kRed) ? red : blue)++;
    EXPECT_EQ(red, 3);  // the positive triangle
    EXPECT_EQ(blue, 5); // the quadrilateral's four sides and its diagonal
}

TEST(PlaneClipperTest, HookCallsGetTheirOwnCopies) {
    // Mirroring in place through the renderer's hook reaches neither the object nor the next pass.
    auto obj = test::MakeUnitQuad();
    for (FVector& p : obj->verts)
        p.z = 1;
    TAry<float> dists(4);
    for (float& x : dists)
        x = 1;
    PlaneClipper clip(0);
    clip.dists = &dists;
    clip.plane = kPlaneZ;
    clip.mode = 1;
    RecordingRenderer r;
    r.SetHook(&clip);
    r.DrawObject(*obj, 0, false, FACE_REMOVED);
    const auto first = r.MeshCallsOf(Kind::Triangle);
    r.Clear();
    r.DrawObject(*obj, 0, false, FACE_REMOVED);
    const auto second = r.MeshCallsOf(Kind::Triangle);
    ASSERT_EQ(first.size(), 4u);
    ASSERT_EQ(second.size(), first.size());
    for (size_t i = 0; i < first.size(); i++)
        for (int k = 0; k < 3; k++)
            EXPECT_EQ(first[i].v[k].position, second[i].v[k].position);
    EXPECT_EQ(obj->verts[0].z, 1.0f);
}

struct SegCase {
    const char* name;
    bool withPlane;
    float za, zb;
    int mode;
    int segments;
};

class PlaneClipperSegTest : public testing::TestWithParam<SegCase> {};

TEST_P(PlaneClipperSegTest, SegmentsAreCutAndColoursKept) {
    const SegCase& c = GetParam();
    RecordingRenderer r;
    r.SetColor(kBlue);
    PlaneClipper clip(0);
    clip.plane = c.withPlane ? kPlaneZ : nullptr;
    clip.mode = c.mode;
    clip.PrepareHook(r, 0);
    r.Clear();
    VRVert a, b;
    a.position = FVector(0, 0, c.za);
    b.position = FVector(1, 0, c.zb);
    clip.DrawSeg(a, b);
    const auto segs = r.MeshCallsOf(Kind::Segment);
    EXPECT_EQ(int(segs.size()), c.segments);
    EXPECT_TRUE(r.MeshCallsOf(Kind::SetColor).empty());
    if (c.withPlane && c.segments > 0 && (c.za > 0) != (c.zb > 0)) {
        EXPECT_NEAR(segs[0].v[0].position.z, 0.0f, 1e-6f);
    }
}

INSTANTIATE_TEST_SUITE_P(Segments, PlaneClipperSegTest,
                         testing::Values(SegCase{"NoPlaneBelow", false, -1, -1, 0, 1},
                                         SegCase{"BothAbove", true, 1, 2, 0, 1},
                                         SegCase{"BothAboveMirror", true, 1, 2, 1, 2},
                                         SegCase{"Crossing", true, 1, -1, 0, 1},
                                         SegCase{"CrossingMirror", true, 1, -1, 1, 2},
                                         SegCase{"CrossingBackwards", true, -1, 1, 0, 1},
                                         SegCase{"CrossingTwoColours", true, -1, 1, 2, 1},
                                         SegCase{"CrossingCornerColours", true, 1, -3, 3, 1},
                                         SegCase{"BothBelow", true, -1, -2, 1, 0}),
                         test::CaseName());

TEST(PlaneClipperTest, ContourSkipsBadFacesAndRestoresTheRenderer) {
    auto obj = test::MakeUnitQuad();
    TAry<float> dists(4);
    for (int i = 0; i < 4; i++)
        dists[i] = obj->verts[i].x - 0.25f; // the plane x = 0.25
    PlaneClipper clip(0);
    clip.dists = &dists;
    RecordingRenderer r;
    r.SetColor(kBlue);
    DrawTransOpts opts;
    opts.Init(obj.get());
    clip.DrawContour(r, opts);
    ASSERT_EQ(r.ListLines().size(), 2u);
    for (const auto& l : r.ListLines()) {
        EXPECT_NEAR(l.a.x, 0.25f, 1e-6f);
        EXPECT_NEAR(l.b.x, 0.25f, 1e-6f);
    }
    const auto packed = r.MeshCallsOf(Kind::PackedColor);
    ASSERT_EQ(packed.size(), 1u);
    EXPECT_EQ(packed[0].packed, kContourColor);
    EXPECT_EQ(r.MeshCallsOf(Kind::StateOff).size(), 1u);
    EXPECT_TRUE(r.DepthTestQ());
    float now[4];
    r.GetColor(now);
    EXPECT_TRUE(Same(now, kBlue));
    // A face hidden by visibility is one of the bad faces.
    r.Clear();
    obj->GetFaceList()->flags |= FACE_HIDDEN;
    clip.DrawContour(r, opts);
    EXPECT_EQ(r.ListLines().size(), 1u);
}

} // namespace
} // namespace zel
