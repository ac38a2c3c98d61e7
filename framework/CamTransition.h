#pragma once
// CamTransition: lets a camera animator move a 3-D pane's camera, and stops when the pane reports a
// camera change that conflicts with it.
//
// Three interfaces: the primary one (CamChangeClient: what the pane calls), a cast interface that
// answers no id, and the animator's client interface (QCamAnimClient). Counted: made with count 0;
// while it runs, the pane (AddAnimClient) and the animator each hold a reference, so it lives until
// it stops (animation finished, conflicting change, or Stop) and the last reference goes. It holds
// its animator and its pane counted and releases both when it stops. One thread: the host's.

#include "platform/core/Guid.h"
#include "platform/core/RefPtr.h"
#include "platform/renderers/CamAnimator.h"

namespace zel {

class ViewPane3D;

// The side of a camera transition that its pane talks to.
class CamChangeClient {
public:
    virtual int AddRef() = 0;
    virtual int Release() = 0;
    // Ends the transition; the argument is ignored. Stopping a stopped transition does nothing.
    virtual void Stop(int arg) = 0;
    // The camera-change kind that the transition makes (always kCamChangeXForm).
    virtual int Kind() = 0;
    // The pane reports a camera change of `kinds`; a change sharing a bit with Kind() stops it.
    virtual void CamChanged(int kinds) = 0;
    // No effect.
    virtual void Hook(int value) = 0;

protected:
    virtual ~CamChangeClient() = default;
};

// A cast interface that knows no id.
class CamTransitionCast {
public:
    virtual void* CastTo(const GUID& iid);

protected:
    virtual ~CamTransitionCast() = default;
};

// The camera-change kinds of BeginCamChange and EndCamChange: the transform, the other parameters.
inline constexpr int kCamChangeXForm = 1;
inline constexpr int kCamChangeParams = 2;

class CamTransition : public CamChangeClient, public CamTransitionCast, public QCamAnimClient {
public:
    CamTransition() = default;
    CamTransition(const CamTransition&) = delete;
    CamTransition& operator=(const CamTransition&) = delete;

    int AddRef() override { return ++refs_; }
    int Release() override;
    void Stop(int arg) override;
    int Kind() override { return kCamChangeXForm; }
    void CamChanged(int kinds) override;
    void Hook(int) override {}

    QCamera* GetAnimCamera() override;
    void AnimStepDone() override;
    void AnimFinished() override { Stop(0); }

    // Gives the transition its pane and animator (references taken).
    void Set(ViewPane3D* pane, QCamAnimator* animator);
    bool RunningQ() const { return animator_ != nullptr; }

private:
    ~CamTransition() override;

    refptr<QCamAnimator> animator_;
    refptr<ViewPane3D> pane_;
    int refs_ = 0;
};

} // namespace zel
