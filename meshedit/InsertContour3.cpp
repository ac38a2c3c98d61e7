/*
 * Cuts mesh faces along drawn 2D segments by adding vertices where a segment ends inside a face or
 * crosses an edge. InsertSegment queries the triangle tree for candidate faces, ProcessFace finds
 * the crossings and picks a split method, and the freezer makes the vertices and faces. A vertex
 * made on a shared edge is queued in pending_ for the face across, so that both sides use the same
 * one. points_, depths_ and triangles_ hold the projection and grow with the splits. The order of
 * calls is Init, InitTriangleTree, the segments, then Finish.
 */
#include "meshedit/InsertContour3.h"

#include "platform/core/geom/Geometry.h"
#include "platform/core/geom/SegXing.h"
#include "platform/core/mesh/DuFace.h"
#include "platform/core/mesh/DuTrans.h"
#include "platform/core/mesh/MeshTopology.h"
#include "undo/ObjActionRecorderImpl.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace zel {

namespace {

// Face flags of faces that are never cut, before the owner adds its own.
constexpr int kDefaultAvoidMask = int(FACE_AVOID_MASK);
// The centroid weight of each corner.
constexpr float kThird = 0.33333334f;
// The most corners one vertex can have among the children of one face.
constexpr int kMaxChain = 8;

// Twice the signed area of o, a, b: positive when b lies to the left of the line from o to a.
double Cross2(const FPoint& o, const FPoint& a, const FPoint& b) {
    return (double(a.x) - o.x) * (double(b.y) - o.y) - (double(a.y) - o.y) * (double(b.x) - o.x);
}

double Dist2(const FPoint& a, const FPoint& b) {
    const double dx = double(a.x) - b.x, dy = double(a.y) - b.y;
    return dx * dx + dy * dy;
}

double Dist2(const FVector& a, const FVector& b) {
    const double dx = double(a.x) - b.x, dy = double(a.y) - b.y, dz = double(a.z) - b.z;
    return dx * dx + dy * dy + dz * dz;
}

// sqrt(num / den) clamped to [0, 1]; not a number gives 0.
float ClampedRatio(double num, double den) {
    const double t = std::sqrt(num / den);
    if (!(t > 0.0)) return 0.0f;
    return t > 1.0 ? 1.0f : float(t);
}

FPoint ProjectOnLine(const FPoint& s, const FPoint& e, const FPoint& p) {
    const double dx = double(e.x) - s.x, dy = double(e.y) - s.y;
    const double len2 = dx * dx + dy * dy;
    if (len2 == 0.0) return s;
    const double u = ((double(p.x) - s.x) * dx + (double(p.y) - s.y) * dy) / len2;
    return FPoint(float(s.x + u * dx), float(s.y + u * dy));
}

bool FiniteQ(const FPoint& p) {
    return std::isfinite(p.x) && std::isfinite(p.y);
}

// v = the barycentric mix w of the records a, b, c (through two interpolations).
void MixRecords(DuFreezer& fr, FrVert& v, const FrVert& a, const FrVert& b, const FrVert& c,
                const FVector& w) {
    // For w = (0.2, 0.3, 0.5), ab lies 0.3 / 0.5 = 0.6 of the way from a to b, and v half way from
    // there to c, which gives the three weights back. They have to sum to 1.
    FrVert ab = a;
    const float wab = w.x + w.y;
    if (wab > 0.0f) {
        fr.SetVert(ab, a, b, w.y / wab);
        fr.SetVert(v, ab, c, w.z);
    } else {
        fr.SetVert(v, a, c, 1.0f);
    }
}

} // namespace

