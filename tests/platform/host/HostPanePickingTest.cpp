// The headless host's slots: the pane's cast interface (3-D pane, picking, camera), a real pick
// through the pane over a small scene (the right object, face and points, occluders, the set-up
// switches, a pick where nothing lies), the pane's window and invalidation, and the scene's origin
// and scale.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/ViewPane.h"
#include "framework/WithPicking.h"
#include "platform/core/camera/PerspCamera.h"
#include "platform/core/mesh/DuFace.h"
#include "platform/core/mesh/DuTrans.h"
#include "platform/host/HostPane3D.h"
#include "platform/host/HostRenderPicker.h"
#include "platform/host/HostScene.h"
#include "platform/host/HostView.h"
#include "platform/host/RecordingPicker.h"
#include "platform/win/Windows.h"
#include "tests/support/GridMeshes.h"

namespace zel::host {
namespace {

// A grid of unit squares at height z from (x0, y0) (tests/support/GridMeshes.h).
std::unique_ptr<DuTrans> Grid(int nx, int ny, float x0, float y0, float z) {
    return test::MakeGridAt(nx, ny, FVector(x0, y0, z));
}

DuFace* FaceWithId(DuTrans* obj, int id) {
    for (DuFace* f = obj->GetFaceList(); f; f = f->next)
        if (f->id == id) return f;
    return nullptr;
}

void ExpectNear(const FVector& got, const FVector& want) {
    constexpr float kTol = 1e-4f;
    EXPECT_NEAR(got.x, want.x, kTol);
    EXPECT_NEAR(got.y, want.y, kTol);
    EXPECT_NEAR(got.z, want.z, kTol);
}

// The eye at (2, 2, 10) looking down -z, 12.8 window pixels per world unit at z = 0 (focal 128,
// distance 10), the view axis at window (32, 32). Window (38, 22) then lies over the world point
// (2.46875, 1.21875) at z = 0 and over (2.421875, 1.296875) at z = 1 ((38 - 32) / 128 * d + 2 and
// (22 - 32) / 128 * d + 2 with d = 10 and 9).
struct PickScene : ::testing::Test {
    void SetUp() override {
        PerspCameraParams p;
        p.eye = FVector(2, 2, 10);
        p.focal = 128.0f;
        camera = new PerspCamera(p);
        pane = new HostPane3D;
        pane->SetGenCamera(camera.get());
        pane->SetScene(&scene);
        view.SetActivePane(pane.get());
        scene.AddView(&view);
        scene.AddObject(back.get(), true);
        scene.AddObject(front.get(), false);
    }
    void TearDown() override { view.SetActivePane(nullptr); }

    WithPicking* Picking() { return static_cast<WithPicking*>(CastPane(pane.get(), IID_WithPicking)); }
    refptr<VirtPicker> PickAt(IPoint at, const std::function<void(VirtPicker&)>& setUp = {}) {
        refptr<VirtPicker> picker;
        Picking()->CreatePicker(picker);
        if (setUp) setUp(*picker);
        Picking()->Pick(picker.get(), at);
        return picker;
    }
    static DuFace* HitFace(VirtPicker* p) { return static_cast<HostRenderPicker*>(p)->GetHitFace(); }

