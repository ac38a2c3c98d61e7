// The picking renderer on hand-built meshes seen by the perspective test camera.
//
// Scenes are given in window pixels: a corner at window (x, y) and distance d in front of the eye
// is placed at the world point that the camera projects there (exact for the camera's default
// focal length 64, centre (32, 32) and power-of-two distances). Window rows run upward.

#include "meshedit/RenderPicker.h"

#include "platform/core/RefPtr.h"
#include "platform/core/camera/PerspCamera.h"
#include "platform/core/mesh/DuTrans.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace zel {
namespace {

struct Corner {
    float x, y; // window position
    float d;    // distance in front of the eye; 0 puts the corner on the eye plane
};

struct Tri {
    int object;
    Corner c[3];
    uint32_t flags = 0; // face flags
};

// The world point that the default camera projects to window (x, y) at distance d.
FVector WorldAt(const Corner& c) {
    const PerspCameraParams p;
    return {p.eye.x + (c.x - p.centre.x) / p.focal * c.d, p.eye.y + (c.y - p.centre.y) / p.focal * c.d,
            p.eye.z - c.d};
}

// Objects built from triangles (each corner its own vertex), in object order.
struct Scene {
    std::vector<std::unique_ptr<DuTrans>> objects;
    std::vector<DuTrans*> ptrs;