// The triangle has to run counter-clockwise; turned the other way, an inner point fails the sign
// tests and counts as outside. An edge code is the number of the corner opposite that edge, as in
// the slots.
int GetInsideCode(DuFace*, const FPoint& a, const FPoint& b, const FPoint& c, const FPoint& p, float tol2,
                  FPoint& onEdge) {
    const double dab = Cross2(a, b, p), dbc = Cross2(b, c, p), dca = Cross2(c, a, p);
    if (dab < 0.0 || dbc < 0.0 || dca < 0.0) return INSIDE_CODE_OUTSIDE;
    const double t2 = tol2;
    // The cross product is distance times edge length, so no square root is needed. With a (0, 0),
    // b (10, 0), p (5, 0.1) and tol2 0.04, dab is 1, and 1 < 0.04 * 100 puts p near ab.
    const bool nearAB = dab * dab < t2 * Dist2(a, b);
    const bool nearBC = dbc * dbc < t2 * Dist2(b, c);
    const bool nearCA = dca * dca < t2 * Dist2(c, a);
    const int nearCount = int(nearAB) + int(nearBC) + int(nearCA);
    if (nearCount == 0) return INSIDE_CODE_STRICT;
    // Near two edges means near a corner; answering outside keeps a new vertex from being made
    // beside the existing one.
    if (nearCount > 1) return INSIDE_CODE_OUTSIDE;
    if (nearCA) {
        onEdge = ProjectOnLine(c, a, p);
        return 1;
    }
    if (nearBC) {
        onEdge = ProjectOnLine(b, c, p);
        return 0;
    }
    onEdge = ProjectOnLine(a, b, p);
    return 2;
}

// The crossing slots of the face being processed, with what the splits made on them.
struct InsertContour3::Slots {
    // Slot k stands for the edge opposite corner k, running from corner Next3(k) to Prev3(k). Bit
    // k of mask says that c[k] is filled; a null made[k] says that no split put a vertex there.
    Crossing c[3];
    DuVert* made[3] = {nullptr, nullptr, nullptr};  // the vertex on the slot's edge
    DuVert* start[3] = {nullptr, nullptr, nullptr}; // the start vertex of the slot's edge
    int mask = 0;
};

InsertContour3::InsertContour3() = default;
InsertContour3::~InsertContour3() = default;

// Resets both masks, so a caller that wants other values sets them after this and before
// InitTriangleTree, which uses them. The query is made anew because it is bound to the tree chosen
// here.
void InsertContour3::Init(DuTrans* obj, TriangleTree3* tree, ObjActionRecorderImpl* rec) {
    if (tree) {
        tree_ = tree;
        ownTreeQ_ = false;
    } else {
        if (!ownTree_) ownTree_ = std::make_unique<TriangleTree3>();
        tree_ = ownTree_.get();
        ownTreeQ_ = true;
    }
    freezer_.Init(obj, rec);
    rec_ = freezer_.GetRecorder();
    avoidMask = kDefaultAvoidMask;
    markMask = 0;
    mesh_ = obj;
    camera_ = nullptr;
    back_ = nullptr;
    query_ = std::make_unique<TriangleTreeQuery3>(*tree_);
    pending_.Empty();
}

void InsertContour3::InitTriangleTree(GenCamera* camera, GenProjCache& cache, TPBBox<float>& box) {
    camera_ = camera;
    // Borrowed from the cache, which therefore has to outlive the splitting. The points are copied
    // because splits append to them.
    back_ = cache.back.get();
    points_.Empty();
    depths_.Empty();
    const bool withDepths = cache.depthsQ();
    for (const FVector& p : cache.points) {
        points_.Add(FPoint(p.x, p.y));
        if (withDepths) depths_.Add(p.z);
    }
    triangles_ = cache.corners;
    for (DuFace* f = mesh_->GetFaceList(); f; f = f->next) {
        if (f->flags & uint32_t(avoidMask)) continue;
        bool mark = false;
        for (int i = 0; i < 3; ++i) {
            const int idx = PointOf(f, i);
            if (idx < 0 || (withDepths && depths_[idx] >= 0.0f)) mark = true;
        }
        if (mark) f->flags |= uint32_t(markMask);
    }
    if (ownTreeQ_) tree_->Init(points_, triangles_, mesh_, box, avoidMask);
}

