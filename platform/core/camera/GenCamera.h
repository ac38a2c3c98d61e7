#pragma once
// `GenCamera`: the camera protocol of the core library through which the picking renderer and the
// contour tools see objects: a viewport in window pixels, a projected plane, and conversions
// between the two.
//
// The projected plane is the 2-D space of a projection cache's points (GenProjCache.h). Window
// positions are in pixels of the viewport's frame. Which way the window's rows run is the camera's
// choice; the picking renderer only requires that corners counter-clockwise in the projected plane
// stay counter-clockwise (x right, y up) after the point conversion.
//
// Reference counted with a plain count (one thread at a time): a new camera has count 0, the first
// holder's AddRef makes it 1, the Release that reaches 0 deletes it. Hold cameras in refptr.
// The virtual operations keep this order: AddRef, Release, the viewport, the scale, the point
// conversion, the pixel conversion, the test, the projection of a mesh, the destructor.

#include "platform/core/TAry.h"
#include "platform/core/geom/Rect.h"
#include "platform/core/geom/Vector.h"

namespace zel {

class DuTrans;
class GenBackProjection;

// What a camera's projection of a mesh gives (see GenCamera::ProjectMesh).
struct GenProjection {
    TAry<FVector> points;              // per vertex id: {x, y in the projected plane, depth}
    TAry<IVector> corners;             // per face id: the point indices of corners 0, 1, 2 (-1: none)
    bool withDepths = false;           // the depths are real: negative in front, smaller when nearer,
                                       // affine across the projected plane
    GenBackProjection* back = nullptr; // a new back-projection (count 0) or null; the cache takes it

    // Fills `corners` for every face id of `obj` with its corners' vertex ids, which index `points`
    // (-1 for ids without a live face, and for a corner whose vertex has no point). Set `points`
    // first.
    void SetCornersOf(const DuTrans* obj);
};

class GenCamera {
public:
    GenCamera() = default;
    GenCamera(const GenCamera&) = delete;
    GenCamera& operator=(const GenCamera&) = delete;

    virtual void AddRef() { ++refs_; }
    virtual void Release() {
        if (--refs_ == 0) delete this;
    }
    // The viewport in window pixels (right and bottom outside).
    virtual TRect<int> GetViewport() = 0;
    // A length in the projected plane that stands for about one window pixel.
    virtual float GetScale() = 0;
    // The window position (x, y in pixels, not rounded) of a point of the projected plane.
    virtual void PointToWindow(const FPoint& projected, float& x, float& y) = 0;
    // The point of the projected plane of a window pixel position.
    virtual FPoint PixelToPoint(const IPoint& window) = 0;
    // A camera-specific test; answers false unless a camera says otherwise. No caller relies on it.
    virtual bool Test() { return false; }
    // Projects the live vertices of `obj` (through its transform) into `out`; answers false when
    // the object cannot be projected (then `out` is left empty). Never throws for a valid object.
    virtual bool ProjectMesh(DuTrans* obj, GenProjection& out) = 0;
    virtual ~GenCamera() = default;

    int GetRefCount() const { return refs_; }

private:
    int refs_ = 0;
};

} // namespace zel
