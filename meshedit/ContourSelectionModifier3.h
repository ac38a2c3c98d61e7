#pragma once
// `ContourSelectionModifier3`: changes the face or vertex selection of one object by closed
// contours drawn in a camera's projected plane. Faces or vertices whose projection lies inside the
// contours are selected (add) or deselected (remove). Inside and outside come from the contours'
// constrained triangulation (TriangLine): faces of even link rank lie outside, and so does every
// point beyond the triangulated area; for closed contours this is the even-odd rule.
//
// Three ways: faces by their centroids after a contour cut, with enclosed regions filled
// (SelectTriangles); faces whose three corners lie inside (SelectFullTriangles); vertices
// (SelectVertices, which fills no enclosed regions). MarkFacesToAvoid marks the faces a contour
// operation leaves alone. Regions grow only across mutual links (a border fan's closing link is no
// neighbour).
//
// Runs on the caller's thread; the object must not change meanwhile. Nothing throws but allocation.

#include "platform/core/TAry.h"
#include "platform/core/camera/GenProjCache.h"
#include "platform/core/geom/Vector.h"

namespace zel {

class DuTrans;
struct DuFace;

class ContourSelectionModifier3 {
public:
    // Faces whose selected state already is the target, and hidden faces with use visibility, get
    // `flag`; all others have it cleared.
    void MarkFacesToAvoid(DuTrans* obj, int flag);
    // Faces (no bit of faceMask, no corner carrying vertFlag) whose centroid (by face id) is inside
    // take the target state; then enclosed regions are filled; then the vertices of the selected
    // faces are selected. Nothing without contours.
    void SelectTriangles(DuTrans* obj, aryptr<const TAry<FPoint>> contours, aryptr<const FPoint> centroids,
                         int vertFlag, int faceMask);
    // Faces (no bit of faceMask) whose three projected corners are inside and in front of the
    // camera take the target state; then the vertices of the selected faces are selected.
    void SelectFullTriangles(DuTrans* obj, aryptr<const TAry<FPoint>> contours, GenProjCache& cache,
                             int faceMask);
    // Vertices of faces (no bit of faceMask; also hidden ones with use visibility) whose projected
    // point is inside and in front of the camera get weight 1 (add) or 0 (remove).
    void SelectVertices(DuTrans* obj, aryptr<const TAry<FPoint>> contours, GenProjCache& cache, int faceMask);

    bool add = true;
    bool useVisibility = false;

private:
    bool SelectedQ(const DuFace* f) const;
    void SetTarget(DuFace* f) const;
};

} // namespace zel
