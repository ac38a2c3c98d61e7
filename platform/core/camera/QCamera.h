#pragma once
// `QCamera`: the live camera of a 3-D view pane.
//
// The camera sits where its transform (camera space to world space) puts it and looks along its -z
// axis, +y up. Its projection is a perspective one with the vertical angle of view `fov` (degrees),
// or orthographic when `fov` is 0. `sx` and `sy`, two consecutive floats, are the projection's
// horizontal and vertical scale factors (x' = sx * x / -z for a perspective camera, sx * x for an
// orthographic one); SetViewportSize recomputes them from the angle of view and the window's aspect
// ratio. Plain value; owned by its pane; nothing throws.
//
// Framing (FrameSphere): a camera can be set to show a sphere; its normalization (scale and offset)
// then maps the sphere into the unit sphere, and the view transform is the normalization followed by
// the inverse of the camera's rotation (xform.rot), so that the camera looks at the sphere's centre
// along its own -z axis. The matrices are recomputed when stale
// (MarkStale, after any change of the fields they come from).

#include "platform/core/geom/Matrix.h"
#include "platform/core/geom/Transform.h"

namespace zel {

class QCamera {
public:
    // The scale factors of an orthographic camera after SetViewportSize: one unit per half height.
    static constexpr float kOrthoScale = 1.0f;

    // The window in pixels; the scales follow the new aspect ratio (a size of 0 counts as 1).
    void SetViewportSize(int width, int height);
    // Recomputes sx and sy from fov and the viewport.
    void UpdateScales();
    // Frames the sphere (centre, radius): normalization scale 1 / (radius + FLT_MIN with the radius's
    // sign) and offset -centre * scale; the matrices become stale.
    void FrameSphere(const FVector& centre, float radius);
    void MarkStale() { stale = true; }
    // The projection and the view transform of a framed camera (orthographic over the unit sphere),
    // recomputed when stale.
    const ProjMat& GetProjection();
    const CTransform& GetViewTransform();

    float sx = 1.0f;     // horizontal projection scale
    float sy = 1.0f;     // vertical projection scale
    CTransform xform;    // camera space to world space
    float fov = 45.0f;   // vertical angle of view in degrees; 0: orthographic
    float focus = 10.0f; // distance from the camera to the point it turns about
    float znear = 0.01f;
    float zfar = 1000.0f;
    int width = 1;
    int height = 1;

    FVector sphereCentre; // the framing sphere
    float sphereRadius = 1.0f;
    float normScale = 1.0f; // normalization: p * normScale + normOffset
    FVector normOffset;
    FVector sphere2Centre; // the second sphere: the unscaled one, kept by callers that need it
    float sphere2Radius = 1.0f;
    FVector centrePoint; // the point the camera looks at
    bool stale = true;

private:
    void Update();
    ProjMat proj_;
    CTransform view_;
};

} // namespace zel
