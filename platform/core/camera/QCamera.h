#pragma once
// `QCamera`: the live camera of a 3-D view pane.
//
// The camera sits where its transform (camera space to world space) puts it and looks along its -z
// axis, +y up. Its projection is a perspective one with the vertical angle of view `fov` (degrees),
// or orthographic when `fov` is 0. `sx` and `sy`, two consecutive floats, are the projection's
// horizontal and vertical scale factors (x' = sx * x / -z for a perspective camera, sx * x for an
// orthographic one); SetViewportSize recomputes them from the angle of view and the window's aspect
// ratio. Plain value; owned by its pane; nothing throws.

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

    float sx = 1.0f;     // horizontal projection scale
    float sy = 1.0f;     // vertical projection scale
    CTransform xform;    // camera space to world space
    float fov = 45.0f;   // vertical angle of view in degrees; 0: orthographic
    float focus = 10.0f; // distance from the camera to the point it turns about
    float znear = 0.01f;
    float zfar = 1000.0f;
    int width = 1;
    int height = 1;
};

} // namespace zel
