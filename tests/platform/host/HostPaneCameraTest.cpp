// The projecting camera of the headless host's 3-D pane: answered through the pane's camera
// interface only while one is set, and every missing link of GetGenCamera (no host, no active view,
// no active pane, no camera) gives null.

#include <gtest/gtest.h>

#include "meshedit/ContourThread3.h"
#include "platform/core/camera/GenCamera.h"
#include "platform/core/camera/PaneGenCamera.h"
#include "platform/host/HostPane3D.h"
#include "platform/host/HostScene.h"
#include "platform/host/HostView.h"

namespace zel::host {
namespace {

class StillCamera final : public GenCamera {
public:
    TRect<int> GetViewport() override { return TRect<int>(0, 0, 8, 8); }
    float GetScale() override { return 1.0f; }
    void PointToWindow(const FPoint& p, float& x, float& y) override {
        x = p.x;
        y = p.y;
    }
    FPoint PixelToPoint(const IPoint& w) override { return FPoint(float(w.x), float(w.y)); }
    bool ProjectMesh(DuTrans*, GenProjection&) override { return false; }
};

TEST(HostPaneCamera, EveryLinkOfGetGenCamera) {
    HostScene scene;
    EXPECT_EQ(GetGenCamera(&scene), nullptr); // no active view
    HostView view(&scene);
    scene.AddView(&view);
    EXPECT_EQ(GetGenCamera(&scene), nullptr); // no active pane
    refptr<HostPane3D> pane(new HostPane3D);
    view.SetActivePane(pane.get());
    EXPECT_EQ(pane->CastTo(IID_PaneGenCamera), nullptr);
    EXPECT_EQ(GetGenCamera(&scene), nullptr); // the pane has no camera
    refptr<StillCamera> cam(new StillCamera);
    pane->SetGenCamera(cam.get());
    EXPECT_EQ(GetGenCamera(&view), cam.get());
    EXPECT_EQ(GetGenCamera(&scene), cam.get());
    pane->SetGenCamera(nullptr);
    EXPECT_EQ(GetGenCamera(&scene), nullptr);
    view.SetActivePane(nullptr);
}

} // namespace
} // namespace zel::host
