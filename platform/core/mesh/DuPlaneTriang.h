#pragma once
// `DuPlaneTriang`: a constrained triangulation of points in the plane, kept in the core's face and
// vertex records so that face flags (AllocFaceFlag, TempFaceFlag) work on it as on any mesh.
//
// Area. The triangulation covers a rectangular frame that strictly contains every point inserted:
// four frame vertices and, at first, two faces. A point beyond the frame lies outside the
// triangulated area; LocateFace answers null for it. Reframe grows the frame and rebuilds.
//
// Records. Faces run counter-clockwise and never degenerate; neighbour slot k lies across the edge
// opposite corner k (DuFace.h) and holds the face across with its slot pointing back (mutual), or
// null on the frame's sides. Each edge carries a side count: how many line sides run along it
// (constraints, counted with multiplicity); edges with a count are never flipped. Face and vertex
// records are never given back while the triangulation lives: an edit reuses the records it replaces.
//
// Exactness. Decisions use the exact orientation sign (Orient2.h) over the vertices' coordinates.
// Inserted points and the crossings the triangulation makes are kept in float range (crossings are
// rounded to float), so every decision is exact. Delaunay flips only improve shapes: they are
// guarded so that a rounding in their test never breaks a face.
//
// Not thread-safe, not even LocateFace (it moves the start face); one thread at a time.

#include "platform/core/geom/Vector.h"
#include "platform/core/mesh/DuTriang.h"

#include <array>
#include <string>
#include <vector>

namespace zel {

class DuPlaneTriang : public DuTriang {
public:
    // A triangulation whose frame strictly contains the box lo..hi (an empty or inverted box gives a
    // frame around lo). Throws ErrorX for a box beyond float range or not finite.
    DuPlaneTriang(const DPoint& lo, const DPoint& hi);
    ~DuPlaneTriang() override;

    // ---- Geometry ----
    const DPoint& Pos(const DuVert* v) const { return pos_[std::size_t(v->id)]; }
    // True for the four corner vertices of the frame.
    bool FrameVertQ(const DuVert* v) const { return v->id < kFrameVerts; }
    // True when p lies strictly inside the frame (points that can be inserted).
    bool InFrameQ(const DPoint& p) const;
    const DPoint& FrameMin() const { return frameLo_; }
    const DPoint& FrameMax() const { return frameHi_; }

    // ---- Point location ----
    // The face whose closed triangle holds p, walking from `start` (null: the start face). Null when
    // p is not finite or lies beyond the frame. A point on an edge or vertex answers one of the faces
    // that hold it. The face found becomes the start face, so that a run of nearby queries walks
    // little.
    DuFace* LocateFace(const DPoint& p, const DuFace* start) const;
    // The face walks start from: always a live face of this triangulation.
    DuFace* GetStartFace() const { return start_; }

    // ---- Building ----
    // Inserts p rounded to float and answers its vertex; an equal point already inserted answers that
    // vertex. Points beyond the frame or float range, or not finite, answer null.
    // The point is recorded for Reframe.
    DuVert* InsertPoint(const DPoint& p);
    // Makes the segment a..b part of the triangulation as a chain of edges and adds `count` to their
    // side counts. Vertices met on the way join the chain; a side with a count that crosses the
    // segment is split at the crossing (a new vertex, rounded to float) and both run through it; a
    // crossing within a few float steps of a vertex, or of an end of either side, takes that vertex
    // instead (so chains may lie that far off their exact segments).
    // Answers false when a pathological cascade of crossings exhausted the work budget and a part of
    // the segment was left out (counted by GetNumDropped). The side is recorded for Reframe.
    bool InsertSide(DuVert* a, DuVert* b, int count = 1);
    // Grows the frame to strictly contain lo..hi as well (nothing for a box beyond float range), and
    // rebuilds from the recorded points and sides. Every face and vertex pointer becomes invalid; allocated
    // flag bits stay allocated.
    void Reframe(const DPoint& lo, const DPoint& hi);

    // ---- Side counts ----
    // The number of line sides along the edge opposite corner k of f.
    int SideCount(const DuFace* f, int k) const { return sides_[std::size_t(f->id)][std::size_t(k)]; }
    // Parts of segments left out by InsertSide.
    int GetNumDropped() const { return dropped_; }

    // "" when every rule above holds (orientation, mutual links, equal side counts on both faces of
    // an edge, the frame's sides, Euler's count, the covered area), else the first fault.
    std::string CheckMessage() const;

private:
    static constexpr int kFrameVerts = 4;
    using Tri = std::array<DuVert*, 3>;
    struct EdgeCount {
        DuVert* u;
        DuVert* w;
        int count;
    };
    struct Task {
        DuVert* a;
        DuVert* b;
        int count;
    };
    struct Side {
        DPoint a, b;
        int count;
    };

    void BuildFrame(const DPoint& lo, const DPoint& hi);
    // Inserts p from a walk starting at hint; a vertex within `snap` of p near its face stands for it.
    DuVert* InsertAt(const DPoint& p, const DuFace* hint, double snap = 0.0);
    DuVert* NewVert(const DPoint& p);
    // Replaces the faces `old` (a connected region) by the triangles `tris` covering the same area;
    // new edges listed in `counts` take those side counts, edges kept from the region keep theirs.
    // Answers the faces of `tris` in order (the records of `old` first, then new ones).
    std::vector<DuFace*> Replace(const std::vector<DuFace*>& old, const std::vector<Tri>& tris,
                                 const std::vector<EdgeCount>& counts);
    // Delaunay flips of the edges opposite the given vertex (by id) in the given faces, and onwards.
    void Legalize(std::vector<std::pair<DuFace*, int>> edges);
    void AddSideCount(DuFace* f, int k, int count);
    // The face and slot of the edge u..w in u's fan (the face holding u then w counter-clockwise);
    // false when there is no such edge.
    bool FindEdge(DuVert* u, DuVert* w, DuFace*& f, int& k) const;
    // The stages of a side insertion: a task per part still to insert; each step advances one task.
    bool Constrain(DuVert* a, DuVert* b, int count);
    bool SideStep(const Task& t, std::vector<Task>& pending);
    bool CutThrough(DuFace* first, int corner, const Task& t, std::vector<Task>& pending);
    // An end of either side within rounding of the other side (between its ends), the nearest; else
    // null.
    DuVert* EndNearCrossing(DuVert* a, DuVert* b, DuVert* u, DuVert* w) const;
    bool SplitAtCrossing(DuFace* cur, int slot, const Task& t, std::vector<Task>& pending);
    bool Retriangulate(const std::vector<DuFace*>& region, const std::vector<DuVert*>& left,
                       const std::vector<DuVert*>& right, DuVert* a, DuVert* e, int count);
    // Triangulates a simple counter-clockwise polygon; false when no ear is found.
    bool EarClip(std::vector<DuVert*> poly, std::vector<Tri>& out) const;

    std::vector<DPoint> pos_;                   // by vertex id
    std::vector<DuFace*> vface_;                // by vertex id: a face holding the vertex
    std::vector<std::array<int32_t, 3>> sides_; // by face id: side count per slot
    std::vector<DPoint> points_;                // recorded input points
    std::vector<Side> inputSides_;              // recorded input sides
    DPoint dataLo_, dataHi_;                    // the box of the recorded points
    DPoint frameLo_, frameHi_;
    mutable DuFace* start_ = nullptr; // moved by LocateFace
    DuFace* last_ = nullptr;          // the last face an edit made: the next insertion's walk starts there
    int dropped_ = 0;
};

} // namespace zel