void InsertContour3::PrimeSegment(const FPoint& from, const FPoint& to) {
    if (!query_) return;
    // Runs the same query with a counter in place of this object, so no face is split here, and
    // the counter is dropped.
    FaceCountCB3 counter;
    query_->Query(from, to, &counter);
}

void InsertContour3::InsertSegment(const FPoint& from, const FPoint& to) {
    // A drawn point that is not a number would classify as inside every face.
    if (!query_ || !FiniteQ(from) || !FiniteQ(to)) return;
    from_ = from;
    to_ = to;
    query_->Query(from, to, this);
    // In this pass propagate_ stays 0, so no record is added, and each call takes out at least the
    // one it was started for. That is why the loop ends.
    while (!pending_.EmptyQ())
        ProcessFace(FaceOf(pending_.Last().edge), false);
}

void InsertContour3::PossibleIntersection(DuFace* face) {
    ProcessFace(face, true);
}

int InsertContour3::PointOf(DuFace* f, int corner) const {
    if (f->id < 0 || f->id >= triangles_.Count()) return -1;
    const IVector& t = triangles_[f->id];
    const int idx = corner == 0 ? t.x : corner == 1 ? t.y : t.z;
    return idx < points_.Count() ? idx : -1;
}

float InsertContour3::EdgeParam(DuFace* f, int k, const FPoint& q) const {
    const int si = PointOf(f, Next3(k)), ei = PointOf(f, Prev3(k));
    if (si < 0 || ei < 0) return 0.0f;
    return ClampedRatio(Dist2(q, points_[si]), Dist2(points_[ei], points_[si]));
}

bool InsertContour3::FillEdgeSlot(DuFace* f, int k, const FPoint& p, bool entering, Slots& s) {
    Crossing& c = s.c[k];
    c = Crossing();
    c.t = EdgeParam(f, k, p);
    c.entering = entering;
    c.edge = MakeEFace(f, k);
    c.twin = f->n[k];
    s.mask |= 1 << k;
    if (MutualNeighQ(f, k)) propagate_ |= 1 << k;
    return true;
}

