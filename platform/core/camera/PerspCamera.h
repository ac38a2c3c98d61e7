#pragma once
// `PerspCamera`: a pinhole camera of the core library, used by tests and benchmarks of the picking
// renderer and the contour tools.
//
// The eye sits at `eye` and looks along -z with +y up (no rotation). For a point P in world space
// (the object's transform applied to its position), X = P.x - eye.x, Y = P.y - eye.y and
// d = eye.z - P.z, the distance along the view axis (positive in front of the eye):
// - projected plane: (X / d, Y / d);
// - depth: -1 / d. It is negative in front of the eye, smaller (more negative) for nearer points,
//   and affine across the projected plane for the points of one plane, as the picking renderer
//   needs. A point at or behind the eye (d <= 0) gets depth 0 (it is never drawn) and the point
//   (X, Y) without division.
// - window: (centre.x + focal * x, centre.y + focal * y). The window's rows run upward with y, so
//   corners counter-clockwise seen from the eye stay counter-clockwise on the window, and the
//   picking renderer draws front faces. With a power-of-two focal length and an integer centre the
//   pixel conversion and the point conversion invert each other exactly.
// An orthographic camera would need a rule of its own: no affine depth is both negative exactly in
// front and smaller for nearer points. None is offered.
//
// Options: `withDepths` false projects with placeholder depths (-1 everywhere) and a clear depth
// flag; `withBackProjection` hands each cache a back-projection to object space.

#include "platform/core/camera/GenCamera.h"
#include "platform/core/geom/Rect.h"
#include "platform/core/geom/Vector.h"

namespace zel {

struct PerspCameraParams {
    TRect<int> viewport{0, 0, 64, 64}; // window pixels
    FVector eye{0.0f, 0.0f, 10.0f};    // the eye, looking along -z
    float focal = 64.0f;               // window pixels per unit of the projected plane
    FPoint centre{32.0f, 32.0f};       // window position of the view axis
    bool withDepths = true;            // real depths (-1/d); false: -1 and the depth flag clear
    bool withBackProjection = false;   // caches get a back-projection to object space
};

class PerspCamera : public GenCamera {
public:
    explicit PerspCamera(const PerspCameraParams& params) : p_(params) {}

    TRect<int> GetViewport() override { return p_.viewport; }
    // One window pixel in the projected plane: 1 / focal.
    float GetScale() override { return 1.0f / p_.focal; }
    void PointToWindow(const FPoint& projected, float& x, float& y) override;
    FPoint PixelToPoint(const IPoint& window) override;
    bool ProjectMesh(DuTrans* obj, GenProjection& out) override;

    const PerspCameraParams& Params() const { return p_; }
    // The projected point {x, y, depth} of a world-space point.
    FVector ProjectWorld(const FVector& world) const;

private:
    PerspCameraParams p_;
};

} // namespace zel
