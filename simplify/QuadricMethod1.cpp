#include "simplify/QuadricMethod1.h"

#include "platform/core/geom/Geometry.h"
#include "platform/core/mesh/DuTrans.h"
#include "platform/core/mesh/MeshTopology.h"
#include "simplify/HXMPositionHistory.h"
#include "simplify/NormalFlipHeuristic.h"
#include "simplify/Quadric.h"
#include "simplify/SpatialInfo.h"
#include "simplify/VertexRemoveInfoKeeper.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace zel {

namespace {

constexpr double kPivotMin = FLT_EPSILON;       // pivots and slopes below this: no unique optimum
constexpr double kTieBreak = 1e-9;              // times the squared edge length
constexpr double kSnapHigh = 1.0 - FLT_EPSILON; // 0.9999998807907104
// The limits of the normal-flip veto (NormalFlipHeuristic), for the candidate search's own walks.
constexpr double kVetoMinNormal2 = 1.0000000000000004e-20;
constexpr double kVetoMinCos2 = 1e-6;
constexpr std::size_t kPenaltyCacheSize = std::size_t(1) << 12; // a power of two

// The same products as Normal(a, b, c).
inline FVector FaceNormalOf(const FVector& a, const FVector& b, const FVector& c) {
    return (b - a) ^ (c - a);
}

// The veto's test of one face: the new normal is long enough, does not point away and turns by
// less than a right angle (the same arithmetic as NormalFlipHeuristic).
inline bool KeepsSideQ(const FVector& nOld, double aOld, const FVector& nNew) {
    const double aNew = nNew.Length2();
    if (aNew < kVetoMinNormal2) return false;
    const double dot = nOld * nNew;
    if (dot < 0) return false;
    return !(dot * dot < kVetoMinCos2 * aNew * aOld);
}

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
    faceNormals_.assign(size_t(generator->GetObject()->GetFIndSpan()), FaceNormal());
    penaltyCache_.assign(kPenaltyCacheSize, CachedPenalty());
    pass_ = 1;
}