void InsertContour3::ProcessFace(DuFace* face, bool firstPass) {
    // 1. The records handed to this face.
    Slots s;
    for (int i = 0; i < pending_.Count();) {
        if (FaceOf(pending_[i].edge) == face) {
            const int k = CornerOf(pending_[i].edge);
            s.c[k] = pending_[i];
            s.mask |= 1 << k;
            pending_.RemoveAt(i);
        } else {
            ++i;
        }
    }
    // 2. Replaced faces are never split again; avoided ones only take handed vertices.
    if (face->flags & FACE_REMOVED) return;
    // An avoided face still takes a handed vertex, because the edge is already divided on the
    // neighbour's side and the two would no longer match.
    if (s.mask == 0 && (face->flags & uint32_t(avoidMask))) return;
    const int pa = PointOf(face, 0), pb = PointOf(face, 1), pc = PointOf(face, 2);
    if (firstPass && (pa < 0 || pb < 0 || pc < 0)) return;
    // 3. The face is the root of its children.
    propagate_ = 0;
    freezer_.SetRootFace(face);
    // kids_ lists the undivided pieces, at first the face itself. Each split swaps a piece for its
    // children, and KidWithEdge and step 9 search the list.
    kids_.Empty();
    kids_.Add(face);
    const float tol2 = float(tolerance2);
    // 4. Crossings of the segment with the edges away from their ends.
    if (firstPass) {
        for (int k = 0; k < 3; ++k) {
            // A handed slot already has its vertex; computing the crossing again would put a
            // second one on the same edge.
            if (s.mask & (1 << k)) continue;
            const FPoint& es = points_[PointOf(face, Next3(k))];
            const FPoint& ee = points_[PointOf(face, Prev3(k))];
            double t = 0.0, u = 0.0;
            if (!SegXing(es, ee, from_, to_, t, u)) continue;
            const double m = std::min(t, 1.0 - t);
            // m is the distance to the nearer edge end as a fraction. On an edge 100 long, t =
            // 0.002 lies 0.2 from the start; with tolerance2 at 0.25 its square, 0.04, is below
            // that and the crossing is ignored.
            if (Dist2(es, ee) * m * m < tolerance2) continue;
            Crossing& c = s.c[k];
            c = Crossing();
            c.t = float(t);
            const FPoint de = ee - es, ds = to_ - from_;
            // A counter-clockwise face lies to the left of its edges, so a positive cross product
            // means the segment goes in: edge (10, 0) and segment (0, 1) give 10.
            c.entering = (double(de.x) * ds.y - double(de.y) * ds.x) > 0.0;
            c.edge = MakeEFace(face, k);
            c.twin = face->n[k];
            s.mask |= 1 << k;
            if (MutualNeighQ(face, k)) propagate_ |= 1 << k;
        }
    }
    const int n = std::popcount(unsigned(s.mask));
    auto untouched = [&s]() { return (s.mask & 1) == 0 ? 0 : (s.mask & 2) == 0 ? 1 : 2; };
    auto only = [&s]() { return (s.mask & 1) ? 0 : (s.mask & 2) ? 1 : 2; };
    if (n == 0) {
        // 6. The segment meets no edge: its ends decide.
        const FPoint &a = points_[pa], &b = points_[pb], &c = points_[pc];
        FPoint qf, qt;
        const int codeF = GetInsideCode(face, a, b, c, from_, tol2, qf);
        const int codeT = GetInsideCode(face, a, b, c, to_, tol2, qt);
        int m = 0;
        if (codeF >= 0 && codeF <= 2) {
            FillEdgeSlot(face, codeF, qf, true, s);
            ++m;
        }
        if (codeT != codeF && codeT >= 0 && codeT <= 2) {
            FillEdgeSlot(face, codeT, qt, false, s);
            ++m;
        }
        const bool fIn = codeF == INSIDE_CODE_STRICT, tIn = codeT == INSIDE_CODE_STRICT;
        const bool fOut = codeF == INSIDE_CODE_OUTSIDE, tOut = codeT == INSIDE_CODE_OUTSIDE;
        if (m == 0) {
            // The other end is outside although no edge counted as crossed, as when the segment
            // leaves close to a corner, so one inner vertex is all that is added.
            if (fIn && tOut)
                Split3(face, from_);
            else if (tIn && fOut)
                Split3(face, to_);
            else if (fIn && tIn)
                SplitBothInside(face, s);
        } else if (m == 1) {
            if (fIn)
                SplitInsideAndEdge(face, from_, s, only());
            else if (tIn)
                SplitInsideAndEdge(face, to_, s, only());
            else
                Split2(face, only(), s, only());
        } else {
            SplitTwoEdges(face, s, untouched());
        }
    } else if (n == 1) {
        // 7. One edge crossed: the end that may lie in this face.
        const int k = only();
        // A segment that comes in through this edge may end in the face at to_; one that goes out
        // may have started in it at from_.
        const FPoint& end = s.c[k].entering ? to_ : from_;
        FPoint q;
        int code = INSIDE_CODE_OUTSIDE;
        if (firstPass) code = GetInsideCode(face, points_[pa], points_[pb], points_[pc], end, tol2, q);
        if (code == INSIDE_CODE_OUTSIDE || code == k) {
            Split2(face, k, s, k);
        } else if (code == INSIDE_CODE_STRICT) {
            SplitInsideAndEdge(face, end, s, k);
        } else {
            FillEdgeSlot(face, code, q, s.c[k].entering, s);
            SplitTwoEdges(face, s, untouched());
        }
    } else if (n == 2) {
        SplitTwoEdges(face, s, untouched());
    }
    // 9. Hand the vertices on to the faces across.
    for (int k = 0; k < 3; ++k) {
        if (!(propagate_ & (1 << k)) || !s.made[k]) continue;
        const Crossing& c = s.c[k];
        Crossing r;
        // The face across runs the edge the other way, so 0.3 here is 0.7 there, and entering
        // becomes leaving.
        r.t = std::clamp(1.0f - c.t, 0.0f, 1.0f);
        r.entering = !c.entering;
        r.edge = c.twin;
        r.twin = c.edge;
        // shared[0] is the new vertex's corner in the piece that holds the start half of the edge.
        // Split2 on the other side takes the vertex from it and links its own corners in after it.
        for (DuFace* kid : kids_) {
            const int i = kid->CornerOfVert(s.made[k]);
            if (i < 0) continue;
            if (kid->v[Prev3(i)] == s.start[k])
                r.shared[0] = MakeEFace(kid, i);
            else if (kid->v[Next3(i)] != s.start[k] && !r.shared[1])
                r.shared[1] = MakeEFace(kid, i);
        }
        if (r.shared[0]) pending_.Add(r);
    }
}

