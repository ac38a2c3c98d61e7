/*
 * Runs one camera animation on a pane; a finished animation and a conflicting camera change both
 * end in Stop.
 */
#include "framework/CamTransition.h"

#include "framework/ViewPane.h"

namespace zel {

void* CamTransitionCast::CastTo(const GUID&) {
    return nullptr;
}

CamTransition::~CamTransition() = default;

int CamTransition::Release() {
    int n = --refs_;
    if (n == 0) delete this;
    return n;
}

void CamTransition::Set(ViewPane3D* pane, QCamAnimator* animator) {
    pane_ = pane;
    animator_ = animator;
}

void CamTransition::Stop(int) {
    if (animator_ == nullptr) return;
    // The calls below can drop the last other references, so this one keeps the object alive until
    // Stop returns.
    refptr<CamChangeClient> keep(this);
    // Emptying the member first makes a nested Stop, for example from AnimFinished, return at the
    // test above.
    refptr<QCamAnimator> animator = std::move(animator_);
    animator_ = nullptr;
    animator->Stop();
    if (pane_ != nullptr) pane_->RemoveAnimClient(this);
    pane_ = nullptr;
    animator = nullptr;
}

void CamTransition::CamChanged(int kinds) {
    if (kinds & Kind()) Stop(0);
}

QCamera* CamTransition::GetAnimCamera() {
    return pane_ != nullptr ? pane_->GetPaneCamera() : nullptr;
}

void CamTransition::AnimStepDone() {
    if (pane_ != nullptr) pane_->EndCamChange(Kind());
}

} // namespace zel
