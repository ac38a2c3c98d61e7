/*
 * Moves a pane's camera either at once, by a copy between a begin and an end notice, or over time
 * through a transition driven by an animator. Both animated paths announce the change first, bind
 * the transition to its pane and animator, register it with the pane, and start the motion last.
 * They return while the motion may still be running.
 */
#include "framework/ViewCamera.h"

#include "framework/CamTransition.h"
#include "framework/SceneView.h"
#include "framework/ViewPane.h"
#include "framework/ViewPrefs.h"
#include "platform/renderers/CamParams.h"

namespace zel {
namespace {

// The one animation mode of QCamAnimator::Animate.
constexpr int kAnimateTowards = 1;
// The second argument of BeginCamChange.
constexpr int kCamChangeArg = 0;

} // namespace

int CamChangeKind(const CamParams& params) {
    int kind = 0;
    // Flags holding kCamXForm and another bit give 1 | 2 = 3; no flags give 0.
    if (params.flags & kCamXForm) kind |= kCamChangeXForm;
    if (params.flags & ~kCamXForm) kind |= kCamChangeParams;
    return kind;
}

void SetCamParams(ViewPane3D* pane, CamParams& params, bool animate) {
    if (pane == nullptr) return;
    const int kind = CamChangeKind(params);
    pane->BeginCamChange(kind, kCamChangeArg);
    if (!animate) {
        params.CopyTo(pane->GetPaneCamera());
        pane->EndCamChange(kind);
        return;
    }
    refptr<CamTransition> transition(new CamTransition);
    refptr<QCamAnimator> animator(CreateCamAnimator(GetGlobalAnimHost()));
    transition->Set(pane, animator);
    pane->AddAnimClient(transition);
    animator->Animate(transition, params, kAnimateTowards);
}

void MaybeDoInertia(SceneView* view, QCamAnimator* animator) {
    if (view == nullptr || animator == nullptr) return;
    // No separate test for a missing active pane: CastPane3D answers null for null.
    ViewPane3D* pane = CastPane3D(view->GetActivePane());
    if (pane == nullptr) return;
    if (!view->GetViewPrefs().inertia) return;
    pane->BeginCamChange(kCamChangeXForm, kCamChangeArg);
    refptr<CamTransition> transition(new CamTransition);
    transition->Set(pane, animator);
    pane->AddAnimClient(transition);
    animator->StartInertia(transition);
}

QCamera* GetCamera(SceneView* view) {
    if (view == nullptr) return nullptr;
    ViewPane3D* pane = CastPane3D(view->GetActivePane());
    return pane != nullptr ? pane->GetPaneCamera() : nullptr;
}

} // namespace zel