void InsertContour3::MarkReplaced(DuFace* f) {
    // A second entry for the same face could hand its id to two children.
    if (f->flags & FACE_REMOVED) return;
    f->flags |= FACE_REMOVED;
    freezer_.replaced.Add(f);
}

void InsertContour3::StoreTriangle(DuFace* face, const FrVert& a, const FrVert& b, const FrVert& c) {
    if (a.user < 0 && b.user < 0 && c.user < 0) {
        face->flags |= uint32_t(markMask);
        return;
    }
    if (face->id >= triangles_.Count()) {
        const int old = triangles_.Count();
        triangles_.SetCount(face->id + 1);
        for (int i = old; i < triangles_.Count(); ++i)
            triangles_[i] = IVector(-1, -1, -1);
    }
    triangles_[face->id] = IVector(a.user, b.user, c.user);
}

DuFace* InsertContour3::KidWithEdge(DuVert* from, DuVert* to, int& edge) const {
    for (DuFace* kid : kids_) {
        for (int e = 0; e < 3; ++e)
            if (kid->v[Next3(e)] == from && kid->v[Prev3(e)] == to) {
                edge = e;
                return kid;
            }
    }
    return nullptr;
}

// Puts the pieces into the vertex fans in place of f: each old corner gives way to the pieces'
// corners at that vertex. Then v either gets a fan of its own or, with sharedExit, has its
// existing fan extended.
void InsertContour3::Relink(DuFace* f, DuFace* const* kids, int n, DuVert* v, DuEFace* sharedExit) {
    // The corners of x among the kids in fan order: from the one whose predecessor lies outside the
    // kids (any one when they close around x) along the successors inside them.
    auto hasEdge = [&](DuVert* a, DuVert* b) -> DuFace* {
        for (int j = 0; j < n; ++j)
            for (int e = 0; e < 3; ++e)
                if (kids[j]->v[Next3(e)] == a && kids[j]->v[Prev3(e)] == b) return kids[j];
        return nullptr;
    };
    auto chainOf = [&](DuVert* x, DuEFace** chain) {
        DuEFace* first = nullptr;
        for (int j = 0; j < n && !first; ++j) {
            const int i = kids[j]->CornerOfVert(x);
            // For Split2's kids (a, b, v) and (a, v, c), the chain at a starts with the first,
            // since no kid has an edge from b to a, and goes on to the second through its edge
            // from a to v. At v the order is reversed.
            if (i >= 0 && !hasEdge(kids[j]->v[Next3(i)], x)) first = MakeEFace(kids[j], i);
        }
        for (int j = 0; j < n && !first; ++j) {
            const int i = kids[j]->CornerOfVert(x);
            if (i >= 0) first = MakeEFace(kids[j], i);
        }
        int len = 0;
        for (DuEFace* e = first; e && len < kMaxChain;) {
            chain[len++] = e;
            DuFace* g = FaceOf(e);
            DuFace* h = hasEdge(x, g->v[Prev3(CornerOf(e))]);
            if (!h) break;
            e = MakeEFace(h, h->CornerOfVert(x));
            if (e == first) break;
        }
        return len;
    };
    DuEFace* chain[kMaxChain];
    for (int i = 0; i < 3; ++i) {
        const int len = chainOf(f->v[i], chain);
        if (len == 0) continue;
        if (len == 1)
            rec_->ReplaceCorner(MakeEFace(f, i), chain[0]);
        else
            rec_->ReplaceCorner(MakeEFace(f, i), chain[0], chain[1]);
        for (int j = 2; j < len; ++j)
            rec_->InsertAfter(chain[j - 1], chain[j]);
    }
    if (!v) return;
    const int len = chainOf(v, chain);
    if (len == 0) return;
    if (sharedExit) {
        rec_->InsertAfter(sharedExit, chain[0]);
        for (int j = 1; j < len; ++j)
            rec_->InsertAfter(chain[j - 1], chain[j]);
    } else {
        ConstructSpot(chain, len);
    }
    UpdateEdgeFlag(PrevCorner(chain[0]));
}

