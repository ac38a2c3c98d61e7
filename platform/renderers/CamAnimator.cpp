/*
 * Moves a client's camera one step per call from the host. Start records the camera and connects
 * to the host, whose calls reach Animate(double); that updates the camera, tells the client and,
 * after the last step, ends in Finish. A non-null client_ marks a running animation, so Stop and
 * Finish clear it before they disconnect.
 */
#include "platform/renderers/CamAnimator.h"

#include "platform/core/camera/QCamera.h"

namespace zel {

QCamAnimator* CreateCamAnimator(QAnimHost* host) {
    return new QCamAnimator(host);
}

void QCamAnimator::Start(QCamAnimClient* client, Mode mode) {
    Stop();
    if (client == nullptr) return;
    client_ = client;
    mode_ = mode;
    step_ = 0;
    start_.CopyFrom(client->GetAnimCamera());
    Connect(host_, true);
}

void QCamAnimator::Animate(QCamAnimClient* client, const CamParams& target, int /*mode*/) {
    target_ = target;
    Start(client, Mode::Target);
}

void QCamAnimator::StartInertia(QCamAnimClient* client) {
    Start(client, Mode::Inertia);
}

void QCamAnimator::Stop() {
    if (client_ == nullptr) return;
    refptr<QAnimClient> keep(this); // disconnecting drops the host's reference
    client_ = nullptr;
    Connect(nullptr, false);
}

void QCamAnimator::Finish() {
    // Keeps the animator alive past the disconnect, which drops the host's reference. client_ is
    // cleared before AnimFinished so that the callback can start a new animation.
    refptr<QAnimClient> keep(this);
    refptr<QCamAnimClient> client = client_;
    client_ = nullptr;
    Connect(nullptr, false);
    client->AnimFinished();
}

void QCamAnimator::Animate(double /*now*/) {
    if (client_ == nullptr) return;
    QCamera* cam = client_->GetAnimCamera();
    const bool noSpin = mode_ == Mode::Inertia && spin_ == CRotation();
    if (cam == nullptr || noSpin) {
        Finish();
        return;
    }
    ++step_;
    if (mode_ == Mode::Target) {
        Interpolate(start_, target_, float(step_) / float(kCamAnimSteps)).CopyTo(cam);
    } else {
        // Turn about the focus point: the camera's position relative to it and its axes both rotate.
        const FVector pivot = cam->xform.Apply(FVector(0.0f, 0.0f, -cam->focus));
        cam->xform.rot = spin_ * cam->xform.rot;
        cam->xform.trans = pivot + spin_.Apply(cam->xform.trans - pivot);
    }
    refptr<QCamAnimClient> client = client_;
    client->AnimStepDone();
    const int last = mode_ == Mode::Target ? kCamAnimSteps : kInertiaSteps;
    // AnimStepDone may have stopped or restarted the animation. A restart with the same client
    // sets step_ to 0, so the count test fails and the new run goes on.
    if (client_ == client && step_ >= last) Finish();
}

} // namespace zel
