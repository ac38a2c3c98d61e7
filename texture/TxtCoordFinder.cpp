/*
 * Finds the texture coordinate of a 3-D point by growing a patch of faces outward from a corner,
 * taking the face of the patch nearest to the point and blending that face's three corner
 * coordinates. The patch grows through the neighbour links of the faces and stops at other parts
 * and at faces that have no vertex near enough. Mesh flags mark what has been reached; a search
 * relies on finding them clear and clears them again itself.
 */
#include "texture/TxtCoordFinder.h"

#include "platform/core/geom/Geometry.h"
#include "platform/core/mesh/DuFace.h"
#include "platform/core/mesh/DuTrans.h"

#include <cfloat>

namespace zel {

namespace {

float Dist2(const FVector& a, const FVector& b) {
    FVector d = a - b;
    return d * d;
}

// The point of triangle abc nearest to p (by the Voronoi regions of its corners and edges).
FVector NearestOnTriangle(const FVector& p, const FVector& a, const FVector& b, const FVector& c) {
    // Each test below either settles the corner or edge nearest to p or leaves its dot products
    // for the next, so the order matters; what remains lies over the inside of the triangle.
    const FVector ab = b - a, ac = c - a, ap = p - a;
    const float d1 = ab * ap, d2 = ac * ap;
    if (d1 <= 0 && d2 <= 0) return a;
    const FVector bp = p - b;
    const float d3 = ab * bp, d4 = ac * bp;
    if (d3 >= 0 && d4 <= d3) return b;
    const float vc = d1 * d4 - d3 * d2;
    // Nearest to edge ab: with ab of length 2 and p's foot 0.5 along it, d1 is 1 and d3 is 1 - 4 =
    // -3, so the share is 1 / 4 of ab.
    if (vc <= 0 && d1 >= 0 && d3 <= 0) return a + ab * (d1 / (d1 - d3));
    const FVector cp = p - c;
    const float d5 = ab * cp, d6 = ac * cp;
    if (d6 >= 0 && d5 <= d6) return c;
    const float vb = d5 * d2 - d1 * d6;
    if (vb <= 0 && d2 >= 0 && d6 <= 0) return a + ac * (d2 / (d2 - d6));
    const float va = d3 * d6 - d5 * d4;
    if (va <= 0 && (d4 - d3) >= 0 && (d5 - d6) >= 0)
        return b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
    const float denom = va + vb + vc;
    if (!(denom != 0)) return a; // degenerate
    const float v = vb / denom, w = vc / denom;
    return a + ab * v + ac * w;
}

} // namespace

TxtCoordFinder::TxtCoordFinder(DuTrans* obj) : obj_(obj), vertFlag_(*obj), faceFlag_(*obj) {
    faces_.Reserve(kInitialFaces);
}

FPoint TxtCoordFinder::CornerCoord(const DuFace* f, int corner) const {
    int idx;
    // With an index table the face's id picks a triple of coordinate indices; without one,
    // coordinates go by vertex id. An index out of range gives a default FPoint.
    if (obj_->tcIdx.Count() > 0) {
        if (f->id < 0 || f->id >= obj_->tcIdx.Count()) return FPoint();
        const IVector& t = obj_->tcIdx[f->id];
        idx = corner == 0 ? t.x : (corner == 1 ? t.y : t.z);
    } else {
        idx = f->v[corner]->id;
    }
    return idx >= 0 && idx < obj_->tcoords.Count() ? obj_->tcoords[idx] : FPoint();
}

FPoint TxtCoordFinder::FindTxtCoord(const FVector& p, DuEFace* corner) {
    DuFace* f0 = FaceOf(corner);
    const int c0 = CornerOf(corner);
    DuVert* v0 = f0->v[c0];
    const FVector& centre = obj_->verts[v0->id];
    const int part = obj_->parts.GetFacePart(f0);
    const float r2 = Dist2(centre, p);
    const uint32_t vf = vertFlag_.Mask(), ff = faceFlag_.Mask();

    faces_.Empty();
    faces_.Add(f0);
    // The corner's vertex is flagged by hand because the strict distance test below fails for it
    // when p lies exactly on it; its surrounding faces must qualify even then.
    v0->flags |= vf;
    f0->flags |= ff;
    TAry<DuVert*> flaggedVerts;
    flaggedVerts.Add(v0);

    DuFace* best = nullptr;
    float bestD2 = FLT_MAX;
    // The list grows while it is walked, so this is a breadth-first search; the face flag lets a
    // face in only once, which makes it end.
    for (int i = 0; i < faces_.Count(); i++) {
        DuFace* f = faces_[i];
        const FVector &a = obj_->verts[f->v[0]->id], &b = obj_->verts[f->v[1]->id],
                      &c = obj_->verts[f->v[2]->id];
        const float d2 = Dist2(NearestOnTriangle(p, a, b, c), p);
        if (d2 < bestD2) {
            bestD2 = d2;
            best = f;
        }
        for (DuVert* v : f->v) {
            if (!(v->flags & vf) && Dist2(obj_->verts[v->id], centre) < r2) {
                v->flags |= vf;
                flaggedVerts.Add(v);
            }
        }
        for (DuEFace* e : f->n) {
            if (!e) continue;
            DuFace* g = FaceOf(e);
            if ((g->flags & ff) || obj_->parts.GetFacePart(g) != part) continue;
            // A face turned down here stays unflagged, so it can still enter through another
            // neighbour after one of its vertices has been flagged.
            if (!((g->v[0]->flags | g->v[1]->flags | g->v[2]->flags) & vf)) continue;
            g->flags |= ff;
            faces_.Add(g);
        }
    }
    for (DuFace* f : faces_)
        f->flags &= ~ff;
    for (DuVert* v : flaggedVerts)
        v->flags &= ~vf;

    // Reached when no distance compared below FLT_MAX, as with a NaN in p.
    if (!best) return CornerCoord(f0, c0);
    const FVector w =
        GetWeights(obj_->verts[best->v[0]->id], obj_->verts[best->v[1]->id], obj_->verts[best->v[2]->id], p);
    return CornerCoord(best, 0) * w.x + CornerCoord(best, 1) * w.y + CornerCoord(best, 2) * w.z;
}

} // namespace zel