// k is the edge of f to divide and slot the place of its crossing in s; they can differ when f is
// itself a piece with other edge numbers. An early return leaves made[slot] null, so nothing is
// handed on.
void InsertContour3::Split2(DuFace* f, int k, Slots& s, int slot) {
    FrVert r[3];
    // Records and point indices are read before any child is made, since a child can take f's id
    // and overwrite its texture indices and its entry in triangles_.
    freezer_.GetFace(f, r[0], r[1], r[2]);
    for (int i = 0; i < 3; ++i)
        r[i].user = PointOf(f, i);
    const FrVert &ra = r[k], &rb = r[Next3(k)], &rc = r[Prev3(k)];
    Crossing& c = s.c[slot];
    DuEFace* exit = nullptr;
    if (c.shared[0]) {
        DuFace* g = FaceOf(c.shared[0]);
        // A corner that a later split replaced cannot take the vertex any more.
        if (g->flags & FACE_REMOVED) return;
        exit = c.shared[0];
    }
    FrVert v;
    const int bi = rb.user, ci = rc.user;
    float t3 = c.t;
    FPoint p2;
    float depth = 0.0f;
    const bool withPoint = bi >= 0 && ci >= 0;
    if (withPoint) {
        p2 = points_[bi] + (points_[ci] - points_[bi]) * c.t;
        if (!depths_.EmptyQ()) depth = depths_[bi] + (depths_[ci] - depths_[bi]) * c.t;
        // Under perspective the parameter along the projected edge differs from the one in object
        // space, so the projected point is taken back and measured there.
        if (back_ && !depths_.EmptyQ()) {
            FVector x(p2.x, p2.y, depth);
            back_->BackProject(x);
            t3 = ClampedRatio(Dist2(x, rb.position), Dist2(rc.position, rb.position));
        }
    }
    freezer_.SetVert(v, rb, rc, t3);
    if (exit) {
        DuFace* g = FaceOf(exit);
        v.vert = g->v[CornerOf(exit)];
        v.user = PointOf(g, CornerOf(exit));
        if (v.vert == ra.vert || v.vert == rb.vert || v.vert == rc.vert) return;
        freezer_.GenTxtCoordIdx(v);
    } else {
        freezer_.AddVert(v);
        if (withPoint) {
            v.user = points_.Count();
            points_.Add(p2);
            if (!depths_.EmptyQ()) depths_.Add(depth);
        } else {
            v.user = -1;
        }
    }
    s.made[slot] = v.vert;
    s.start[slot] = rb.vert;
    // Comes before AddFace so that the first child can reuse f's id: with f 12 and 40 as the next
    // face id, the children are 12 and 40.
    MarkReplaced(f);
    DuFace* k0 = freezer_.AddFace(ra, rb, v);
    DuFace* k1 = freezer_.AddFace(ra, v, rc);
    StoreTriangle(k0, ra, rb, v);
    StoreTriangle(k1, ra, v, rc);
    DuFace* kids[2] = {k0, k1};
    Relink(f, kids, 2, v.vert, exit);
    tree_->Add2Children(f, k0, k1);
    kids_.RemoveValue(f);
    kids_.Add(k0);
    kids_.Add(k1);
}

