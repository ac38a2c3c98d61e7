#pragma once
// PrepareCompound and TransformPoint: screen positions of points of an object as a renderer shows
// them. PrepareCompound combines the renderer's projection and view with the object's transform
// into one matrix and keeps the viewport; TransformPoint maps an object point through it to window
// coordinates (x to the right, y down, in pixels of the viewport) and the depth.
//
// A renderer that has a view derives from RendererView as well; for one that does not, the
// compound is the object's transform alone with the viewport (0, 0, 1, 1). Value types; nothing
// throws; not thread-safe (reads the renderer's view).

#include "platform/core/geom/Matrix.h"
#include "platform/core/geom/Transform.h"
#include "platform/core/geom/Vector.h"

namespace zel {

class VirtRenderer;

// The view of a renderer: its projection, its view matrix (world to camera) and its viewport.
class RendererView {
public:
    virtual void GetView(ProjMat& proj, ViewMat& view, int& x0, int& y0, int& width, int& height) = 0;

protected:
    ~RendererView() = default;
};

// Projection x view x object transform, and the viewport.
struct CompoundProjection {
    Mat4 matrix;
    int x0 = 0, y0 = 0, width = 1, height = 1;
};

void PrepareCompound(VirtRenderer& renderer, const CTransform& objectXForm, CompoundProjection& out);

// The window position (x, y) and the normalised depth (z) of `p`; a point with w = 0 keeps its
// undivided coordinates.
FVector TransformPoint(const CompoundProjection& c, const FVector& p);

} // namespace zel
