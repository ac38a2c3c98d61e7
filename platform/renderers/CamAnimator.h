#pragma once
// Camera animation of the renderers library: `QCamAnimator` moves a camera, step by step on an
// animation host, either towards a target (Animate) or on with the motion of a drag (StartInertia);
// `QCamAnimClient` is the side that owns the camera and hears of the steps.
//
// An animation runs kCamAnimSteps steps of its host; step i sets the camera to the record i/N of the
// way from the camera as it was at the start to the target (the last step sets the target exactly)
// and then calls the client's AnimStepDone. After the last step the animator lets go of the client
// and calls AnimFinished. Inertia turns the camera, about the point `focus` in front of it, by the
// spin given with SetSpin at each of kInertiaSteps steps, then finishes the same way; without a spin
// it finishes at its first step. Stop ends an animation at once without AnimFinished.
//
// Counted (RefCounted, count 0 from CreateCamAnimator). While it runs, the animator holds a reference
// to its client and the host holds one to the animator. One thread: the host's.

#include "platform/core/RefCounted.h"
#include "platform/core/RefPtr.h"
#include "platform/renderers/AnimHost.h"
#include "platform/renderers/CamParams.h"

namespace zel {

class QCamera;

inline constexpr int kCamAnimSteps = 8;
inline constexpr int kInertiaSteps = 16;

class QCamAnimClient {
public:
    virtual int AddRef() = 0;
    virtual int Release() = 0;
    // The camera to move; null ends the animation at the next step.
    virtual QCamera* GetAnimCamera() = 0;
    virtual void AnimStepDone() = 0;
    virtual void AnimFinished() = 0;

protected:
    virtual ~QCamAnimClient() = default;
};

class QCamAnimator : public RefCounted<QAnimClient> {
public:
    explicit QCamAnimator(QAnimHost* host) : host_(host) {}

    // Ends a running animation without telling the client it finished; nothing when none runs.
    virtual void Stop();
    // Moves the client's camera towards `target` over kCamAnimSteps steps. `mode` 1 is the only mode.
    virtual void Animate(QCamAnimClient* client, const CamParams& target, int mode);
    // Carries on the drag's spin (SetSpin) over kInertiaSteps steps.
    virtual void StartInertia(QCamAnimClient* client);

    // The rotation per step that inertia applies (the identity: none).
    void SetSpin(const CRotation& spin) { spin_ = spin; }
    bool RunningQ() const { return client_ != nullptr; }
    QAnimHost* Host() const { return host_; }

    void Animate(double now) override;

private:
    enum class Mode { Target, Inertia };
    void Start(QCamAnimClient* client, Mode mode);
    void Finish();

    QAnimHost* host_;
    refptr<QCamAnimClient> client_;
    Mode mode_ = Mode::Target;
    CamParams start_;
    CamParams target_;
    CRotation spin_;
    int step_ = 0;
};

// A new animator on `host` (count 0); the host must outlive it.
QCamAnimator* CreateCamAnimator(QAnimHost* host);

} // namespace zel