    Scene(const std::vector<Tri>& tris, const std::vector<uint32_t>& surfFlags) {
        int n = 0;
        for (const Tri& t : tris)
            n = std::max(n, t.object + 1);
        for (int o = 0; o < n; ++o) {
            std::vector<FVector> pos;
            std::vector<uint32_t> idx;
            std::vector<uint32_t> flags;
            for (const Tri& t : tris) {
                if (t.object != o) continue;
                for (const Corner& c : t.c) {
                    idx.push_back(uint32_t(pos.size()));
                    pos.push_back(WorldAt(c));
                }
                flags.push_back(t.flags);
            }
            auto obj = std::make_unique<DuTrans>();
            obj->BuildFromTriangles(aryptr<const FVector>(pos.data(), int(pos.size())),
                                    aryptr<const uint32_t>(idx.data(), int(idx.size())));
            // Faces are listed in id order; set the flags by id.
            for (DuFace* f = obj->GetFaceList(); f; f = f->next)
                f->flags |= flags[size_t(f->id)];
            if (size_t(o) < surfFlags.size()) obj->surfFlags = surfFlags[size_t(o)];
            ptrs.push_back(obj.get());
            objects.push_back(std::move(obj));
        }
    }
    aryptr<DuTrans*> View() { return aryptr<DuTrans*>(ptrs.data(), int(ptrs.size())); }
};

refptr<GenCamera> MakeCamera(bool withDepths = true, bool withBack = false) {
    PerspCameraParams p;
    p.withDepths = withDepths;
    p.withBackProjection = withBack;
    return refptr<GenCamera>(new PerspCamera(p));
}

// The pixel counts equal a recount of the owner buffer.
void ExpectCountsMatchImage(const RenderPicker& picker) {
    std::vector<int> recount(size_t(picker.faces.Count()), 0);
    for (int y = 0; y < picker.Height(); ++y)
        for (int x = 0; x < picker.Width(); ++x) {
            int o = picker.OwnerAt(x, y);
            if (o >= 0) ++recount[size_t(o)];
        }
    ASSERT_EQ(picker.pixelCounts.Count(), picker.faces.Count());
    for (int i = 0; i < picker.faces.Count(); ++i)
        EXPECT_EQ(picker.pixelCounts[i], recount[size_t(i)]) << "drawing index " << i;
}

// The drawing index under a window point, or -1.
int OwnerUnder(const RenderPicker& picker, int x, int y) {
    RenderPickInfo info;
    bool hit = picker.Pick({x, y}, info);
    EXPECT_EQ(hit, picker.Exists({x, y}));
    if (!hit) return -1;
    for (int i = 0; i < picker.faces.Count(); ++i)
        if (picker.faces[i] == info.face) return i;
    return -2;
}

struct Probe {
    int x, y;
    int owner; // expected drawing index, -1 for none
};

struct PickerCase {
    const char* name;
    std::vector<Tri> tris;
    std::vector<uint32_t> surfFlags; // per object
    unsigned char flags;
    bool withDepths;
    bool expectedResult;
    std::vector<Probe> probes;
};

void PrintTo(const PickerCase& c, std::ostream* os) {
    *os << c.name;
}

class RenderPickerCaseTest : public testing::TestWithParam<PickerCase> {};

TEST_P(RenderPickerCaseTest, OwnsThePixelsItShould) {
    const PickerCase& c = GetParam();
    Scene scene(c.tris, c.surfFlags);
    refptr<GenCamera> cam = MakeCamera(c.withDepths);
    RenderPicker picker;
    picker.Init(cam, nullptr);
    EXPECT_EQ(picker.Render(scene.View(), RVFlags(c.flags), kPickFaceMask), c.expectedResult);
    ExpectCountsMatchImage(picker);
    for (const Probe& p : c.probes)
        EXPECT_EQ(OwnerUnder(picker, p.x, p.y), p.owner) << "at (" << p.x << ", " << p.y << ")";
}

// A counter-clockwise triangle over the whole window, and a clockwise one over a small area.
const Corner kBigA{-40, -40, 8}, kBigB{200, -40, 8}, kBigC{-40, 200, 8};

INSTANTIATE_TEST_SUITE_P(
    Behaviours, RenderPickerCaseTest,
    testing::Values(
        // Rows and columns are clamped to H - 1 and W - 1, exclusive: the last ones stay empty.
        PickerCase{"LastRowAndColumnNeverOwned",
                   {{0, {kBigA, kBigB, kBigC}}},
                   {},
                   RV_NONE,
                   true,
                   false,
                   {{0, 0, 0}, {62, 62, 0}, {63, 10, -1}, {10, 63, -1}, {63, 63, -1}}},
        // A corner on the eye plane has depth exactly 0.0: the face is not drawn; one in front is.
        PickerCase{"CornerAtDepthZeroNotDrawn",
                   {{0, {{4, 4, 8}, {30, 4, 8}, {4, 30, 0}}}, {0, {{34, 34, 8}, {60, 34, 8}, {34, 60, 8}}}},
                   {},
                   RV_NONE,
                   true,
                   false,
                   {{8, 8, -1}, {40, 40, 1}}},
        // The same triangle twice at the same depth: the one drawn first keeps the pixels.
        PickerCase{"EqualDepthKeepsFirstOwner",
                   {{0, {{4, 4, 8}, {60, 4, 8}, {4, 60, 8}}}, {1, {{4, 4, 8}, {60, 4, 8}, {4, 60, 8}}}},
                   {},
                   RV_NONE,
                   true,
                   false,
                   {{10, 10, 0}, {30, 20, 0}}},
        // A nearer face drawn later takes the pixels it covers.
        PickerCase{"NearerFaceWins",
                   {{0, {{4, 4, 16}, {60, 4, 16}, {4, 60, 16}}}, {0, {{8, 8, 8}, {40, 8, 8}, {8, 40, 8}}}},
                   {},
                   RV_NONE,
                   true,
                   false,
                   {{10, 10, 1}, {50, 6, 0}}},
        // No integer sample point inside: the centroid (10.4, 10.4) offers pixel (11, 11).
        PickerCase{"SubPixelTriangleOwnsItsCentroid",
                   {{0, {{10.3f, 10.3f, 8}, {10.6f, 10.3f, 8}, {10.3f, 10.6f, 8}}}},
                   {},
                   RV_NONE,
                   true,
                   false,
                   {{11, 11, 0}, {10, 10, -1}}},
        // Clockwise on the window: drawn with corners 0 and 1 exchanged.
        PickerCase{"ClockwiseDrawnWithoutCulling",
                   {{0, {{4, 4, 8}, {4, 40, 8}, {40, 4, 8}}}},
                   {},
                   RV_NONE,
                   true,
                   false,
                   {{10, 10, 0}}},
        PickerCase{"ClockwiseCulled",
                   {{0, {{4, 4, 8}, {4, 40, 8}, {40, 4, 8}}}, {0, {{40, 40, 8}, {60, 40, 8}, {40, 60, 8}}}},
                   {},
                   RV_CULL,
                   true,
                   false,
                   {{10, 10, -1}, {44, 44, 1}}},
        // Surface flag 0x80000: never culled.
        PickerCase{"ClockwiseKeptForNeverCullObject",
                   {{0, {{4, 4, 8}, {4, 40, 8}, {40, 4, 8}}}},
                   {kNeverCullSurfFlag},
                   RV_CULL,
                   true,
                   false,
                   {{10, 10, 0}}},
        // Without real depths the cache's flag is clear: no culling.
        PickerCase{"ClockwiseKeptWithoutDepthFlag",
                   {{0, {{4, 4, 8}, {4, 40, 8}, {40, 4, 8}}}},
                   {},
                   RV_CULL,
                   false,
                   false,
                   {{10, 10, 0}}},
        // Faces with a bit of the mask (flag 2) are not drawn.
        PickerCase{"MaskedFaceNotDrawn",
                   {{0, {{4, 4, 8}, {60, 4, 8}, {4, 60, 8}}, FACE_REMOVED},
                    {0, {{34, 34, 16}, {60, 34, 16}, {34, 60, 16}}}},
                   {},
                   RV_NONE,
                   true,
                   false,
                   {{10, 10, -1}, {40, 40, 1}}},
        // Flag 4 without depths: every object is dropped, nothing drawn, and the answer is true.
        PickerCase{"SkipInvalidDropsObjects",
                   {{0, {{4, 4, 8}, {60, 4, 8}, {4, 60, 8}}}},
                   {},
                   RV_SKIP_INVALID,
                   false,
                   true,
                   {{10, 10, -1}}}),
    [](const testing::TestParamInfo<PickerCase>& i) { return std::string(i.param.name); });

TEST(RenderPickerTest, SkippedCachesKeepTheirDrawingIndices) {
    Scene scene({{0, {{4, 4, 8}, {30, 4, 8}, {4, 30, 8}}}, {1, {{34, 34, 8}, {60, 34, 8}, {34, 60, 8}}}}, {});
    refptr<GenCamera> cam = MakeCamera();
    refptr<GenCamera> flat = MakeCamera(false);
    TAry<GenProjCache> caches(2);
    caches[0].Validate(flat, scene.ptrs[0]); // depth flag clear: skipped under flag 4
    caches[1].Validate(cam, scene.ptrs[1]);
    RenderPicker picker;
    picker.Init(cam, nullptr);
    EXPECT_TRUE(picker.Render(caches.View(), RVFlags(RV_SKIP_INVALID), kPickFaceMask));
    EXPECT_EQ(picker.caches.Capacity(), 0); // borrowed
    EXPECT_EQ(picker.caches.Items(), caches.Items());
    ASSERT_EQ(picker.faces.Count(), 2);
    ASSERT_EQ(picker.objectEnds.Count(), 2);
    EXPECT_EQ(picker.objectEnds[0], 1);
    EXPECT_EQ(picker.objectEnds[1], 2);
    EXPECT_EQ(OwnerUnder(picker, 8, 8), -1);
    EXPECT_EQ(OwnerUnder(picker, 40, 40), 1);
    ExpectCountsMatchImage(picker);
    // Without flag 4 both are drawn and the answer is false.
    EXPECT_FALSE(picker.Render(caches.View(), RVFlags(RV_NONE), kPickFaceMask));
    EXPECT_EQ(OwnerUnder(picker, 8, 8), 0);
}

TEST(RenderPickerTest, KeptDepthsDrawOnlyNearerFragmentsAndCountOnlyThem) {
    // First pass: a far face over most of the window. Second pass with flag 2: the same far face
    // (not nearer: draws nothing) and a near one.
    Scene farOnly({{0, {{0, 0, 16}, {62, 0, 16}, {0, 62, 16}}}}, {});
    Scene second({{0, {{0, 0, 16}, {62, 0, 16}, {0, 62, 16}}}, {1, {{4, 4, 8}, {20, 4, 8}, {4, 20, 8}}}}, {});
    refptr<GenCamera> cam = MakeCamera();
    RenderPicker picker;
    picker.Init(cam, nullptr);
    picker.Render(farOnly.View(), RVFlags(RV_NONE), kPickFaceMask);
    ASSERT_GT(picker.pixelCounts[0], 0);
    picker.Render(second.View(), RVFlags(RV_KEEP_DEPTHS), kPickFaceMask);
    ExpectCountsMatchImage(picker);
    EXPECT_EQ(picker.pixelCounts[0], 0);
    EXPECT_GT(picker.pixelCounts[1], 0);
    EXPECT_EQ(OwnerUnder(picker, 6, 6), 1);
    EXPECT_EQ(OwnerUnder(picker, 40, 10), -1); // depth kept from the first pass, owner cleared
    // Without flag 2 the far face draws again.
    picker.Render(second.View(), RVFlags(RV_NONE), kPickFaceMask);
    EXPECT_EQ(OwnerUnder(picker, 40, 10), 0);
}

TEST(RenderPickerTest, NoCameraOrEmptyClippedViewportAnswersFalseAndLeavesTheTables) {
    Scene scene({{0, {{4, 4, 8}, {60, 4, 8}, {4, 60, 8}}}}, {});
    refptr<GenCamera> cam = MakeCamera();
    RenderPicker picker;
    EXPECT_FALSE(picker.Render(scene.View(), RVFlags(RV_NONE), kPickFaceMask));
    EXPECT_FALSE(picker.Exists({10, 10}));

    picker.Init(cam, nullptr);
    picker.Render(scene.View(), RVFlags(RV_NONE), kPickFaceMask);
    ASSERT_EQ(picker.faces.Count(), 1);
    const int count = picker.pixelCounts[0];
    const TRect<int> away(100, 100, 200, 200);
    picker.Init(cam, &away);
    EXPECT_TRUE(picker.GetViewport().EmptyQ());
    EXPECT_FALSE(picker.Render(scene.View(), RVFlags(RV_NONE), kPickFaceMask));
    RenderPickInfo info;
    EXPECT_FALSE(picker.Pick({10, 10}, info));
    EXPECT_FALSE(picker.Exists({10, 10}));
    EXPECT_EQ(picker.faces.Count(), 1);
    EXPECT_EQ(picker.pixelCounts[0], count);
    EXPECT_EQ(picker.caches.Count(), 1);

    picker.Init(nullptr, nullptr);
    EXPECT_FALSE(picker.Render(scene.View(), RVFlags(RV_NONE), kPickFaceMask));
    EXPECT_FALSE(picker.Pick({10, 10}, info));
}

TEST(RenderPickerTest, ClipRectangleNarrowsTheViewport) {
    Scene scene({{0, {{0, 0, 8}, {62, 0, 8}, {0, 62, 8}}}}, {});
    refptr<GenCamera> cam = MakeCamera();
    RenderPicker picker;
    const TRect<int> clip(8, 8, 24, 20);
    picker.Init(cam, &clip);
    EXPECT_EQ(picker.GetViewport(), clip);
    EXPECT_EQ(picker.Width(), 16);
    EXPECT_EQ(picker.Height(), 12);
    picker.Render(scene.View(), RVFlags(RV_NONE), kPickFaceMask);
    ExpectCountsMatchImage(picker);
    EXPECT_EQ(OwnerUnder(picker, 8, 8), 0);
    EXPECT_EQ(OwnerUnder(picker, 22, 18), 0);
    EXPECT_EQ(OwnerUnder(picker, 23, 10), -1); // the clipped image's last column
    EXPECT_EQ(OwnerUnder(picker, 4, 4), -1);   // outside the viewport
    // 15 columns by 11 rows drawn.
    EXPECT_EQ(picker.pixelCounts[0], 15 * 11);
}

// ---- Pick results ----------------------------------------------------------------------------

struct PickResultCase {
    const char* name;
    Tri tri;
    bool withBack;
    IPoint at;
    bool front, behind;
};

void PrintTo(const PickResultCase& c, std::ostream* os) {
    *os << c.name;
}

class RenderPickResultTest : public testing::TestWithParam<PickResultCase> {};

TEST_P(RenderPickResultTest, WeightsPointAndInsideFlags) {
    const PickResultCase& c = GetParam();
    Scene scene({c.tri}, {});
    refptr<GenCamera> cam = MakeCamera(true, c.withBack);
    RenderPicker picker;
    picker.Init(cam, nullptr);
    picker.Render(scene.View(), RVFlags(RV_NONE), kPickFaceMask);
    RenderPickInfo info;
    ASSERT_TRUE(picker.Pick(c.at, info));
    DuTrans* obj = scene.ptrs[0];
    EXPECT_EQ(info.object, obj);
    EXPECT_EQ(info.face, obj->GetFaceList());
    EXPECT_EQ(info.pixelCount, picker.pixelCounts[0]);
    EXPECT_EQ(info.backProjected, c.withBack);
    EXPECT_EQ(info.insideFront, c.front);
    EXPECT_EQ(info.insideBehind, c.behind);
    EXPECT_NEAR(info.weights.x + info.weights.y + info.weights.z, 1.0f, 1e-6);
    // All corners at one distance: the picked point is the world point under the window point
    // (object space is world space here), by either path.
    const Corner at{float(c.at.x), float(c.at.y), c.tri.c[0].d};
    FVector expected = WorldAt(at);
    EXPECT_NEAR(info.point.x, expected.x, 1e-4);
    EXPECT_NEAR(info.point.y, expected.y, 1e-4);
    EXPECT_NEAR(info.point.z, expected.z, 1e-4);
    if (!c.front && !c.behind) {
        EXPECT_TRUE(info.weights.x < 0 || info.weights.y < 0 || info.weights.z < 0);
    } else {
        EXPECT_GE(info.weights.x, -1e-6);
        EXPECT_GE(info.weights.y, -1e-6);
        EXPECT_GE(info.weights.z, -1e-6);
    }
}

const Tri kFront{0, {{4, 4, 8}, {40, 4, 8}, {4, 40, 8}}};
const Tri kBehind{0, {{4, 4, 8}, {4, 40, 8}, {40, 4, 8}}};
// Smaller than a pixel: it owns its centroid pixel (11, 11), whose point lies outside it.
const Tri kTiny{0, {{10.3f, 10.3f, 8}, {10.6f, 10.3f, 8}, {10.3f, 10.6f, 8}}};

INSTANTIATE_TEST_SUITE_P(
    Cases, RenderPickResultTest,
    testing::Values(PickResultCase{"Front", kFront, false, {10, 12}, true, false},
                    PickResultCase{"FrontBackProjected", kFront, true, {10, 12}, true, false},
                    PickResultCase{"Behind", kBehind, false, {10, 12}, false, true},
                    PickResultCase{"BehindBackProjected", kBehind, true, {10, 12}, false, true},
                    PickResultCase{"OutsideTheTriangle", kTiny, false, {11, 11}, false, false},
                    PickResultCase{"OutsideBackProjected", kTiny, true, {11, 11}, false, false}),
    [](const testing::TestParamInfo<PickResultCase>& i) { return std::string(i.param.name); });

TEST(RenderPickerTest, BackProjectionFindsThePointOnASlantedFace) {
    // Corners at different distances: screen-space weights are not perspective-correct, the
    // back-projection is: its point projects back to the picked position.
    Scene scene({{0, {{4, 4, 4}, {60, 4, 16}, {4, 60, 8}}}}, {});
    refptr<GenCamera> cam = MakeCamera(true, true);
    RenderPicker picker;
    picker.Init(cam, nullptr);
    picker.Render(scene.View(), RVFlags(RV_NONE), kPickFaceMask);
    RenderPickInfo info;
    ASSERT_TRUE(picker.Pick({20, 20}, info));
    EXPECT_TRUE(info.backProjected);
    FVector q = static_cast<PerspCamera*>(cam.get())->ProjectWorld(info.point);
    float wx, wy;
    cam->PointToWindow(FPoint(q.x, q.y), wx, wy);
    EXPECT_NEAR(wx, 20.0f, 1e-3);
    EXPECT_NEAR(wy, 20.0f, 1e-3);
    // The weights give the same point from the corners.
    const TAry<FVector>& v = scene.ptrs[0]->verts;
    FVector back = v[0] * info.weights.x + v[1] * info.weights.y + v[2] * info.weights.z;
    EXPECT_NEAR(back.x, info.point.x, 1e-4);
    EXPECT_NEAR(back.z, info.point.z, 1e-4);
}

// ---- Visibility ------------------------------------------------------------------------------

TEST(ComputeVisibilityTest, MarksHiddenAndVisibleFaces) {
    // Face 0 far and covered by face 1; face 2 off to the side; face 3 carries FACE_REMOVED.
    Scene scene({{0, {{4, 4, 16}, {20, 4, 16}, {4, 20, 16}}},
                 {0, {{0, 0, 8}, {40, 0, 8}, {0, 40, 8}}},
                 {0, {{44, 44, 8}, {60, 44, 8}, {44, 60, 8}}},
                 {0, {{44, 4, 8}, {60, 4, 8}, {44, 20, 8}}, FACE_REMOVED}},
                {});
    refptr<GenCamera> cam = MakeCamera();
    TAry<GenProjCache> caches(1);
    caches[0].Validate(cam, scene.ptrs[0]);
    for (DuFace* f = scene.ptrs[0]->GetFaceList(); f; f = f->next)
        if (f->id == 1) f->flags |= FACE_HIDDEN; // stale mark: cleared
    EXPECT_FALSE(ComputeVisibility(false, TRect<int>(), cam, caches.View()));
    for (DuFace* f = scene.ptrs[0]->GetFaceList(); f; f = f->next) {
        bool hidden = (f->flags & FACE_HIDDEN) != 0;
        EXPECT_EQ(hidden, f->id == 0 || f->id == 3) << "face " << f->id;
    }
}

TEST(ComputeVisibilityTest, AllRemovedFacesAreHidden) {
    Scene scene({{0, {{4, 4, 8}, {40, 4, 8}, {4, 40, 8}}, FACE_REMOVED},
                 {0, {{44, 44, 8}, {60, 44, 8}, {44, 60, 8}}, FACE_REMOVED}},
                {});
    refptr<GenCamera> cam = MakeCamera();
    TAry<GenProjCache> caches(1);
    caches[0].Validate(cam, scene.ptrs[0]);
    ComputeVisibility(true, TRect<int>(), cam, caches.View());
    for (DuFace* f = scene.ptrs[0]->GetFaceList(); f; f = f->next)
        EXPECT_TRUE(f->flags & FACE_HIDDEN);
}

TEST(ComputeVisibilityTest, CullingHidesBackFaces) {
    Scene scene({{0, {{4, 4, 8}, {4, 40, 8}, {40, 4, 8}}}}, {});
    refptr<GenCamera> cam = MakeCamera();
    TAry<GenProjCache> caches(1);
    caches[0].Validate(cam, scene.ptrs[0]);
    ComputeVisibility(false, TRect<int>(), cam, caches.View());
    EXPECT_FALSE(scene.ptrs[0]->GetFaceList()->flags & FACE_HIDDEN);
    ComputeVisibility(true, TRect<int>(), cam, caches.View());
    EXPECT_TRUE(scene.ptrs[0]->GetFaceList()->flags & FACE_HIDDEN);
}

TEST(ComputeVisibilityTest, EmptyClippedViewportLeavesTheFlags) {
    Scene scene({{0, {{4, 4, 8}, {40, 4, 8}, {4, 40, 8}}}, {0, {{44, 44, 8}, {60, 44, 8}, {44, 60, 8}}}}, {});
    refptr<GenCamera> cam = MakeCamera();
    TAry<GenProjCache> caches(1);
    caches[0].Validate(cam, scene.ptrs[0]);
    DuFace* first = scene.ptrs[0]->GetFaceList();
    first->flags |= FACE_HIDDEN;
    EXPECT_FALSE(ComputeVisibility(false, TRect<int>(100, 100, 120, 120), cam, caches.View()));
    for (DuFace* f = first; f; f = f->next)
        EXPECT_EQ((f->flags & FACE_HIDDEN) != 0, f == first);
    EXPECT_FALSE(ComputeVisibility(false, TRect<int>(), nullptr, caches.View()));
    EXPECT_TRUE(first->flags & FACE_HIDDEN);
}

} // namespace
} // namespace zel
