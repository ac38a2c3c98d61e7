#include "simplify/QuadricMethod.h"

#include "platform/core/geom/Geometry.h"
#include "platform/core/mesh/DuTrans.h"
#include "platform/core/mesh/KnuthRandom.h"
#include "platform/core/mesh/MeshTopology.h"
#include "simplify/NormalFlipHeuristic.h"
#include "simplify/Quadric.h"
#include "simplify/SpatialInfo.h"
#include "simplify/VertexRemoveInfoKeeper.h"

#include <cfloat>
#include <cmath>

namespace zel {

// ---- EdgeBasedMethod ----

void EdgeBasedMethod::RecomputeVertices() {
    for (DuVert* v = generator_->GetObject()->GetVertList(); v; v = v->next)
        if (!(v->flags & VERT_REMOVED)) RecomputeVertex(v);
}

void EdgeBasedMethod::RecomputeVertex(DuVert* v) {
    GetSpotVerts(generator_->GetVertCorners()[v->id], neighbours_);
    double best = DBL_MAX;
    DuVert* winner = nullptr;
    for (DuVert* w : neighbours_) {
        double p = GetPenalty(v, w);
        if (p < best) { // strictly: the earlier neighbour stays on ties; NaN never wins
            best = p;
            winner = w;
        }
    }
    if (winner) generator_->GetKeeper()->AddCollapse(v, winner, best);
}

// ---- DuQuadricMethod ----

DuQuadricMethod::DuQuadricMethod()
    : random_(new KnuthRandom(0)), spatial_(new WithSpacialInfo), veto_(new NormalFlipHeuristic) {
    spatial_->SetHost(this);
}

DuQuadricMethod::~DuQuadricMethod() = default;

double DuQuadricMethod::NextJitter() {
    if (next_ >= kJitterBatch) {
        random_->Refill(buffer_, kJitterBatch);
        next_ = 0;
    }
    return buffer_[next_++];
}

void DuQuadricMethod::SetParams(DuMultiresParams& params) {
    vertWeights_ = params.vertWeights;
}

void DuQuadricMethod::Init(DuMultiresGenerator* generator) {
    EdgeBasedMethod::Init(generator);
    spatial_->Dealloc();
    veto_->Init(generator);
    spatial_->SetGenerator(generator);
    spatial_->SetObject(generator->GetObject());
    BuildQuadrics();
}

namespace {

// The plane through p with unit normal n, as a quadric.
Quadric PlaneQuadric(double a, double b, double c, const FVector& p) {
    return Quadric::Plane(a, b, c, -(a * p.x + b * p.y + c * p.z));
}

// Two corners share their normal when their indices agree, or when the normals they name are
// equal: the normal set keeps one index per corner, so equal indices alone would make every edge
// a crease.
bool SameNormalQ(const ObjNorms& n, int a, int b) {
    if (a == b) return true;
    if (a < 0 || b < 0 || a >= n.normals.Count() || b >= n.normals.Count()) return false;
    return n.normals[a] == n.normals[b];
}

} // namespace

void DuQuadricMethod::BuildQuadrics() {
    DuTrans* obj = generator_->GetObject();
    aryptr<FVector> coords = generator_->GetNormalizedCoords();
    aryptr<int> patches = generator_->GetPatchIds();
    quadrics_.assign(size_t(coords.Count()), Quadric());
    // The stored normals serve the crease test only. An object that has none gets them computed
    // when the test needs them and freed again below (they can be derived whenever needed). They
    // are not needed with smoothing ids (the test reads the ids), nor for an object without normals
    // at all (smoothing angle 0, no ids: it has no creases), nor with a negative smoothing angle:
    // every corner's normal is then its face's normal, so an edge is a crease exactly where the two
    // face normals differ.
    const bool hadNormals = obj->norms.StoredQ();
    const bool noNormals = obj->norms.NoNormalsQ();
    const bool faceNormalCreases = !hadNormals && obj->norms.smoothIds.EmptyQ() && obj->norms.angle < 0.0f;
    if (hadNormals || !(noNormals || faceNormalCreases || !obj->norms.smoothIds.EmptyQ()))
        obj->norms.ComputeNorms(false);
    else
        obj->norms.ComputeFaceNorms(false);
    const TAry<FVector>& faceNormals = obj->norms.faceNormals;
    // Sums for the jitter scale: face weights and squared edge lengths of the faces that count.
    double weightSum = 0.0, edge2Sum = 0.0;
    int counted = 0;
    const TAry<uint32_t>& smooth = obj->norms.smoothIds;
    const TAry<IVector>& normIdx = obj->norms.normIdx;

    for (DuFace* f = obj->GetFaceList(); f; f = f->next) {
        const FVector p[3] = {coords[f->v[0]->id], coords[f->v[1]->id], coords[f->v[2]->id]};
        FVector n = Normal(p[0], p[1], p[2]);
        float len = n.Length();
        FVector nh = n * (1.0f / (len + FLT_MIN));
        if (!(std::fabs(nh.Length2() - 1.0f) < 1e-6f)) continue; // zero area adds nothing
        Quadric k = PlaneQuadric(nh.x, nh.y, nh.z, p[0]);
        weightSum += len;
        for (int i = 0; i < 3; i++)
            edge2Sum += (p[Next3(i)] - p[i]).Length2();
        counted++;
        FVector w = GetFWeights(p[0], p[1], p[2]);
        for (int i = 0; i < 3; i++)
            quadrics_[f->v[i]->id].AddWeighted(k, double(w[i]) * len);
        if (distanceLimited) continue;

        // The plane through edge e (v[next(e)] to v[prev(e)]) upright on the face, weighted.
        auto addEdgePlane = [&](int e, double weight) {
            const FVector& b = p[Prev3(e)];
            FVector ed = b - p[Next3(e)];
            double mx = double(ed.y) * nh.z - double(ed.z) * nh.y;
            double my = double(ed.z) * nh.x - double(ed.x) * nh.z;
            double mz = double(ed.x) * nh.y - double(ed.y) * nh.x;
            double s = std::sqrt(1.0 / (mx * mx + my * my + mz * mz + DBL_MIN));
            Quadric q = PlaneQuadric(mx * s, my * s, mz * s, b);
            quadrics_[f->v[Next3(e)]->id].AddWeighted(q, double(w[Next3(e)]) * len * weight);
            quadrics_[f->v[Prev3(e)]->id].AddWeighted(q, double(w[Prev3(e)]) * len * weight);
        };
        for (int e = 0; e < 3; e++) {
            if (!MutualNeighQ(f, e)) {
                addEdgePlane(e, borderWeight);
                continue;
            }
            DuFace* g = FaceOf(f->n[e]);
            int j = CornerOf(f->n[e]);
            // A seam and a crease are independent: an edge that is both gets both planes.
            if (!patches.EmptyQ() && patches[f->id] != patches[g->id]) addEdgePlane(e, seamWeight);
            if (creaseWeight != 0.0 && !noNormals) {
                bool crease = false;
                if (!smooth.EmptyQ())
                    crease = smooth[f->id] != smooth[g->id];
                else if (faceNormalCreases)
                    crease = !(faceNormals[f->id] == faceNormals[g->id]);
                else if (!normIdx.EmptyQ())
                    crease = !SameNormalQ(obj->norms, normIdx[f->id][Next3(e)], normIdx[g->id][Prev3(j)]) ||
                             !SameNormalQ(obj->norms, normIdx[f->id][Prev3(e)], normIdx[g->id][Next3(j)]);
                if (crease) addEdgePlane(e, creaseWeight);
            }
        }
    }
    if (!hadNormals) {
        obj->norms.normIdx.Free();
        obj->norms.normals.Free();
        obj->norms.normalsValid = false;
    }
    jitterScale_ = kJitterAmplitude;
    if (counted > 0) {
        // A typical penalty scale: a typical face weight times a typical squared edge length.
        double typical = (weightSum / counted) * (edge2Sum / (3.0 * counted));
        if (typical > 0.0 && std::isfinite(typical)) jitterScale_ = kJitterAmplitude * typical;
    }
}

void DuQuadricMethod::ReleaseRunData() {
    std::vector<Quadric>().swap(quadrics_);
    std::vector<Candidate>().swap(candidates_);
    spatial_->Dealloc();
}

double DuQuadricMethod::QuadricValue(int vertexId, const FVector& p) const {
    return quadrics_[size_t(vertexId)].Eval(p.x, p.y, p.z);
}

bool DuQuadricMethod::PenaltyBeforeVeto(DuVert* R, DuVert* K, aryptr<FVector> coords, double& err) {
    const FVector& pr = coords[R->id];
    const FVector& pk = coords[K->id];
    if (distanceLimited) {
        double dx = double(pr.x) - pk.x, dy = double(pr.y) - pk.y, dz = double(pr.z) - pk.z;
        if (!(dx * dx + dy * dy + dz * dz <= distLimit2_)) return false;
    }
    if (vertWeights_ && R->id < vertWeights_->Count() && (*vertWeights_)[R->id] == 0.0f) return false;
    Quadric q = quadrics_[R->id] + quadrics_[K->id];
    err = q.Eval(pk.x, pk.y, pk.z);
    if (zeroErrorOnly && err > 1e-12)
        err = DBL_MAX;
    else if (err < 0)
        err = 0;
    err += NextJitter() * jitterScale_;
    return true;
}

double DuQuadricMethod::GetPenalty(DuVert* R, DuVert* K) {
    double err;
    if (!PenaltyBeforeVeto(R, K, generator_->GetNormalizedCoords(), err)) return DBL_MAX;
    if (!veto_->GoodCollapseQ(R, K, generator_->GetVertCorners()[R->id])) err *= 1e6;
    return err;
}

void DuQuadricMethod::OnBeforeRemoval(DuVert* R, DuVert* K, aryptr<DuEFace*>) {
    quadrics_[K->id] += quadrics_[R->id];
}

void DuQuadricMethod::RecomputeVertex(DuVert* v) {
    // Every penalty asked for here removes v, and nothing changes the mesh meanwhile: the veto may
    // keep what depends on v alone.
    struct Forget {
        NormalFlipHeuristic* veto;
        ~Forget() { veto->ForgetRemoved(); }
    } forget{veto_.get()};
    aryptr<DuEFace*> corners = generator_->GetVertCorners();
    veto_->PrepareRemoved(v, corners[v->id]);
    if (spatial_->SpacialInfoEnabledQ()) spatial_->RecomputeVertex(v);
    if (!ownPenalty_) {
        EdgeBasedMethod::RecomputeVertex(v);
        return;
    }
    // EdgeBasedMethod::RecomputeVertex with GetPenalty spelled out; the answer is the same: the
    // neighbour of the smallest penalty, the earliest on ties, none when every penalty is DBL_MAX or
    // more (or NaN). Every neighbour draws its jitter first, in list order. The veto can only
    // multiply a penalty by 1e6 (penalties are never negative: the error is clamped, the jitter is in
    // [0, 1)), so the vetoes are asked in the order of the penalties before them, and once that
    // penalty is above the best found no later neighbour can win: their vetoes are skipped.
    GetSpotVerts(corners[v->id], neighbours_);
    const aryptr<FVector> coords = generator_->GetNormalizedCoords();
    for (DuVert* w : neighbours_) {
        const Quadric* q = &quadrics_[size_t(w->id)];
        __builtin_prefetch(q);
        __builtin_prefetch(reinterpret_cast<const char*>(q) + sizeof(Quadric) - 1);
    }
    candidates_.clear();
    for (int i = 0; i < neighbours_.Count(); i++) {
        double p;
        // DBL_MAX and NaN never win; a refusal before the veto answers DBL_MAX.
        if (PenaltyBeforeVeto(v, neighbours_[i], coords, p) && p < DBL_MAX) {
            // Insertion by (penalty, list position): lists are short.
            std::size_t j = candidates_.size();
            candidates_.push_back({p, i});
            for (; j > 0 && p < candidates_[j - 1].base; j--)
                candidates_[j] = candidates_[j - 1];
            candidates_[j] = {p, i};
        }
    }
    double best = DBL_MAX;
    int winner = -1;
    for (const Candidate& c : candidates_) {
        if (c.base > best) break;
        double p = c.base;
        if (!veto_->GoodCollapseQ(v, neighbours_[c.index], corners[v->id])) p *= 1e6;
        if (p < best || (p == best && c.index < winner)) {
            best = p;
            winner = c.index;
        }
    }
    if (winner >= 0) generator_->GetKeeper()->AddCollapse(v, neighbours_[winner], best);
}

void DuQuadricMethod::RecomputeVertices() {
    EdgeBasedMethod::RecomputeVertices();
    DuMultiresParams params;
    generator_->GetParams(params);
    double d = params.spatialDist;
    if (params.spatialDistRelative) {
        const TVBBox<float>& box = generator_->GetObject()->GetBBox();
        FVector ext = box.Extent();
        float largest = std::fmax(ext.x, std::fmax(ext.y, ext.z));
        d = d * generator_->GetCoordScale() * largest;
    } else {
        // An absolute distance is in object units: into normalised units like every coordinate.
        d = d * generator_->GetCoordScale();
    }
    distLimit2_ = d * d;
    spatial_->RecomputeVertices(d);
}

void DuQuadricMethod::AddCollapse(DuVert* a, DuVert* b) {
    generator_->GetKeeper()->AddCollapse(a, b, GetPenalty(a, b));
}

} // namespace zel
