#include "meshedit/NormalRepair.h"

#include "platform/core/geom/Geometry.h"
#include "platform/core/mesh/DuShrink.h"
#include "platform/core/mesh/DuTrans.h"
#include "platform/core/mesh/MeshCheck.h"
#include "platform/core/mesh/MeshLink.h"
#include "platform/core/mesh/MeshMeasures.h"
#include "platform/core/mesh/Wedges.h"

#include <cfloat>
#include <cmath>
#include <utility>
#include <vector>

namespace zel {

namespace {

// Added to |n| before dividing, so that a degenerate face gives a zero unit normal.
constexpr float kTinyArea = 1.1754944e-38f;
// Added to |n|^2 before the square root when a refined face normal is normalised.
constexpr double kTinyLength2 = 2.2250738585072014e-308;
// A pass must bring the error below this fraction of the previous pass's error.
constexpr double kErrorFall = 0.9990000128746033;
// The refinement stops when more passes than this lowered the error.
constexpr int kMaxRefinePasses = 100;

struct DVec {
    double x = 0, y = 0, z = 0;
    DVec() = default;
    DVec(double ax, double ay, double az) : x(ax), y(ay), z(az) {}
    explicit DVec(const FVector& v) : x(v.x), y(v.y), z(v.z) {}
    DVec operator+(const DVec& b) const { return {x + b.x, y + b.y, z + b.z}; }
    DVec operator-(const DVec& b) const { return {x - b.x, y - b.y, z - b.z}; }
    DVec operator*(double s) const { return {x * s, y * s, z * s}; }
    double Dot(const DVec& b) const { return x * b.x + y * b.y + z * b.z; }
};

// The neighbour slots were cleared after the corner order changed: mark the cached adjacency
// stale and relink at once, so that no walk meets a null slot.
void MarkAdjacencyStale(DuTrans* obj) {
    obj->cacheFlags &= ~uint32_t(DUTRANS_CACHE_LINKS);
    RelinkMesh(*obj);
}

void SwapLastTwo(TAry<IVector>& table, int id) {
    if (id >= 0 && id < table.Count()) std::swap(table[id].y, table[id].z);
}

// Swaps corners 1 and 2 of every live face and clears its slots; with `indices` the face's per-face
// index triples go with their corners.
void ReverseCorners(DuTrans* obj, bool indices) {
    for (DuFace* f = obj->GetFaceList(); f; f = f->next) {
        f->setverts(f->v[0], f->v[2], f->v[1]);
        f->setneighs(nullptr, nullptr, nullptr);
        if (indices) {
            SwapLastTwo(obj->norms.normIdx, f->id);
            SwapLastTwo(obj->tcIdx, f->id);
        }
    }
}

bool CornersInRange(const DuFace* f, int count) {
    for (int k = 0; k < 3; k++)
        if (!f->v[k] || f->v[k]->id < 0 || f->v[k]->id >= count) return false;
    return true;
}

} // namespace

double OutwardMeasure(const DuTrans* obj) {
    if (!obj || obj->GetNumVerts() == 0) return 0.0;
    const TAry<FVector>& p = obj->verts;
    struct FaceTerm {
        float w;
        FVector unit;
        DVec c;
    };
    std::vector<FaceTerm> terms;
    terms.reserve(size_t(obj->GetNumFaces()));
    // Stages 1 and 2: area weights, unit normals and corner sums; the weighted centre.
    DVec C;
    double W = 0.0;
    for (DuFace* f = obj->GetFaceList(); f; f = f->next) {
        if (!CornersInRange(f, p.Count())) continue;
        const FVector& a = p[f->v[0]->id];
        const FVector& b = p[f->v[1]->id];
        const FVector& c = p[f->v[2]->id];
        FVector n = Normal(a, b, c);
        float w = n.Length();
        FaceTerm t{w, n * (1.0f / (w + kTinyArea)), DVec(a) + DVec(b) + DVec(c)};
        C = C + t.c * double(w);
        W += double(w);
        terms.push_back(t);
    }
    if (!(W > 0.0)) return 0.0;
    const DVec centre = C * (1.0 / W);
    // Stage 3: how far the normals point away from the centre, and the spread.
    double S1 = 0.0, S2 = 0.0;
    for (const FaceTerm& t : terms) {
        DVec d = t.c - centre;
        S1 += double(t.w) * DVec(t.unit).Dot(d);
        S2 += double(t.w) * d.Dot(d);
    }
    const double r = std::sqrt(S2 / W);
    if (!(r > 0.0)) return 0.0;
    return S1 / r / W;
}

bool MaybeInvertNormals(DuTrans* obj) {
    if (!obj || obj->GetNumVerts() == 0 || obj->tcIdx.Count() != 0) return false;
    if (!(OutwardMeasure(obj) < kInwardLimit)) return false;
    InvertNormals(obj);
    return true;
}

void InvertNormals(DuTrans* obj) {
    if (!obj || (obj->propFlags & kInvertProtectFlags) || !obj->required) return;
    obj->DeleteHistory(nullptr);
    ObjNorms& nm = obj->norms;
    if (nm.normalsValid)
        for (FVector& n : nm.normals)
            n = n * -1.0f;
    if (nm.faceNormalsRefined) {
        for (FVector& n : nm.faceNormals)
            n = n * -1.0f;
    } else {
        // Face normals that are not refined are derived from the corners: recomputed when needed.
        nm.faceNormalsValid = false;
    }
    for (IVector& t : nm.normIdx)
        std::swap(t.y, t.z);
    for (IVector& t : obj->tcIdx)
        std::swap(t.y, t.z);
    ReverseCorners(obj, false);
    MarkAdjacencyStale(obj);
    FixHXMTriang(obj, -1);
    DuShrink(obj);
    CheckTriang(obj, 0, 0);
}

void InvertFaces(DuTrans* obj) {
    if (!obj) return;
    ReverseCorners(obj, true);
    MarkAdjacencyStale(obj);
}

RefineStats RefineFaceNormals(DuTrans* obj) {
    RefineStats stats;
    ObjNorms& nm = obj->norms;
    if (nm.normIdx.EmptyQ()) return stats;
    // Stage 1: fresh face normals, the wedges and the corner weights.
    nm.normalsValid = false;
    nm.faceNormalsRefined = false;
    nm.ComputeFaceNorms(false);
    nm.normalsValid = true;
    Wedges wedges;
    wedges.ComputeWedges(obj);
    TAry<FVector> weights;
    ComputeFWeights(*obj, obj->verts.View(), weights);
    const int span = obj->GetFIndSpan();
    std::vector<DVec> accVec(static_cast<size_t>(span));
    std::vector<double> accW(size_t(span), 0.0);
    auto weightOf = [&](const Wedges::Corner& c) {
        return c.face->id < weights.Count() ? double(weights[c.face->id][c.corner]) : 0.0;
    };
    // Stage 2: passes until the error stops falling.
    double prevError = DBL_MAX;
    for (int counted = 0;;) {
        double error = 0.0;
        for (const Wedges::Wedge& w : wedges.wedges) {
            if (w.normIdx >= nm.normals.Count()) continue;
            DVec s;
            double ws = 0.0;
            for (int i = 0; i < w.count; i++) {
                const Wedges::Corner& c = wedges.corners[w.first + i];
                double cw = weightOf(c);
                s = s + DVec(nm.faceNormals[c.face->id]) * cw;
                ws += cw;
            }
            if (!(ws > 0.0)) continue;
            DVec diff = DVec(nm.normals[w.normIdx]) * ws - s;
            error += diff.Dot(diff);
            diff = diff * (1.0 / ws);
            for (int i = 0; i < w.count; i++) {
                const Wedges::Corner& c = wedges.corners[w.first + i];
                double cw = weightOf(c);
                accVec[size_t(c.face->id)] = accVec[size_t(c.face->id)] + diff * cw;
                accW[size_t(c.face->id)] += cw;
            }
        }
        for (DuFace* f = obj->GetFaceList(); f; f = f->next) {
            const size_t id = size_t(f->id);
            DVec step = accW[id] != 0.0 ? accVec[id] * (1.0 / accW[id]) : accVec[id];
            DVec n = DVec(nm.faceNormals[f->id]) + step;
            n = n * (1.0 / std::sqrt(n.Dot(n) + kTinyLength2));
            nm.faceNormals[f->id] = FVector(float(n.x), float(n.y), float(n.z));
            accVec[id] = DVec();
            accW[id] = 0.0;
        }
        if (stats.passes == 0) stats.firstError = error;
        stats.passes++;
        stats.lastError = error;
        // An error of 0 cannot fall any more: the pass after it stops.
        if (error > kErrorFall * prevError || prevError == 0.0) break;
        if (++counted > kMaxRefinePasses) break;
        prevError = error;
    }
    nm.normalsValid = false;
    nm.faceNormalsRefined = true;
    return stats;
}

} // namespace zel

bool MaybeRefineFaceNormals(zel::DuTrans* obj) {
    if (!obj) return false;
    zel::ObjNorms& nm = obj->norms;
    if (!nm.HasNormalsQ() || !nm.normalsValid) return false;
    if (nm.smoothIds.EmptyQ()) {
        if (nm.faceNormalsRefined) return false;
        nm.normalsValid = false;
        nm.faceNormalsRefined = false;
        nm.ComputeFaceNorms(false);
        nm.normalsValid = true;
    }
    if (nm.faceNormalsRefined) return false;
    zel::RefineFaceNormals(obj);
    return true;
}