void DuQuadricMethod1::BuildQuadrics() {
    DuTrans* obj = generator_->GetObject();
    // An object without normals at all (smoothing angle 0, no smoothing ids, nothing stored) has no
    // creases: the normals computed for it name each face's own normal.
    const bool noNormals = obj->norms.NoNormalsQ();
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
            if (creaseWeight == 0.0 || noNormals) continue;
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

bool DuQuadricMethod1::CholeskySolve(const Quadric& Q, FVector& out) {
    const double* q = Q.q;
    if (q[0] < kPivotMin) return false;
    const double s0 = std::sqrt(q[0]);
    const double l10 = q[1] / (2 * s0);
    const double l20 = q[2] / (2 * s0);
    const double t = q[4] - l10 * l10;
    if (t < kPivotMin) return false;
    const double l11 = std::sqrt(t);
    const double l21 = (q[5] / 2 - l20 * l10) / l11;
    const double u = q[7] - l20 * l20 - l21 * l21;
    if (u < kPivotMin) return false;
    const double y0 = -q[3] / (2 * s0);
    const double y1 = (-q[6] / 2 - y0 * l10) / l11;
    const double z = (-q[8] / 2 - y0 * l20 - y1 * l21) / u;
    const double y = (y1 - z * l21) / l11;
    const double x = (y0 - y * l10 - z * l20) / s0;
    out = FVector(float(x), float(y), float(z));
    return true;
}

FVector DuQuadricMethod1::OptimalPosition(const Quadric& Q, const FVector& p, const FVector& k) {
    FVector x;
    if (CholeskySolve(Q, x)) return x;
    return EdgeSearch(Q, p, k);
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

// ---- The candidate search ----
//
// RecomputeVertex finds the neighbour EdgeBasedMethod would find with GetPenalty (the lowest
// penalty, the earlier neighbour on ties, none when every penalty is DBL_MAX or NaN), with less
// work and the same answer:
// - the penalties are first computed without the veto; the veto is asked in the order of those
//   penalties (ties in neighbour order) until a neighbour passes: that one wins, since the veto
//   only ever raises a penalty to DBL_MAX;
// - r's fan is listed once per vertex (PrepareFan) and face normals once per pass;
// - a pair whose placement came from the Cholesky solve is kept for the edge with what the veto
//   said, since all of it is the same from either end: the summed quadric is the same sum (addition
//   commutes), so are the solved point and |d|^2, and the veto walks both fans. Placements of the
//   edge search depend on the direction and are not kept.
// A pass ends with every change of the mesh, a position or a quadric (OnBeforeRemoval) and with
// RecomputeVertices.

void DuQuadricMethod1::NextPass() {
    if (++pass_ != 0) return;
    // The counter wrapped: forget everything stamped so far.
    for (FaceNormal& f : faceNormals_)
        f.pass = 0;
    for (CachedPenalty& c : penaltyCache_)
        c.pass = 0;
    pass_ = 1;
}

const DuQuadricMethod1::FaceNormal& DuQuadricMethod1::NormalNow(DuFace* f) {
    FaceNormal& n = faceNormals_[size_t(f->id)];
    if (n.pass != pass_) {
        aryptr<FVector> coords = generator_->GetNormalizedCoords();
        n.n = FaceNormalOf(coords[f->v[0]->id], coords[f->v[1]->id], coords[f->v[2]->id]);
        n.a = n.n.Length2();
        n.pass = pass_;
    }
    return n;
}

void DuQuadricMethod1::PrepareFan(DuEFace* start) {
    fan_.clear();
    if (!start) return;
    aryptr<FVector> coords = generator_->GetNormalizedCoords();
    DuEFace* e = start;
    do {
        DuFace* f = FaceOf(e);
        const int c = CornerOf(e);
        const FaceNormal& n = NormalNow(f);
        // A face this small is never looked at, whatever k is.
        if (n.a >= kVetoMinNormal2) {
            DuVert* a = f->v[c];
            DuVert* b = f->v[Prev3(c)];
            fan_.push_back({a, b, coords[a->id], coords[b->id], n.n, n.a});
        }
        e = FanNext(e);
    } while (e && e != start);
}

bool DuQuadricMethod1::PreparedFanKeepsSidesQ(const DuVert* k, const FVector& x) const {
    for (const FanFace& f : fan_) {
        if (f.a == k || f.b == k) continue;
        // The face with the merged vertex in r's place: its corners run x, b, a.
        if (!KeepsSideQ(f.nOld, f.aOld, FaceNormalOf(x, f.pb, f.pa))) return false;
    }
    return true;
}

bool DuQuadricMethod1::FanKeepsSidesQ(DuEFace* start, const DuVert* r, const FVector& x) {
    if (!start) return true;
    aryptr<FVector> coords = generator_->GetNormalizedCoords();
    DuEFace* e = start;
    do {
        DuFace* f = FaceOf(e);
        const int c = CornerOf(e);
        const DuVert* a = f->v[c];
        const DuVert* b = f->v[Prev3(c)];
        if (a != r && b != r) {
            const FaceNormal& n = NormalNow(f);
            if (n.a >= kVetoMinNormal2 &&
                !KeepsSideQ(n.n, n.a, FaceNormalOf(x, coords[b->id], coords[a->id])))
                return false;
        }
        e = FanNext(e);
    } while (e && e != start);
    return true;
}

DuQuadricMethod1::Priced DuQuadricMethod1::PriceCandidate(DuVert* r, DuVert* k, CachedPenalty*& cached) {
    cached = nullptr;
    Priced out;
    aryptr<FVector> coords = generator_->GetNormalizedCoords();
    const FVector& pr = coords[r->id];
    const FVector& pk = coords[k->id];
    const DVec d = Sub(pr, pk);
    const double d2 = Dot(d, d);
    out.penalty = DBL_MAX;
    if (distanceLimited && d2 > distLimit2_) return out;
    if (vertWeights_ && r->id < vertWeights_->Count() && (*vertWeights_)[r->id] == 0.0f) return out;
    const uint32_t lo = uint32_t(std::min(r->id, k->id)), hi = uint32_t(std::max(r->id, k->id));
    const uint64_t key = (uint64_t(hi) << 32) | lo;
    CachedPenalty& c = penaltyCache_[size_t((lo * 0x9E3779B1u) ^ hi) & (kPenaltyCacheSize - 1)];
    if (c.pass == pass_ && c.key == key) {
        cached = &c;
        out.penalty = c.veto == Veto::Refuse ? DBL_MAX : c.penalty;
        out.x = c.x;
        out.solved = true;
        return out;
    }
    const Quadric q = quadrics_[size_t(r->id)] + quadrics_[size_t(k->id)];
    out.solved = CholeskySolve(q, out.x);
    if (!out.solved) out.x = EdgeSearch(q, pr, pk);
    out.x = FVector(Clamp01(out.x.x), Clamp01(out.x.y), Clamp01(out.x.z));
    out.penalty = std::fmax(q.Eval(out.x.x, out.x.y, out.x.z), 0.0) + kTieBreak * d2;
    if (out.solved) {
        c = {key, pass_, Veto::Unknown, out.penalty, out.x};
        cached = &c;
    }
    return out;
}

bool DuQuadricMethod1::CandidateKeepsSidesQ(DuVert* r, DuVert* k, const FVector& x) {
    return PreparedFanKeepsSidesQ(k, x) && FanKeepsSidesQ(generator_->GetVertCorners()[k->id], r, x);
}

void DuQuadricMethod1::OnBeforeRemoval(DuVert* r, DuVert* k, aryptr<DuEFace*>) {
    NextPass();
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
    // EdgeBasedMethod::RecomputeVertex with the same answer (see "The candidate search").
    DuEFace* start = generator_->GetVertCorners()[v->id];
    GetSpotVerts(start, neighbours_);
    candidates_.clear();
    const uint32_t pass = pass_;
    for (int i = 0; i < neighbours_.Count(); i++) {
        CachedPenalty* cached = nullptr;
        const Priced p = PriceCandidate(v, neighbours_[i], cached);
        if (p.penalty < DBL_MAX) candidates_.push_back({p.penalty, i, p.x, cached}); // never NaN
    }
    std::sort(candidates_.begin(), candidates_.end(), [](const Candidate& a, const Candidate& b) {
        return a.penalty < b.penalty || (a.penalty == b.penalty && a.index < b.index);
    });
    bool fanListed = false;
    for (const Candidate& c : candidates_) {
        // A kept entry can have been taken over by another edge since: then it is not used.
        CachedPenalty* cached = c.cached;
        const uint32_t lo = uint32_t(std::min(v->id, neighbours_[c.index]->id));
        const uint32_t hi = uint32_t(std::max(v->id, neighbours_[c.index]->id));
        if (cached && !(cached->pass == pass && cached->key == ((uint64_t(hi) << 32) | lo))) cached = nullptr;
        bool passes;
        if (cached && cached->veto != Veto::Unknown) {
            passes = cached->veto == Veto::Pass;
        } else {
            if (!fanListed) {
                PrepareFan(start);
                fanListed = true;
            }
            passes = CandidateKeepsSidesQ(v, neighbours_[c.index], c.x);
            if (cached) cached->veto = passes ? Veto::Pass : Veto::Refuse;
        }
        if (passes) {
            generator_->GetKeeper()->AddCollapse(v, neighbours_[c.index], c.penalty);
            return;
        }
    }
}

void DuQuadricMethod1::RecomputeVertices() {
    NextPass();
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