    std::unique_ptr<DuTrans> back = Grid(4, 4, 0, 0, 0);  // the floor, x and y in [0, 4]
    std::unique_ptr<DuTrans> front = Grid(1, 1, 2, 1, 1); // one square over (2..3, 1..2), nearer
    refptr<PerspCamera> camera;
    refptr<HostPane3D> pane;
    HostScene scene;
    HostView view{&scene};
};

TEST_F(PickScene, TheCastInterfaceAnswersEachInterfaceOfThePane) {
    ViewPane3D* pane3d = CastPane3D(pane.get());
    ASSERT_NE(pane3d, nullptr);
    EXPECT_EQ(pane3d, static_cast<ViewPane3D*>(pane.get()));
    EXPECT_EQ(Picking(), static_cast<WithPicking*>(pane.get()));
    EXPECT_EQ(CastPane(pane.get(), IID_PaneGenCamera), static_cast<PaneGenCamera*>(pane.get()));
    EXPECT_EQ(CastPane(pane.get(), MakeGuid("{00000000-0000-0000-0000-000000000001}")), nullptr);
    pane->SetGenCamera(nullptr);
    EXPECT_EQ(CastPane(pane.get(), IID_PaneGenCamera), nullptr); // only while a camera is set
    EXPECT_EQ(Picking(), static_cast<WithPicking*>(pane.get())); // picking is always answered
}

TEST_F(PickScene, CreatePickerFillsANewCountedPicker) {
    refptr<VirtPicker> a, b;
    Picking()->CreatePicker(a);
    Picking()->CreatePicker(b);
    ASSERT_TRUE(a);
    ASSERT_TRUE(b);
    EXPECT_NE(a.get(), b.get());
    EXPECT_EQ(static_cast<HostRenderPicker*>(a.get())->RefCount(), 1);
    EXPECT_EQ(a->GetHit(), 0); // nothing picked yet
    EXPECT_EQ(a->GetHitObject(), nullptr);
}

TEST_F(PickScene, ThePickHitsTheNearestObjectItsFaceAndPoint) {
    refptr<VirtPicker> p = PickAt(IPoint(38, 22), [](VirtPicker& q) { q.SetAltPointFlag(true); });
    EXPECT_GT(p->GetHit(), 0);
    EXPECT_EQ(p->GetHitObject(), front.get());
    ASSERT_NE(HitFace(p.get()), nullptr);
    EXPECT_EQ(HitFace(p.get())->id, 0); // local (0.42, 0.30): below the diagonal
    ExpectNear(p->GetHitPoint(), FVector(2.421875f, 1.296875f, 1));
    ExpectNear(p->GetAltPoint(), FVector(2, 1, 1)); // the corner of the largest weight (0.58)
    ExpectNear(p->GetResult(), p->GetAltPoint());
    EXPECT_EQ(pane->Calls().back(), "Pick(38,22)");
}

TEST_F(PickScene, SelectedOnlyPicksThroughTheUnselectedOccluder) {
    refptr<VirtPicker> p = PickAt(IPoint(38, 22), [](VirtPicker& q) { q.SetSelectedOnly(true); });
    EXPECT_EQ(p->GetHitObject(), back.get());
    ASSERT_NE(HitFace(p.get()), nullptr);
    EXPECT_EQ(HitFace(p.get())->id, 12); // square (2, 1), below its diagonal
    ExpectNear(p->GetHitPoint(), FVector(2.46875f, 1.21875f, 0));
    ExpectNear(p->GetResult(), p->GetHitPoint()); // alternative switch off
    ExpectNear(p->GetAltPoint(), FVector());
}

TEST_F(PickScene, APickerWithObjectsOfItsOwnPicksOnlyThose) {
    DuTrans* only = back.get();
    refptr<VirtPicker> p = PickAt(IPoint(38, 22), [&](VirtPicker& q) { q.AddObject(only); });
    EXPECT_EQ(p->GetHitObject(), back.get());
    EXPECT_EQ(p->GetObjectCount(), 1);
    p->RemoveObject(only);
    EXPECT_EQ(p->GetObjectCount(), 0);
}

TEST_F(PickScene, TheFaceMaskLeavesFacesUndrawn) {
    FaceWithId(front.get(), 0)->flags |= FACE_UNSELECTABLE;
    refptr<VirtPicker> p = PickAt(IPoint(38, 22));
    EXPECT_EQ(p->GetHitObject(), back.get()); // the default mask leaves face 0 of the square out
    p = PickAt(IPoint(38, 22), [](VirtPicker& q) { q.SetFaceMask(0); });
    EXPECT_EQ(p->GetHitObject(), front.get());
}

TEST_F(PickScene, TheHitPointSwitchOffLeavesTheHitPointAtTheOrigin) {
    refptr<VirtPicker> p = PickAt(IPoint(38, 22), [](VirtPicker& q) { q.SetHitPointFlag(false); });
    EXPECT_EQ(p->GetHitObject(), front.get());
    ExpectNear(p->GetHitPoint(), FVector());
}

TEST_F(PickScene, NothingUnderThePointStillGivesAPickerWithoutHit) {
    // Window (4, 32) lies over world x = -0.19 at z = 0: beside the floor.
    refptr<VirtPicker> p = PickAt(IPoint(4, 32));
    ASSERT_TRUE(p);
    EXPECT_EQ(p->GetHit(), 0);
    EXPECT_EQ(p->GetHitObject(), nullptr);
    ExpectNear(p->GetResult(), FVector());
    // Within 4 pixels lies pixel 8 (world x = 0.16 at its centre); within 1 pixel nothing.
    EXPECT_EQ(PickAt(IPoint(4, 32), [](VirtPicker& q) { q.SetPickRadius(1); })->GetHit(), 0);
    EXPECT_EQ(PickAt(IPoint(4, 32), [](VirtPicker& q) { q.SetPickRadius(4); })->GetHitObject(), back.get());
    // Outside the viewport, or clipped away by the picker's viewport.
    EXPECT_EQ(PickAt(IPoint(80, 32))->GetHit(), 0);
    EXPECT_EQ(
        PickAt(IPoint(38, 22), [](VirtPicker& q) { q.SetViewport(TRect<int>(40, 0, 64, 64)); })->GetHit(), 0);
}

TEST_F(PickScene, APickFindsNothingWithoutCameraOrObjects) {
    pane->SetGenCamera(nullptr);
    EXPECT_EQ(PickAt(IPoint(38, 22))->GetHit(), 0);
    pane->SetGenCamera(camera.get());
    pane->SetScene(nullptr);
    EXPECT_EQ(PickAt(IPoint(38, 22))->GetHit(), 0);
}

TEST_F(PickScene, APickerOfAnotherKindIsLeftAlone) {
    refptr<RecordingPicker> other(new RecordingPicker);
    RecordingPicker::Result r;
    r.hit = 7;
    other->SetResult(r);
    Picking()->Pick(other.get(), IPoint(38, 22));
    Picking()->Pick(nullptr, IPoint(38, 22));
    EXPECT_EQ(other->GetHit(), 7);
    EXPECT_TRUE(other->Calls().empty());
}

TEST_F(PickScene, AnEarlierHitIsForgottenByTheNextPick) {
    refptr<VirtPicker> p = PickAt(IPoint(38, 22));
    ASSERT_GT(p->GetHit(), 0);
    Picking()->Pick(p.get(), IPoint(4, 32));
    EXPECT_EQ(p->GetHit(), 0);
    EXPECT_EQ(p->GetHitObject(), nullptr);
    EXPECT_EQ(HitFace(p.get()), nullptr);
}

LRESULT PlainProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    return DefWindowProcA(w, m, wp, lp);
}

TEST(HostPaneSlots, ThePaneGivesItsWindowAndRecordsInvalidation) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = &PlainProc;
    wc.lpszClassName = "HostPaneSlotsWindow";
    RegisterClassA(&wc);
    HWND window = CreateWindowExA(0, "HostPaneSlotsWindow", "pane", 0, 0, 0, 120, 80, nullptr, nullptr,
                                  nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    refptr<HostPane3D> pane(new HostPane3D);
    ViewPane3D* pane3d = CastPane3D(pane.get());
    EXPECT_EQ(pane3d->GetPaneWindow(), nullptr);
    pane->SetPaneWindow(window);
    RECT client{};
    ASSERT_TRUE(GetClientRect(pane3d->GetPaneWindow(), &client));
    EXPECT_EQ(client.right - client.left, 120); // the client size the tools read
    EXPECT_EQ(client.bottom - client.top, 80);
    pane3d->InvalidateRenderable(nullptr);
    EXPECT_EQ(pane->Calls(), std::vector<std::string>{"InvalidateRenderable"});
    DestroyWindow(window);
    UnregisterClassA("HostPaneSlotsWindow", nullptr);
}

TEST(HostSceneUnits, OriginAndScaleAreTheScenesOwn) {
    HostScene scene;
    SceneHost& host = scene;
    FVector origin(9, 9, 9);
    float scale = 0;
    host.GetOriginAndScale(origin, scale);
    EXPECT_EQ(origin, FVector(0, 0, 0));
    EXPECT_EQ(scale, 1.0f);
    scene.SetOriginAndScale(FVector(1, -2, 3.5f), 0.25f);
    host.GetOriginAndScale(origin, scale);
    EXPECT_EQ(origin, FVector(1, -2, 3.5f));
    EXPECT_EQ(scale, 0.25f);
    EXPECT_EQ(scene.Calls().back(), "GetOriginAndScale()");
}

} // namespace
} // namespace zel::host
