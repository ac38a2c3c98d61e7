// The perspective camera, the projection cache and the side test.

#include "platform/core/RefPtr.h"
#include "platform/core/camera/GenProjCache.h"
#include "platform/core/camera/PerspCamera.h"
#include "platform/core/geom/NotRightQ.h"
#include "platform/core/mesh/DuTrans.h"

#include <gtest/gtest.h>

#include <memory>

namespace zel {
namespace {

// Checks how PerspCamera maps world points to screen position and depth, how GenProjCache stores
// the projection of one mesh through one camera, and which side of a line NotRightQ reports. The
// cache tests build a small mesh with MakeTriangle, hold the camera in a refptr and pass both to
// Validate, then read the points, corners and flags it filled. Default PerspCameraParams put the
// eye at z = 10; single tests switch off depths or switch on back-projection. The side test runs
// from a table and needs no camera.
std::unique_ptr<DuTrans> MakeTriangle(FVector a, FVector b, FVector c) {
    auto obj = std::make_unique<DuTrans>();
    const FVector pos[3] = {a, b, c};
    const uint32_t idx[3] = {0, 1, 2};
    obj->BuildFromTriangles(aryptr<const FVector>(pos, 3), aryptr<const uint32_t>(idx, 3));
    return obj;
}

TEST(PerspCameraTest, DepthIsMinusOneOverDistance) {
    PerspCamera cam(PerspCameraParams{});
    // Eye at z = 10: a point at z = 6 lies 4 in front, at z = 8 lies 2 in front.
    FVector far = cam.ProjectWorld({2, 1, 6});
    FVector near = cam.ProjectWorld({2, 1, 8});
    EXPECT_FLOAT_EQ(far.z, -0.25f);
    EXPECT_FLOAT_EQ(near.z, -0.5f);
    EXPECT_LT(near.z, far.z); // nearer is smaller
    // Screen position is the offset divided by the distance to the eye: at z = 6 the distance is
    // 4, so x is 2 / 4 and y is 1 / 4.
    EXPECT_FLOAT_EQ(far.x, 0.5f);
    EXPECT_FLOAT_EQ(far.y, 0.25f);
    // At and behind the eye: depth 0, never in front.
    EXPECT_EQ(cam.ProjectWorld({0, 0, 10}).z, 0.0f);
    // The plain formula would give -1 / -2 = +0.5 for this point 2 behind the eye; the camera must
    // answer exactly 0 instead.
    EXPECT_EQ(cam.ProjectWorld({0, 0, 12}).z, 0.0f);
}

TEST(PerspCameraTest, DepthIsAffineAcrossTheScreenOnAPlane) {
    PerspCamera cam(PerspCameraParams{});
    // A slanted plane: points a, b and their 3-D midpoint project to points whose depths are affine
    // in the projected plane: the projected midpoint's depth is interpolated at its plane position.
    FVector a = cam.ProjectWorld({-2, 0, 2}), b = cam.ProjectWorld({3, 1, 7});
    FVector m = cam.ProjectWorld({0.5f, 0.5f, 4.5f});
    // The 3-D midpoint does not project to the screen midpoint. The distances are 8, 3 and 5.5, so
    // x is -0.25, 1 and 1/11, and t comes out as 3/11. Depth then has to be -1/8 + 3/11 x (-1/3 +
    // 1/8) = -2/11, which is -1 / 5.5.
    double t = (double(m.x) - a.x) / (double(b.x) - a.x);
    EXPECT_NEAR(a.y + t * (b.y - a.y), m.y, 1e-6);
    EXPECT_NEAR(a.z + t * (b.z - a.z), m.z, 1e-6);
}

TEST(PerspCameraTest, PixelAndPointConversionsInvertEachOther) {
    PerspCamera cam(PerspCameraParams{});
    for (int y = 0; y < 64; y += 7)
        for (int x = 0; x < 64; x += 5) {
            FPoint q = cam.PixelToPoint({x, y});
            float wx, wy;
            cam.PointToWindow(q, wx, wy);
            // The round trip is compared without a tolerance, so a pixel must come back as exactly
            // the same whole number.
            EXPECT_EQ(wx, float(x));
            EXPECT_EQ(wy, float(y));
        }
    EXPECT_FLOAT_EQ(cam.GetScale(), 1.0f / 64.0f);
    EXPECT_FALSE(cam.Test());
}

TEST(PerspCameraTest, CountsItsReferences) {
    refptr<GenCamera> cam(new PerspCamera(PerspCameraParams{}));
    // A refptr made from a raw new camera must account for one reference, no more, or the camera
    // would outlive its last holder.
    EXPECT_EQ(cam->GetRefCount(), 1);
    refptr<GenCamera> second = cam;
    EXPECT_EQ(cam->GetRefCount(), 2);
}

TEST(GenProjCacheTest, ValidateFillsPointsCornersAndFlags) {
    auto obj = MakeTriangle({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
    refptr<GenCamera> cam(new PerspCamera(PerspCameraParams{}));
    GenProjCache cache;
    ASSERT_TRUE(cache.Validate(cam, obj.get()));
    EXPECT_EQ(cache.object, obj.get());
    EXPECT_TRUE(cache.validQ());
    EXPECT_TRUE(cache.depthsQ());
    // Back-projection is made only on request, and the default parameters do not ask for it.
    EXPECT_EQ(cache.back.get(), nullptr);
    ASSERT_EQ(cache.points.Count(), 3);
    ASSERT_EQ(cache.corners.Count(), 1);
    EXPECT_EQ(cache.corners[0], IVector(0, 1, 2));
    // Vertex 1 is (1, 0, 0), 10 in front of the eye, hence 1 / 10 across and a depth of -1 / 10.
    EXPECT_FLOAT_EQ(cache.points[1].x, 0.1f);
    EXPECT_FLOAT_EQ(cache.points[1].z, -0.1f);
}

TEST(GenProjCacheTest, NullCameraOrObjectLeavesItEmpty) {
    auto obj = MakeTriangle({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
    refptr<GenCamera> cam(new PerspCamera(PerspCameraParams{}));
    GenProjCache cache;
    ASSERT_TRUE(cache.Validate(cam, obj.get()));
    // The cache is already filled here, so a refused Validate must also drop the old result, not
    // just return false.
    EXPECT_FALSE(cache.Validate(nullptr, obj.get()));
    EXPECT_EQ(cache.object, nullptr);
    EXPECT_FALSE(cache.validQ());
    EXPECT_FALSE(cache.depthsQ());
    EXPECT_TRUE(cache.points.EmptyQ());
    EXPECT_FALSE(cache.Validate(cam, nullptr));
}

TEST(GenProjCacheTest, PlaceholderDepthsClearTheDepthFlag) {
    auto obj = MakeTriangle({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
    PerspCameraParams p;
    p.withDepths = false;
    refptr<GenCamera> cam(new PerspCamera(p));
    GenProjCache cache;
    ASSERT_TRUE(cache.Validate(cam, obj.get()));
    EXPECT_TRUE(cache.validQ());
    EXPECT_FALSE(cache.depthsQ());
    EXPECT_EQ(cache.points[0].z, -1.0f);
}

TEST(GenProjCacheTest, BackProjectionReturnsToObjectSpace) {
    auto obj = MakeTriangle({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
    // With an identity transform, object space and world space would coincide and the test could
    // not tell which one BackProject returns to.
    obj->xform.trans = FVector(0.5f, -0.25f, 1.0f);
    obj->xform.scale = 2.0f;
    PerspCameraParams p;
    p.withBackProjection = true;
    refptr<GenCamera> cam(new PerspCamera(p));
    GenProjCache cache;
    ASSERT_TRUE(cache.Validate(cam, obj.get()));
    ASSERT_NE(cache.back.get(), nullptr);
    GenProjCache copy = cache; // a copy shares the counted back-projection
    for (int i = 0; i < 3; ++i) {
        // BackProject overwrites its argument, so it gets a copy of the cached point.
        FVector q = copy.points[i];
        copy.back->BackProject(q);
        EXPECT_NEAR(q.x, obj->verts[i].x, 1e-5);
        EXPECT_NEAR(q.y, obj->verts[i].y, 1e-5);
        EXPECT_NEAR(q.z, obj->verts[i].z, 1e-5);
    }
}

// The line is directed from a to b; notRight is expected for points to its left and also for those
// exactly on it.
struct SideCase {
    const char* name;
    FPoint a, b, p;
    bool notRight;
};

void PrintTo(const SideCase& c, std::ostream* os) {
    *os << c.name;
}

class NotRightQTest : public testing::TestWithParam<SideCase> {};

TEST_P(NotRightQTest, TellsTheSide) {
    const SideCase& c = GetParam();
    EXPECT_EQ(NotRightQ(c.a, c.b, c.p), c.notRight);
}

// OnTheLine lies beyond b, so the whole line counts, not just the segment. Equal ends give no
// direction and answer true. TinyRight is one float step below the diagonal: the cross product is
// 0.49999997 - 0.5, tiny but negative, and must not be rounded to zero.
INSTANTIATE_TEST_SUITE_P(Cases, NotRightQTest,
                         testing::Values(SideCase{"Left", {0, 0}, {1, 0}, {0.5f, 1}, true},
                                         SideCase{"Right", {0, 0}, {1, 0}, {0.5f, -1}, false},
                                         SideCase{"OnTheLine", {0, 0}, {1, 0}, {3, 0}, true},
                                         SideCase{"OnAnEnd", {0, 0}, {1, 1}, {1, 1}, true},
                                         SideCase{"Degenerate", {2, 2}, {2, 2}, {5, -3}, true},
                                         SideCase{"TinyRight", {0, 0}, {1, 1}, {0.5f, 0.49999997f}, false}),
                         [](const testing::TestParamInfo<SideCase>& i) { return std::string(i.param.name); });

} // namespace
} // namespace zel