// Child k keeps edge k of f as its own edge 0, opposite the new vertex. When a corner has no
// projected point, the vertex goes to the centroid, but p is still stored as its projection.
void InsertContour3::Split3(DuFace* f, const FPoint& p) {
    FrVert r[3];
    freezer_.GetFace(f, r[0], r[1], r[2]);
    for (int i = 0; i < 3; ++i)
        r[i].user = PointOf(f, i);
    FVector w(kThird, kThird, kThird);
    float depth = 0.0f;
    const bool withPoints = r[0].user >= 0 && r[1].user >= 0 && r[2].user >= 0;
    if (withPoints) {
        const FPoint &a = points_[r[0].user], &b = points_[r[1].user], &c = points_[r[2].user];
        w = GetWeights(FVector(a.x, a.y, 0), FVector(b.x, b.y, 0), FVector(c.x, c.y, 0),
                       FVector(p.x, p.y, 0));
        if (!depths_.EmptyQ()) {
            depth = depths_[r[0].user] * w.x + depths_[r[1].user] * w.y + depths_[r[2].user] * w.z;
            if (back_) {
                FVector x(p.x, p.y, depth);
                back_->BackProject(x);
                w = GetWeights(r[0].position, r[1].position, r[2].position, x);
            }
        }
    }
    FrVert v;
    MixRecords(freezer_, v, r[0], r[1], r[2], w);
    freezer_.AddVert(v);
    v.user = points_.Count();
    points_.Add(p);
    if (!depths_.EmptyQ()) depths_.Add(depth);
    MarkReplaced(f);
    DuFace* k0 = freezer_.AddFace(v, r[1], r[2]);
    DuFace* k1 = freezer_.AddFace(v, r[2], r[0]);
    DuFace* k2 = freezer_.AddFace(v, r[0], r[1]);
    StoreTriangle(k0, v, r[1], r[2]);
    StoreTriangle(k1, v, r[2], r[0]);
    StoreTriangle(k2, v, r[0], r[1]);
    DuFace* kids[3] = {k0, k1, k2};
    Relink(f, kids, 3, v.vert, nullptr);
    tree_->Add3Children(f, k0, k1, k2);
    kids_.RemoveValue(f);
    kids_.Add(k0);
    kids_.Add(k1);
    kids_.Add(k2);
}

// The edge is remembered by its end vertices, because its number can change once f is divided.
// Split3 makes three pieces and Split2 divides the outer one, so f normally ends as four.
void InsertContour3::SplitInsideAndEdge(DuFace* f, const FPoint& p, Slots& s, int k) {
    DuVert* es = f->v[Next3(k)];
    DuVert* ee = f->v[Prev3(k)];
    Split3(f, p);
    int e = 0;
    if (DuFace* kid = KidWithEdge(es, ee, e)) Split2(kid, e, s, k);
}

void InsertContour3::SplitBothInside(DuFace* f, Slots& s) {
    Split3(f, from_);
    if (Dist2(from_, to_) < tolerance2) return;
    // Copied because the splits below change kids_, which holds just these three pieces:
    // ProcessFace started it with f alone.
    DuFace* three[3] = {kids_[0], kids_[1], kids_[2]};
    const float tol2 = float(tolerance2);
    for (DuFace* kid : three) {
        const int a = PointOf(kid, 0), b = PointOf(kid, 1), c = PointOf(kid, 2);
        if (a < 0 || b < 0 || c < 0) continue;
        FPoint q;
        const int code = GetInsideCode(kid, points_[a], points_[b], points_[c], to_, tol2, q);
        if (code == INSIDE_CODE_STRICT) {
            Split3(kid, to_);
            return;
        }
        if (code >= 0 && code <= 2) {
            // The edge can be an inner one between two pieces. Through a mutual link the vertex is
            // then queued for the sibling as for any other neighbour.
            FillEdgeSlot(kid, code, q, true, s);
            Split2(kid, code, s, code);
            return;
        }
    }
}

