#pragma once
// `InsertContour3`: cuts one mesh along a drawn contour, one segment at a time, and
// `GetInsideCode`, the classification of a projected point against a projected triangle.
//
// Each segment (two points in the camera's projected plane) is cut into the mesh: every face it
// crosses is split into two or three triangles (five for a segment inside one face) so that the
// mesh has edges along the segment. A vertex made on an edge is handed to the face across it, which
// is split at the same vertex, so the mesh stays closed. The candidate faces come from a
// TriangleTree3 over the projected triangles, kept current as faces are split; new faces and
// vertices are made through an embedded DuFreezer and recorded in the caller's recorder.
//
// Faces carrying a flag of the avoid mask are never split by a crossing; they only take the
// vertices their neighbours hand them. A segment with a non-finite coordinate is ignored.
//
// Lifecycle: constructed -> Init -> InitTriangleTree -> PrimeSegment / InsertSegment any number of
// times -> Finish -> destroyed. One thread at a time; no lock. Nothing here throws but allocation.

#include "meshedit/DuFreezer.h"
#include "meshedit/TriangleTree3.h"
#include "platform/core/RefPtr.h"
#include "platform/core/TAry.h"
#include "platform/core/camera/GenProjCache.h"
#include "platform/core/geom/BBox.h"
#include "platform/core/geom/Vector.h"

#include <memory>

namespace zel {

class DuTrans;
struct DuFace;
struct DuEFace;
struct DuVert;
class GenCamera;
class ObjActionRecorderImpl;

// The codes of GetInsideCode: 0, 1, 2 name the edge opposite that corner.
enum : int {
    INSIDE_CODE_OUTSIDE = -1,
    INSIDE_CODE_STRICT = 3,
};

// Classifies p against the counter-clockwise triangle a, b, c with the squared tolerance `tol2`:
// -1 outside (also within the tolerance of two edges, near a corner), 3 strictly inside, or k in
// 0..2 when p lies within the tolerance of the edge opposite corner k only; then `onEdge` is p
// projected onto that edge's line. `face` is not used. A NaN p compares as strictly inside, so
// callers that take outside input check it first (InsertSegment does).
int GetInsideCode(DuFace* face, const FPoint& a, const FPoint& b, const FPoint& c, const FPoint& p,
                  float tol2, FPoint& onEdge);

// A query callback that only counts the faces offered.
class FaceCountCB3 : public TriangleTreeCB3 {
public:
    void PossibleIntersection(DuFace*) override { ++count; }
    int count = 0;
};

class InsertContour3 final : public TriangleTreeCB3 {
public:
    // One face edge that the current segment meets, or on which a neighbour made a vertex.
    struct Crossing {
        float t = 0.0f;          // along the edge from its start corner, in [0, 1]
        bool entering = false;   // the segment passes into the face here (or starts on this edge)
        DuEFace* edge = nullptr; // (face, k): edge k of the face
        DuEFace* twin = nullptr; // the face's neighbour reference of that edge
        DuEFace* shared[2] = {nullptr, nullptr}; // the corners of the vertex made across, or null
    };

    InsertContour3();
    ~InsertContour3();
    InsertContour3(const InsertContour3&) = delete;
    InsertContour3& operator=(const InsertContour3&) = delete;

    // Starts on `obj` with `tree` (null: the own tree) and the recorder `rec` (not null, not owned).
    // Avoid mask 19, mark mask 0, no camera, no back-projection.
    void Init(DuTrans* obj, TriangleTree3* tree, ObjActionRecorderImpl* rec);
    // Points, depths (when the cache has them) and triangles from `cache`; marks the faces that
    // cannot be cut with the mark mask; builds the own tree over `box`.
    void InitTriangleTree(GenCamera* camera, GenProjCache& cache, TPBBox<float>& box);
    // Refines the tree along the segment; changes no face.
    void PrimeSegment(const FPoint& from, const FPoint& to);
    // Cuts the segment into the mesh.
    void InsertSegment(const FPoint& from, const FPoint& to);
    // Does nothing.
    void InsertSegment(DuFace*, float* const) {}
    // The query's callback: the first pass over a candidate face.
    void PossibleIntersection(DuFace* face) override;
    // Folds the tree (fold), then finishes the freezer reporting the topology change.
    void Finish(bool fold);
    // Per face id the mean of the face's three points (zero for faces with avoid flags); a face
    // with a corner without a point gets the mark mask instead.
    void GetFaceCentroids(TAry<FPoint>& out);
    // Flags (vertex flag) the corners of faces at or behind the camera; answers the flag, or 0.
    int MarkBehindCamera();

    // ---- owner's settings ----
    double tolerance = 0.0;
    double tolerance2 = 0.0;
    int avoidMask = 0;
    int markMask = 0;
    int vertFlag = 0;

    // ---- state the callers and tests read ----
    const TAry<FPoint>& GetPoints() const { return points_; }
    const TAry<float>& GetDepths() const { return depths_; }
    const TAry<IVector>& GetTriangles() const { return triangles_; }
    TriangleTree3* GetTree() const { return tree_; }
    DuFreezer& GetFreezer() { return freezer_; }

private:
    struct Slots;
    void ProcessFace(DuFace* face, bool firstPass);
    // Splits; each returns nothing and keeps kids_ (the live children of the face) current.
    void Split2(DuFace* f, int k, Slots& s, int slot);
    void Split3(DuFace* f, const FPoint& p);
    void SplitInsideAndEdge(DuFace* f, const FPoint& p, Slots& s, int k);
    void SplitBothInside(DuFace* f, Slots& s);
    void SplitTwoEdges(DuFace* f, Slots& s, int k);
    // Relinks the fans of f's corners and of the new vertex v over the kids.
    void Relink(DuFace* f, DuFace* const* kids, int n, DuVert* v, DuEFace* sharedExit);
    void StoreTriangle(DuFace* face, const FrVert& a, const FrVert& b, const FrVert& c);
    void MarkReplaced(DuFace* f);
    int PointOf(DuFace* f, int corner) const;
    FPoint Pt(int idx) const { return points_[idx]; }
    bool FillEdgeSlot(DuFace* f, int k, const FPoint& p, bool entering, Slots& s);
    float EdgeParam(DuFace* f, int k, const FPoint& q) const;
    DuFace* KidWithEdge(DuVert* from, DuVert* to, int& edge) const;

    TAry<FPoint> points_;
    TAry<float> depths_;
    TAry<IVector> triangles_;
    std::unique_ptr<TriangleTree3> ownTree_;
    bool ownTreeQ_ = false;
    DuTrans* mesh_ = nullptr;
    GenCamera* camera_ = nullptr;
    refptr<GenBackProjection> back_;
    TriangleTree3* tree_ = nullptr;
    FPoint from_, to_;
    std::unique_ptr<TriangleTreeQuery3> query_;
    DuFreezer freezer_;
    TAry<Crossing> pending_;
    int propagate_ = 0;
    ObjActionRecorderImpl* rec_ = nullptr;
    TAry<DuFace*> kids_;
};

} // namespace zel
