// Camera helpers: SetCamParams at once and animated (stepped by hand on the global animation host),
// stopping on a conflicting change, MaybeDoInertia, GetCamera and the projection presets.

#include <gtest/gtest.h>

#include <numbers>
#include <string>
#include <vector>

#include "framework/CamTransition.h"
#include "framework/ProjectionInfo.h"
#include "framework/ViewCamera.h"
#include "framework/ViewPrefs.h"
#include "platform/host/HostPane3D.h"
#include "platform/host/HostView.h"
#include "platform/renderers/CamParams.h"
#include "tests/support/CaseNames.h"

namespace zel {
namespace {

using Calls = std::vector<std::string>;

// A pane without the 3-D interface.
class FlatPane final : public ViewPane, public PaneCast {
public:
    // The tests place this pane on the stack, so the counts are constants and Release deletes
    // nothing.
    int AddRef() override { return 1; }
    int Release() override { return 1; }
    QWindow* GetWindow() override { return nullptr; }
    int GetCmdID() override { return 0; }
    void UnuseInputTools(aryptr<InputTool*>) override {}
    void Close() override {}
    // Null for each interface is what makes the pane flat: code that asks it for the 3-D side gets
    // nothing.
    void* CastTo(const GUID&) override { return nullptr; }
};

// The flags name just the transform, so the other fields are not meant to reach the camera. Tests
// that need more replace the flags.
CamParams Target() {
    CamParams p;
    p.flags = kCamXForm;
    p.rot = CRotation(FVector(0, 1, 0), 0.5f);
    p.trans = FVector(1, 2, 3);
    return p;
}

class ViewCameraTest : public testing::Test {
protected:
    ViewCameraTest() : pane_(new host::HostPane3D) {}
    // The animation host is shared by the whole process, so a transition left running would be
    // stepped by the next test.
    ~ViewCameraTest() override {
        // Nothing of a test may keep running on the global host.
        EXPECT_EQ(GetGlobalAnimHost()->ClientCount(), 0);
    }
    // Drives animations without a clock, which makes the state after a given number of steps
    // repeatable.
    void StepAll(int steps) {
        for (int i = 0; i < steps; ++i)
            GetGlobalAnimHost()->Step();
    }
    refptr<host::HostPane3D> pane_;
};

// Maps parameter flags to the kind of change announced to the pane: 1 for the transform, 2 for
// other parameters, 3 for both.
struct KindCase {
    uint32_t flags;
    int kind;
};

void PrintTo(const KindCase& c, std::ostream* os) {
    *os << "flags " << c.flags << " kind " << c.kind;
}

class CamChangeKindTest : public ViewCameraTest, public testing::WithParamInterface<KindCase> {};

// A change that is not animated is one begin and one end around setting the camera, with no
// animation client.
TEST_P(CamChangeKindTest, ImmediateChangeBeginsAndEndsWithTheSameKindAndSetsTheCamera) {
    CamParams p = Target();
    p.flags = GetParam().flags;
    // Set in each case, whatever the flags say, so the checks below show that the flags decide
    // which fields are applied.
    p.fov = 30.0f;
    SetCamParams(pane_, p, false);
    const std::string k = std::to_string(GetParam().kind);
    EXPECT_EQ(pane_->Calls(), (Calls{"BeginCamChange(" + k + ",0)", "EndCamChange(" + k + ")"}));
    EXPECT_EQ(CamChangeKind(p), GetParam().kind);
    const bool xform = (GetParam().flags & kCamXForm) != 0;
    EXPECT_EQ(pane_->Camera().xform.trans == FVector(1, 2, 3), xform);
    EXPECT_EQ(pane_->Camera().fov == 30.0f, (GetParam().flags & kCamFov) != 0);
}

// Flags 6 and 8 leave out the transform bit and give kind 2. Flags 7 are 6 plus that bit and give
// 1 + 2 = 3.
INSTANTIATE_TEST_SUITE_P(Flags, CamChangeKindTest,
                         testing::Values(KindCase{1, 1}, KindCase{6, 2}, KindCase{7, 3}, KindCase{8, 2}),
                         test::PrintedName());

// The change is announced once and the pane is registered as an animation client, but the camera
// stays put until the first step. Each step then reports an end of kind 1, and the last one also
// removes the client.
TEST_F(ViewCameraTest, AnimatedChangeEndsEachStepWithKindOneAndReachesTheTarget) {
    CamParams p = Target();
    SetCamParams(pane_, p, true);
    EXPECT_EQ(pane_->Calls(), (Calls{"BeginCamChange(1,0)", "AddAnimClient"}));
    EXPECT_EQ(pane_->AnimClientCount(), 1);
    EXPECT_EQ(pane_->Camera().xform.trans, FVector()); // nothing before the first step
    StepAll(1);
    EXPECT_GT(pane_->Camera().xform.trans.z, 0.0f);
    EXPECT_LT(pane_->Camera().xform.trans.z, 3.0f);
    // One step has been taken already, so this brings the total to exactly kCamAnimSteps.
    StepAll(kCamAnimSteps - 1);
    Calls expected{"BeginCamChange(1,0)", "AddAnimClient"};
    for (int i = 0; i < kCamAnimSteps; ++i)
        expected.push_back("EndCamChange(1)");
    expected.push_back("RemoveAnimClient");
    EXPECT_EQ(pane_->Calls(), expected);
    EXPECT_EQ(pane_->AnimClientCount(), 0);
    CamParams now;
    now.CopyFrom(pane_->GetPaneCamera());
    // Compared exactly: the last step has to land on the target itself, not on a sum of small
    // steps that is off by rounding.
    EXPECT_EQ(now.trans, p.trans);
    EXPECT_EQ(now.rot, p.rot);
    StepAll(2); // finished: nothing more
    EXPECT_EQ(pane_->Calls().size(), expected.size());
    EXPECT_EQ(pane_->RefCount(), 1); // the transition let go of the pane
}

// A transform change from elsewhere takes over the camera. The transition removes itself and
// leaves the camera where it was, neither jumping to the target nor going back.
TEST_F(ViewCameraTest, ConflictingChangeStopsTheTransition) {
    CamParams p = Target();
    SetCamParams(pane_, p, true);
    StepAll(2);
    const FVector midway = pane_->Camera().xform.trans;
    pane_->BeginCamChange(kCamChangeXForm, 0);
    EXPECT_EQ(pane_->AnimClientCount(), 0);
    EXPECT_EQ(pane_->Calls().back(), "RemoveAnimClient");
    // Counted after the stop, so that a single further call from the three steps below would show.
    const size_t calls = pane_->Calls().size();
    StepAll(3);
    EXPECT_EQ(pane_->Calls().size(), calls);
    EXPECT_EQ(pane_->Camera().xform.trans, midway);
}

// Kinds 1 and 2 do not overlap, so the transition keeps its client and runs its full number of
// steps.
TEST_F(ViewCameraTest, ParamsOnlyChangeDoesNotStopATransformTransition) {
    CamParams p = Target();
    SetCamParams(pane_, p, true);
    pane_->BeginCamChange(kCamChangeParams, 0);
    EXPECT_EQ(pane_->AnimClientCount(), 1);
    StepAll(kCamAnimSteps);
    EXPECT_EQ(pane_->AnimClientCount(), 0);
}

// Starting the second transition announces a transform change, and that ends the first. The client
// count therefore stays at 1 and the camera finishes at the second target.
TEST_F(ViewCameraTest, SecondAnimatedChangeReplacesTheFirst) {
    CamParams first = Target();
    SetCamParams(pane_, first, true);
    StepAll(1);
    CamParams second = Target();
    second.trans = FVector(-5, 0, 0);
    SetCamParams(pane_, second, true);
    EXPECT_EQ(pane_->AnimClientCount(), 1);
    StepAll(kCamAnimSteps);
    EXPECT_EQ(pane_->Camera().xform.trans, FVector(-5, 0, 0));
}

TEST_F(ViewCameraTest, InertiaOffStartsNothingAndCallsNoPaneOperation) {
    host::HostView view;
    ViewPrefs prefs;
    view.SetViewPrefs(&prefs);
    view.SetActivePane(pane_.get());
    refptr<QCamAnimator> animator(CreateCamAnimator(GetGlobalAnimHost()));
    // The animator has a spin to carry on with, so the default preference, inertia off, is what
    // holds it back.
    animator->SetSpin(CRotation(FVector(0, 1, 0), 0.1f));
    MaybeDoInertia(&view, animator);
    EXPECT_TRUE(pane_->Calls().empty());
    EXPECT_FALSE(animator->RunningQ());
    // A missing view or a missing animator is accepted and does nothing.
    MaybeDoInertia(nullptr, animator);
    MaybeDoInertia(&view, nullptr);
    EXPECT_TRUE(pane_->Calls().empty());
}

// Inertia goes on turning the camera by the animator's spin for kInertiaSteps steps, then the
// animator stops by itself and the pane loses its client.
TEST_F(ViewCameraTest, InertiaOnTurnsTheCameraForItsStepsThenLetsGo) {
    host::HostView view;
    ViewPrefs prefs;
    prefs.inertia = true;
    view.SetViewPrefs(&prefs);
    view.SetActivePane(pane_.get());
    refptr<QCamAnimator> animator(CreateCamAnimator(GetGlobalAnimHost()));
    animator->SetSpin(CRotation(FVector(0, 1, 0), 0.1f));
    MaybeDoInertia(&view, animator);
    EXPECT_EQ(pane_->Calls(), (Calls{"BeginCamChange(1,0)", "AddAnimClient"}));
    EXPECT_TRUE(animator->RunningQ());
    StepAll(kInertiaSteps);
    EXPECT_FALSE(animator->RunningQ());
    EXPECT_EQ(pane_->AnimClientCount(), 0);
    EXPECT_NE(pane_->Camera().xform.rot, CRotation());
    EXPECT_EQ(pane_->Calls().back(), "RemoveAnimClient");
}

// The preference is on here, so what stands in the way is the pane, which has no 3-D interface to
// animate.
TEST_F(ViewCameraTest, InertiaOfAFlatPaneStartsNothing) {
    host::HostView view;
    ViewPrefs prefs;
    prefs.inertia = true;
    view.SetViewPrefs(&prefs);
    FlatPane flat;
    view.SetActivePane(&flat);
    refptr<QCamAnimator> animator(CreateCamAnimator(GetGlobalAnimHost()));
    MaybeDoInertia(&view, animator);
    EXPECT_FALSE(animator->RunningQ());
}

// The camera is reached through the view, its active pane and that pane's 3-D interface. Each
// check breaks one link of this chain and expects null, and the last one has them all.
TEST_F(ViewCameraTest, GetCameraIsNullWithoutViewPaneOrThreeDInterface) {
    EXPECT_EQ(GetCamera(nullptr), nullptr);
    host::HostView view;
    EXPECT_EQ(GetCamera(&view), nullptr);
    FlatPane flat;
    view.SetActivePane(&flat);
    EXPECT_EQ(GetCamera(&view), nullptr);
    view.SetActivePane(pane_.get());
    EXPECT_EQ(GetCamera(&view), pane_->GetPaneCamera());
}

// Presets 0 and 1 are quarter turns either way about y, 2 and 3 the same about x, and 6 is a half
// turn about y. The default index 4 is the unrotated one.
TEST(ProjectionInfoTest, SevenPresetsWithPerspectiveFourAndDefaultsEqual) {
    ProjectionInfo info;
    EXPECT_EQ(info.index, 4);
    const float pi = std::numbers::pi_v<float>;
    const CRotation rotations[kProjectionPresets] = {CRotation(FVector(0, 1, 0), pi * -0.5f),
                                                     CRotation(FVector(0, 1, 0), pi * 0.5f),
                                                     CRotation(FVector(1, 0, 0), pi * -0.5f),
                                                     CRotation(FVector(1, 0, 0), pi * 0.5f),
                                                     CRotation(),
                                                     CRotation(FVector(1, 0, 0), 0.0f),
                                                     CRotation(FVector(0, 1, 0), pi)};
    for (int i = 0; i < kProjectionPresets; ++i) {
        const CamParams& p = info.presets[i];
        EXPECT_EQ(p.flags, 9u) << i;
        EXPECT_EQ(p.scale, 1.0f) << i;
        EXPECT_EQ(p.rot, rotations[i]) << i;
        EXPECT_EQ(p.trans, FVector()) << i;
        // Preset 4 alone has a field of view; the others hold 0.
        EXPECT_EQ(p.fov, i == 4 ? 45.0f : 0.0f) << i;
        EXPECT_EQ(p, info.defaults[i]) << i;
    }
    // Preset 1 looks from +x: the camera's -z axis points along -x.
    const FVector view = info.presets[1].rot.Apply(FVector(0, 0, -1));
    // A quarter turn about y gives x = z * sin(90°) = -1 * 1 = -1. The tolerance allows for
    // rounding in the float rotation.
    EXPECT_NEAR(view.x, -1.0f, 1e-6f);
}

// The size check catches an added field or padding. The rest takes a camera's values through
// CamParams into a second camera and back, and expects nothing to change.
TEST(CamParamsTest, SeventeenWordsCopiedFromAndToACamera) {
    EXPECT_EQ(sizeof(CamParams), 17u * 4u);
    QCamera cam;
    cam.xform.trans = FVector(1, 2, 3);
    cam.fov = 60.0f;
    cam.SetViewportSize(200, 100);
    CamParams p;
    p.CopyFrom(&cam);
    EXPECT_EQ(p.flags, kCamAll);
    EXPECT_EQ(p.trans, FVector(1, 2, 3));
    QCamera other;
    // The viewport is set on both cameras because sx depends on its shape: 200 by 100 is a ratio
    // of 2, so sx comes out as half of sy.
    other.SetViewportSize(200, 100);
    p.CopyTo(&other);
    EXPECT_EQ(other.fov, 60.0f);
    EXPECT_EQ(other.sy, cam.sy);
    EXPECT_EQ(other.sx, cam.sy / 2.0f);
    CamParams q;
    q.CopyFrom(&other);
    EXPECT_EQ(p, q);
    // Changing one field must be enough to make two sets unequal.
    q.zfar = 5.0f;
    EXPECT_NE(p, q);
}

} // namespace
} // namespace zel
