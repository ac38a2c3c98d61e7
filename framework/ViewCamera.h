#pragma once
// Camera helpers of the 3-D views: setting a pane's camera at once or animated, carrying on a drag's
// motion (inertia), and the camera of a view's active pane.
//
// Pointers are borrowed for the call; a camera transition started here keeps its pane and animator
// alive until it stops. Host's drawing and input thread only; nothing throws.

namespace zel {

struct CamParams;
class QCamAnimator;
class QCamera;
class SceneView;
class ViewPane3D;

// The camera-change kind of `params`: 1 when its flags have kCamXForm, plus 2 when they have any
// other bit.
int CamChangeKind(const CamParams& params);

// Sets the pane's camera to `params`: at once (BeginCamChange, CopyTo, EndCamChange with the same
// kind), or with `animate` through a camera transition on the global animation host, each step ending
// with EndCamChange(1). A null pane does nothing.
void SetCamParams(ViewPane3D* pane, CamParams& params, bool animate);

// When the view's preferences ask for inertia and its active pane is a 3-D pane, lets `animator` carry
// on the motion of the drag that just ended (BeginCamChange(1, 0), then a transition on the animator).
// Nothing otherwise, nor without a view or an animator.
void MaybeDoInertia(SceneView* view, QCamAnimator* animator);

// The camera of the view's active pane: null without a view, an active pane, or a 3-D pane.
QCamera* GetCamera(SceneView* view);

} // namespace zel
