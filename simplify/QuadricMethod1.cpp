#include "simplify/QuadricMethod1.h"

#include "platform/core/geom/Geometry.h"
#include "platform/core/mesh/DuTrans.h"
#include "platform/core/mesh/MeshTopology.h"
#include "simplify/HXMPositionHistory.h"
#include "simplify/NormalFlipHeuristic.h"
#include "simplify/Quadric.h"
#include "simplify/SpatialInfo.h"
#include "simplify/VertexRemoveInfoKeeper.h"

#include <cfloat>
#include <cmath>

namespace zel {

namespace {

constexpr double kPivotMin = FLT_EPSILON;       // pivots and slopes below this: no unique optimum
constexpr double kTieBreak = 1e-9;              // times the squared edge length
constexpr double kSnapHigh = 1.0 - FLT_EPSILON; // 0.9999998807907104

// NaN gives 0.
float Clamp01(float v) {
    if (!(v >= 0.0f)) return 0.0f;
    return v > 1.0f ? 1.0f : v;
}

struct DVec {
    double x, y, z;
};

DVec Sub(const FVector& a, const FVector& b) {
    return {double(a.x) - b.x, double(a.y) - b.y, double(a.z) - b.z};
}
DVec Cross(const DVec& a, const DVec& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double Dot(const DVec& a, const DVec& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
double DotP(const DVec& a, const FVector& p) {
    return a.x * p.x + a.y * p.y + a.z * p.z;
}

// Corners share their normal when their indices agree or the normals they name are equal.
bool SameNormalQ(const ObjNorms& n, int a, int b) {
    if (a == b) return true;
    if (a < 0 || b < 0 || a >= n.normals.Count() || b >= n.normals.Count()) return false;
    return n.normals[a] == n.normals[b];
}

} // namespace

DuQuadricMethod1::DuQuadricMethod1() : spatial_(new WithSpacialInfo), veto_(new NormalFlipHeuristic) {
    spatial_->SetHost(this);
}

DuQuadricMethod1::~DuQuadricMethod1() = default;

void DuQuadricMethod1::SetParams(DuMultiresParams& params) {
    vertWeights_ = params.vertWeights;
}

void DuQuadricMethod1::Init(DuMultiresGenerator* generator) {
    EdgeBasedMethod::Init(generator);
    spatial_->Dealloc();
    spatial_->SetGenerator(generator);
    spatial_->SetObject(generator->GetObject());
    veto_->Init(generator);
    BuildQuadrics();
}

void DuQuadricMethod1::BuildQuadrics() {
    DuTrans* obj = generator_->GetObject();
    obj->norms.ComputeNorms(false);
    aryptr<FVector> coords = generator_->GetNormalizedCoords();
    aryptr<int> patches = generator_->GetPatchIds();
    quadrics_.assign(size_t(coords.Count()), Quadric());
    const TAry<uint32_t>& smooth = obj->norms.smoothIds;
    const TAry<IVector>& normIdx = obj->norms.normIdx;

    for (DuFace* f = obj->GetFaceList(); f; f = f->next) {
        const FVector p[3] = {coords[f->v[0]->id], coords[f->v[1]->id], coords[f->v[2]->id]};
        DVec n = Cross(Sub(p[1], p[0]), Sub(p[2], p[0]));
        const double len = std::sqrt(Dot(n, n));
        if (len < DBL_EPSILON) continue; // neither its plane nor its edges
        n = {n.x / len, n.y / len, n.z / len};
        const Quadric qf = Quadric::Plane(n.x, n.y, n.z, -DotP(n, p[0]));
        const FVector w = GetFWeights(p[0], p[1], p[2]);
        for (int i = 0; i < 3; i++)
            quadrics_[size_t(f->v[i]->id)].AddWeighted(qf, w[i]);
        if (distanceLimited) continue;

        // The plane through edge i (corners a = next(i), b = prev(i)) upright on the face.
        auto addConstraint = [&](int i, double weight) {
            const int a = Next3(i), b = Prev3(i);
            DVec c = Cross(Sub(p[b], p[a]), n);
            const double s = std::sqrt(1.0 / (Dot(c, c) + DBL_MIN));
            c = {c.x * s, c.y * s, c.z * s};
            const Quadric qc = Quadric::Plane(c.x, c.y, c.z, -DotP(c, p[b]));
            quadrics_[size_t(f->v[a]->id)].AddWeighted(qc, w[a] * weight);
            quadrics_[size_t(f->v[b]->id)].AddWeighted(qc, w[b] * weight);
        };
        for (int i = 0; i < 3; i++) {
            if (!MutualNeighQ(f, i)) {
                addConstraint(i, borderWeight);
                continue;
            }
            DuFace* g = FaceOf(f->n[i]);
            const int j = CornerOf(f->n[i]);
            if (!patches.EmptyQ() && patches[f->id] != patches[g->id]) addConstraint(i, seamWeight);
            if (creaseWeight == 0.0) continue;
            bool crease = false;
            if (!smooth.EmptyQ())
                crease = smooth[f->id] != smooth[g->id];
            else if (!normIdx.EmptyQ())
                crease = !SameNormalQ(obj->norms, normIdx[f->id][Next3(i)], normIdx[g->id][Prev3(j)]) ||
                         !SameNormalQ(obj->norms, normIdx[f->id][Prev3(i)], normIdx[g->id][Next3(j)]);
            if (crease) addConstraint(i, creaseWeight);
        }
    }
}

FVector DuQuadricMethod1::EdgeSearch(const Quadric& Q, const FVector& p, const FVector& k) {
    const double* q = Q.q;
    const DVec d = Sub(k, p);
    const double a = q[0] * d.x * d.x + q[1] * d.x * d.y + q[2] * d.x * d.z + q[4] * d.y * d.y +
                     q[5] * d.y * d.z + q[7] * d.z * d.z;
    const double gx = 2 * q[0] * p.x + q[1] * p.y + q[2] * p.z + q[3];
    const double gy = q[1] * p.x + 2 * q[4] * p.y + q[5] * p.z + q[6];
    const double gz = q[2] * p.x + q[5] * p.y + 2 * q[7] * p.z + q[8];
    const double beta = gx * d.x + gy * d.y + gz * d.z;
    double t;
    if (2 * a >= kPivotMin) {
        t = -beta / (2 * a);
    } else {
        const double delta = Q.Eval(k.x, k.y, k.z) - Q.Eval(p.x, p.y, p.z);
        if (!(std::fabs(delta) >= kPivotMin)) // the quadric is flat along the edge: its midpoint
            return FVector(float(p.x + d.x / 2), float(p.y + d.y / 2), float(p.z + d.z / 2));
        t = delta <= 0 ? 1.0 : 0.0;
    }
    if (t < kPivotMin) return p;
    if (t > kSnapHigh) return k;
    return FVector(float(p.x + t * d.x), float(p.y + t * d.y), float(p.z + t * d.z));
}

FVector DuQuadricMethod1::OptimalPosition(const Quadric& Q, const FVector& p, const FVector& k) {
    const double* q = Q.q;
    if (q[0] < kPivotMin) return EdgeSearch(Q, p, k);
    const double s0 = std::sqrt(q[0]);
    const double l10 = q[1] / (2 * s0);
    const double l20 = q[2] / (2 * s0);
    const double t = q[4] - l10 * l10;
    if (t < kPivotMin) return EdgeSearch(Q, p, k);
    const double l11 = std::sqrt(t);
    const double l21 = (q[5] / 2 - l20 * l10) / l11;
    const double u = q[7] - l20 * l20 - l21 * l21;
    if (u < kPivotMin) return EdgeSearch(Q, p, k);
    const double y0 = -q[3] / (2 * s0);
    const double y1 = (-q[6] / 2 - y0 * l10) / l11;
    const double z = (-q[8] / 2 - y0 * l20 - y1 * l21) / u;
    const double y = (y1 - z * l21) / l11;
    const double x = (y0 - y * l10 - z * l20) / s0;
    return FVector(float(x), float(y), float(z));
}

FVector DuQuadricMethod1::ClampedPosition(const Quadric& q, const FVector& p, const FVector& k) {
    const FVector x = OptimalPosition(q, p, k);
    return FVector(Clamp01(x.x), Clamp01(x.y), Clamp01(x.z));
}

FVector DuQuadricMethod1::Placement(const Quadric& q, DuVert* removed, DuVert* kept) const {
    aryptr<FVector> coords = generator_->GetNormalizedCoords();
    return ClampedPosition(q, coords[removed->id], coords[kept->id]);
}

double DuQuadricMethod1::GetPenalty(DuVert* r, DuVert* k) {
    aryptr<FVector> coords = generator_->GetNormalizedCoords();
    const DVec d = Sub(coords[r->id], coords[k->id]);
    const double d2 = Dot(d, d);
    if (distanceLimited && d2 > distLimit2_) return DBL_MAX;
    if (vertWeights_ && r->id < vertWeights_->Count() && (*vertWeights_)[r->id] == 0.0f) return DBL_MAX;
    const Quadric q = quadrics_[size_t(r->id)] + quadrics_[size_t(k->id)];
    const FVector x = Placement(q, r, k);
    const double penalty = std::fmax(q.Eval(x.x, x.y, x.z), 0.0) + kTieBreak * d2;
    aryptr<DuEFace*> corners = generator_->GetVertCorners();
    if (!veto_->GoodCollapseQ(r, k, x, corners[r->id]) || !veto_->GoodCollapseQ(k, r, x, corners[k->id]))
        return DBL_MAX;
    return penalty;
}

void DuQuadricMethod1::OnBeforeRemoval(DuVert* r, DuVert* k, aryptr<DuEFace*>) {
    quadrics_[size_t(k->id)] += quadrics_[size_t(r->id)];
    const FVector x = Placement(quadrics_[size_t(k->id)], r, k);
    generator_->GetNormalizedCoords()[k->id] = x;
    const FVector w = generator_->GetCoordOrigin() + x / generator_->GetCoordScale();
    DuTrans* obj = generator_->GetObject();
    if (history_) history_->AddPositionRecord({obj->verts[k->id], k});
    obj->verts[k->id] = w;
}

void DuQuadricMethod1::RemapProps(aryptr<int>, aryptr<int>) {
    if (!history_) return;
    history_->SetHistoryOrdered();
    history_ = nullptr;
}

void DuQuadricMethod1::RecomputeVertex(DuVert* v) {
    if (spatial_->SpacialInfoEnabledQ()) spatial_->RecomputeVertex(v);
    EdgeBasedMethod::RecomputeVertex(v);
}

void DuQuadricMethod1::RecomputeVertices() {
    EdgeBasedMethod::RecomputeVertices();
    DuMultiresParams params;
    generator_->GetParams(params);
    double d = params.spatialDist;
    if (params.spatialDistRelative) {
        const FVector ext = generator_->GetObject()->GetBBox().Extent();
        const float largest = std::fmax(ext.x, std::fmax(ext.y, ext.z));
        d = double(generator_->GetCoordScale()) * largest * d;
    } else {
        d = d * generator_->GetCoordScale(); // object units into normalised ones
    }
    distLimit2_ = d * d;
    spatial_->RecomputeVertices(d);
}

VirtHistory* DuQuadricMethod1::CreateCustomHistory(DuTrans* object) {
    history_ = new HXMPositionHistory(object);
    return history_;
}

void DuQuadricMethod1::AddCollapse(DuVert* a, DuVert* b) {
    const double p = GetPenalty(a, b);
    if (p < DBL_MAX) generator_->GetKeeper()->AddCollapse(a, b, p);
}

double DuQuadricMethod1::QuadricValue(int vertexId, const FVector& p) const {
    return quadrics_[size_t(vertexId)].Eval(p.x, p.y, p.z);
}

const Quadric& DuQuadricMethod1::QuadricOf(int vertexId) const {
    return quadrics_[size_t(vertexId)];
}

} // namespace zel
