#pragma once
// Overlays drawn around the camera of a 3-D view: the trackball circle (in screen space, or around a
// point in world space) and a gizmo of three axis circles and three axis lines.
//
// Every circle is a line strip of kCircleVertices vertices: the kCirclePoints points of the unit
// circle table (point i at the angle i * 8 degrees) and point 0 again. The drawing colour is
// (0.4, 0.4, 0.4); the renderer's colour (and the material, the transform and the projection where
// they are changed) is restored afterwards, also when the renderer throws. Host's drawing thread.

#include "platform/core/geom/Vector.h"

namespace zel {

class QCamera;
class VirtRenderer;

inline constexpr int kCirclePoints = 45;
inline constexpr int kCircleVertices = kCirclePoints + 1;

// The unit circle table; made on first use.
const FPoint* UnitCircle();

// The trackball circle in screen space: radius 0.8 with a cross, in an orthographic box set from the
// camera's projection scales. `camera` must not be null.
void DrawTrackballCircle(VirtRenderer& r, QCamera* camera);
// The trackball circle of radius `radius` around `center`, in the plane of the camera's x and y axes,
// with a cross. `camera` must not be null.
void DrawTrackballCircle(VirtRenderer& r, QCamera* camera, FVector& center, float radius);
// Three axis lines and three axis circles of radius `radius` around `center`, lit with a grey
// material. The last two vectors are not used.
void DrawCircle(VirtRenderer& r, const FVector& center, float radius, const FVector& v1, const FVector& v2);

} // namespace zel