void InsertContour3::SplitTwoEdges(DuFace* f, Slots& s, int k) {
    const int k1 = Next3(k), k2 = Prev3(k);
    DuVert* vk = f->v[k];
    DuVert* vk1 = f->v[k1];
    DuVert* vk2 = f->v[k2];
    // These refer into verts, which may move when Split2 appends a vertex, so u and w are worked
    // out as values beforehand.
    const FVector& pk = mesh_->verts[vk->id];
    const FVector& pk1 = mesh_->verts[vk1->id];
    const FVector& pk2 = mesh_->verts[vk2->id];
    // u on the edge k -> k1 (slot k2), w on the edge k2 -> k (slot k1).
    const FVector u = pk + (pk1 - pk) * s.c[k2].t;
    const FVector w = pk2 + (pk - pk2) * s.c[k1].t;
    int e = 0;
    // Cutting off corner k leaves a four-sided piece, which is divided along its shorter diagonal,
    // u to pk2 or w to pk1. The order of the splits decides which: dividing edge k2 first joins u
    // to vk2.
    if (Dist2(u, pk2) < Dist2(w, pk1)) {
        Split2(f, k2, s, k2);
        // If the first split gave up, f is still in kids_ and holds this edge, so the second
        // crossing is tried all the same.
        if (DuFace* kid = KidWithEdge(vk2, vk, e)) Split2(kid, e, s, k1);
    } else {
        Split2(f, k1, s, k1);
        if (DuFace* kid = KidWithEdge(vk, vk1, e)) Split2(kid, e, s, k2);
    }
}

void InsertContour3::Finish(bool fold) {
    if (!mesh_) return;
    if (fold && tree_) tree_->FoldTriangles();
    freezer_.shrink = false;
    freezer_.Finish(false);
}

// Results are indexed by face id, and faces passed over keep a default point. Corners (0, 0), (3,
// 0) and (0, 6) give (1, 2). It also changes the mesh, setting markMask on faces that lack a
// point.
void InsertContour3::GetFaceCentroids(TAry<FPoint>& out) {
    out.SetCount(mesh_ ? mesh_->GetFIndSpan() : 0);
    for (FPoint& p : out)
        p = FPoint();
    if (!mesh_) return;
    for (DuFace* f = mesh_->GetFaceList(); f; f = f->next) {
        if (f->flags & uint32_t(avoidMask)) continue;
        const int a = PointOf(f, 0), b = PointOf(f, 1), c = PointOf(f, 2);
        if (a < 0 || b < 0 || c < 0) {
            f->flags |= uint32_t(markMask);
            continue;
        }
        if (f->id < 0 || f->id >= out.Count()) continue;
        out[f->id] = FPoint((points_[a].x + points_[b].x + points_[c].x) * kThird,
                            (points_[a].y + points_[b].y + points_[c].y) * kThird);
    }
}

// Answers the flag to test vertices with, not a count, and 0 when there is no flag or mesh. Old
// marks are cleared first, so without a depth for each point no vertex stays marked.
int InsertContour3::MarkBehindCamera() {
    if (!vertFlag || !mesh_) return 0;
    for (DuVert* v = mesh_->GetVertList(); v; v = v->next)
        v->flags &= ~uint32_t(vertFlag);
    if (points_.Count() != depths_.Count()) return vertFlag;
    for (DuFace* f = mesh_->GetFaceList(); f; f = f->next) {
        if (f->flags & uint32_t(avoidMask)) continue;
        for (int i = 0; i < 3; ++i) {
            const int idx = PointOf(f, i);
            if (idx >= 0 && depths_[idx] >= 0.0f) f->v[i]->flags |= uint32_t(vertFlag);
        }
    }
    return vertFlag;
}

} // namespace zel
