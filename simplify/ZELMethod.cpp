#include "simplify/ZELMethod.h"

#include "platform/core/geom/Geometry.h"
#include "platform/core/mesh/DuTrans.h"
#include "platform/core/mesh/MeshTopology.h"
#include "simplify/VertexRemoveInfoKeeper.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <utility>

namespace zel {

namespace {

constexpr double kUnitTolerance = 1e-6;     // a unit normal is valid within this of length 1
constexpr double kEdgeDirTolerance = 1e-16; // an edge direction takes constraints within this
constexpr double kMinLength = 1e-12;        // normal lengths below this cost nothing
constexpr double kMinWeight = 1e-10;        // constraint weights below this cost nothing
constexpr double kFlopAccept = 1.0;         // flops of quality below this are taken
constexpr int kMaxNeighbours = 18;          // more neighbours than this: the penalty grows
constexpr double kCrowdedFactor = 1e8;
constexpr int kKeptFaces = 3; // flopping stops when the vertex keeps this many faces
constexpr float kPi = 3.1415927f;
constexpr float kFourNinths = 0.44444445f; // 80 degrees in units of pi
const double kCos80 = std::cos(double(kPi * kFourNinths));
const double kCos15 = std::cos(3.14159265358979323846 / 12);

struct D3 {
    double x = 0, y = 0, z = 0;
};
D3 Of(const FVector& v) {
    return {v.x, v.y, v.z};
}
D3 Of(const double* v) {
    return {v[0], v[1], v[2]};
}
D3 Sub(const D3& a, const D3& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
D3 Scale(const D3& a, double s) {
    return {a.x * s, a.y * s, a.z * s};
}
D3 Cross(const D3& a, const D3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double Dot(const D3& a, const D3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
D3 Unit(const D3& a) {
    return Scale(a, std::sqrt(1.0 / (Dot(a, a) + DBL_MIN)));
}
bool ValidUnitQ(const D3& a) {
    return std::fabs(Dot(a, a) - 1.0) < kUnitTolerance;
}
void AddTo(double* dst, const D3& a) {
    dst[0] += a.x;
    dst[1] += a.y;
    dst[2] += a.z;
}

// Moves edge `from` of memory a into edge `to` of memory b (added), clearing a's.
void TakeEdge(DuZELMethod::FaceMemory& b, int to, DuZELMethod::FaceMemory& a, int from) {
    for (int c = 0; c < 3; c++) {
        b.constraintDir[to][c] += a.constraintDir[from][c];
        a.constraintDir[from][c] = 0;
    }
    b.constraintWeight[to] += a.constraintWeight[from];
    a.constraintWeight[from] = 0;
}

} // namespace

DuZELMethod::DuZELMethod() = default;
DuZELMethod::~DuZELMethod() = default;

void DuZELMethod::SetParams(DuMultiresParams& params) {
    vertWeights_ = params.vertWeights;
}

void DuZELMethod::Init(DuMultiresGenerator* g) {
    generator_ = g;
    object_ = g->GetObject();
    vertCorners_ = g->GetVertCorners();
    coords_ = g->GetNormalizedCoords();
    memories_.assign(size_t(object_->GetFIndSpan()), FaceMemory());
    object_->norms.ComputeNorms(false);

    for (DuFace* f = object_->GetFaceList(); f; f = f->next) {
        FaceMemory& m = memories_[size_t(f->id)];
        m = FaceMemory();
        m.normal = Normal(coords_[f->v[0]->id], coords_[f->v[1]->id], coords_[f->v[2]->id]);
        const D3 n = Of(m.normal);
        m.normalSum[0] = n.x;
        m.normalSum[1] = n.y;
        m.normalSum[2] = n.z;
        m.normalLength = std::sqrt(Dot(n, n));
    }
    aryptr<int> patches = g->GetPatchIds();
    const TAry<uint32_t>& smooth = object_->norms.smoothIds;
    for (DuFace* f = object_->GetFaceList(); f; f = f->next) {
        FaceMemory& m = memories_[size_t(f->id)];
        const D3 n = Of(m.normal);
        const double nLen = std::sqrt(Dot(n, n));
        for (int i = 0; i < 3; i++) {
            const D3 pa = Of(coords_[f->v[Next3(i)]->id]), pb = Of(coords_[f->v[Prev3(i)]->id]);
            const D3 e = Unit(Sub(pb, pa));
            // A direction that does not square to 1 this closely takes no term.
            const bool usable = std::fabs(Dot(e, e) - 1.0) < kEdgeDirTolerance;
            auto addTerm = [&](double w) {
                if (!usable) return;
                AddTo(m.constraintDir[i], Cross(Scale(e, w), n));
                m.constraintWeight[i] += w * nLen;
            };
            if (!MutualNeighQ(f, i)) {
                addTerm(borderWeight);
                continue;
            }
            DuFace* g2 = FaceOf(f->n[i]);
            if (seamWeight != 0 && !patches.EmptyQ() && patches[f->id] != patches[g2->id])
                addTerm(seamWeight);
            if (smoothGroupWeight != 0 && !smooth.EmptyQ() && (smooth[f->id] & smooth[g2->id]) == 0)
                addTerm(smoothGroupWeight);
            if (dihedralWeight != 0) {
                const D3 a = Unit(n), b = Unit(Of(memories_[size_t(g2->id)].normal));
                const double w = (1.0 - Dot(a, b)) * dihedralWeight;
                if (w >= (1.0 - kCos15) * dihedralWeight) addTerm(w);
            }
        }
    }
}

void DuZELMethod::RecomputeVertices() {
    for (DuVert* v = object_->GetVertList(); v; v = v->next)
        if (!(v->flags & VERT_REMOVED)) RecomputeVertex(v);
}

void DuZELMethod::CollectSpot(DuVert* v) {
    GetSpotFaces(vertCorners_[v->id], spotScratch_);
    spot_.assign(spotScratch_.begin(), spotScratch_.end());
}

bool DuZELMethod::InSpotQ(const DuFace* f) const {
    for (DuEFace* e : spot_)
        if (FaceOf(e) == f) return true;
    for (const auto& c : spotCopies_)
        if (c.first == f) return true;
    return false;
}

void DuZELMethod::Save(DuFace* f) {
    if (InSpotQ(f) || std::find(saved_.begin(), saved_.end(), f) != saved_.end()) return;
    saved_.push_back(f);
    savedCopies_.push_back(memories_[size_t(f->id)]);
}

bool DuZELMethod::VanishesQ(const DuFace* f, const DuVert* r, const DuVert* k) const {
    return f->CornerOfVert(r) >= 0 && f->CornerOfVert(k) >= 0;
}

namespace {

// Where a flop moves the edge constraints, as NonManifoldFlop lays the faces out: with F = (a, b, p)
// at (i, next(i), prev(i)) and F' = (o, p, b) at (j, next(j), prev(j)), F becomes (o, a, b), away from
// p, and F' becomes (o, p, a), at p. Every outer edge keeps its constraint; the constraint F had on
// the flopped edge b-p goes to o-p, the one F' had goes to a-b; the new edge a-o starts empty.
// Slots are offsets from i (in F) and from j (in F').
struct EdgeMove {
    bool toFlopped; // destination face: F (false) or F' (true)
    int toSlot;
    bool fromFlopped; // source face, as above
    int fromSlot;
};
constexpr EdgeMove kFlopEdgeMoves[] = {
    {false, 0, false, 2}, // a-b: F prev(i) -> F i
    {false, 0, true, 0},  // F''s b-p -> a-b
    {false, 1, true, 1},  // b-o: F' next(j) -> F next(i)
    {true, 0, false, 1},  // p-a: F next(i) -> F' j
    {true, 2, true, 2},   // o-p stays in F' prev(j)
    {true, 2, false, 0},  // F's b-p -> o-p
};

} // namespace

void DuZELMethod::DoFlop(DuEFace* corner) {
    DuFace* f = FaceOf(corner);
    const int i = CornerOf(corner);
    DuFace* f2 = FaceOf(f->n[i]);
    const int j = CornerOf(f->n[i]);
    FaceMemory& a = memories_[size_t(f->id)];
    FaceMemory& b = memories_[size_t(f2->id)];
    FaceMemory before[2] = {a, b};
    for (int e = 0; e < 3; e++) {
        FaceMemory empty;
        TakeEdge(empty, e, a, e); // clears a's edge e
        TakeEdge(empty, e, b, e);
    }
    for (const EdgeMove& mv : kFlopEdgeMoves) {
        FaceMemory& to = mv.toFlopped ? b : a;
        const int toSlot = ((mv.toFlopped ? j : i) + mv.toSlot) % 3;
        const int fromSlot = ((mv.fromFlopped ? j : i) + mv.fromSlot) % 3;
        TakeEdge(to, toSlot, before[mv.fromFlopped], fromSlot);
    }
    // F' takes F's normal sum.
    for (int c = 0; c < 3; c++) {
        b.normalSum[c] += a.normalSum[c];
        a.normalSum[c] = 0;
    }
    b.normalLength += a.normalLength;
    a.normalLength = 0;
    NonManifoldFlop(corner, object_->tcIdx.View(), vertCorners_);
}

void DuZELMethod::UndoFlops() {
    for (size_t n = flops_.size(); n-- > 0;)
        NonManifoldFlip(PrevCorner(flops_[n]), object_->tcIdx.View(), vertCorners_);
}

double DuZELMethod::FlopQuality(DuEFace* corner) {
    DuFace* f = FaceOf(corner);
    const int i = CornerOf(corner);
    if (!CanNonManifoldFlip(corner, object_->norms.smoothIds.View(), object_->parts.faceParts.View(),
                            object_->tcIdx.View()))
        return DBL_MAX;
    DuEFace* across = f->n[i];
    DuFace* f2 = FaceOf(across);
    const int j = CornerOf(across);
    const FVector& pi = coords_[f->v[i]->id];
    const FVector& pn = coords_[f->v[Next3(i)]->id];
    const FVector& pp = coords_[f->v[Prev3(i)]->id];
    const FVector& po = coords_[f2->v[j]->id];
    const D3 m[3] = {Of(Normal(pi, pn, po)), Of(Normal(pi, pn, pp)), Of(Normal(pn, po, pp))};
    const int pairs[3][2] = {{0, 1}, {0, 2}, {1, 2}};
    for (const auto& pr : pairs) {
        const D3 &a = m[pr[0]], &b = m[pr[1]];
        if (!(Dot(a, b) >= std::sqrt(Dot(a, a)) * std::sqrt(Dot(b, b)) * kCos80)) return DBL_MAX;
    }
    // The vertex's fan corner in F and in F' (F' follows F around the vertex).
    DuEFace* fanF = MakeEFace(f, Next3(i));
    if (FanNext(across) == fanF) return DBL_MAX; // the fan is F and F' alone

    // The circumcentre of (pi, pn, po), relative to pn.
    const D3 a = Sub(Of(pi), Of(pn)), b = Sub(Of(po), Of(pn));
    const double A = Dot(a, a), B = Dot(b, b), d = Dot(a, b);
    bool centre = true;
    D3 C;
    if (A < DBL_EPSILON) {
        C = Scale(b, 0.5);
    } else if (B < DBL_EPSILON) {
        C = Scale(a, 0.5);
    } else {
        const double s = d / A, t = d / B;
        const double den = 2 * (1 - s * t);
        if (den < DBL_EPSILON) {
            centre = false;
        } else {
            const double g = 1.0 / (den + std::copysign(DBL_MIN, den));
            C = {g * (1 - s) * a.x + g * (1 - t) * b.x, g * (1 - s) * a.y + g * (1 - t) * b.y,
                 g * (1 - s) * a.z + g * (1 - t) * b.z};
        }
    }
    const double R = std::sqrt(Dot(C, C));
    double quality = -DBL_MAX;
    // The other neighbours: from the face after F' up to the face before F, each the vertex it
    // shares with the next face of the fan.
    DuEFace* e = FanNext(across);
    for (int steps = 0; e && steps < kMaxFanSteps && e != fanF; steps++) {
        DuEFace* next = FanNext(e);
        if (next == fanF) break; // e is the face before F
        const FVector& q = coords_[FaceOf(e)->v[CornerOf(e)]->id];
        const double value =
            centre ? 1.0 - std::sqrt(Dot(Sub(Sub(Of(q), Of(pn)), C), Sub(Sub(Of(q), Of(pn)), C))) / R
                   : DBL_MAX;
        quality = std::max(quality, value);
        e = next;
    }
    return quality;
}

FVector DuZELMethod::MovedPos(const DuFace* f, int c, const DuVert* r, const DuVert* k) const {
    const DuVert* v = f->v[c] == r ? k : f->v[c];
    return coords_[v->id];
}

double DuZELMethod::MovedEdgeCost(const FVector* p, const FVector& n, int edge, double w,
                                  const double* dir) const {
    const D3 e = Sub(Of(p[Prev3(edge)]), Of(p[Next3(edge)]));
    const D3 u = Unit(Cross(e, Of(n)));
    if (!ValidUnitQ(u)) return w;
    return std::max(w - Dot(u, Of(dir)), 0.0);
}

DuFace* DuZELMethod::FindHeir(DuFace* f, DuVert* r, DuVert* k) {
    DuVert* x = nullptr;
    for (DuVert* v : f->v)
        if (v != r && v != k) x = v;
    for (DuEFace* e : spot_) {
        DuFace* h = FaceOf(e);
        if (!VanishesQ(h, r, k) && x && h->CornerOfVert(x) >= 0) return h;
    }
    for (DuEFace* e : spot_) {
        DuFace* h = FaceOf(e);
        if (!VanishesQ(h, r, k)) return h;
    }
    for (DuEFace* e : spot_) {
        DuFace* s = FaceOf(e);
        for (int i = 0; i < 3; i++) {
            if (!MutualNeighQ(s, i)) continue;
            DuFace* h = FaceOf(s->n[i]);
            if (h->flags & FACE_REMOVED || VanishesQ(h, r, k)) continue;
            Save(h);
            return h;
        }
    }
    missingHeirs++;
    return nullptr;
}

bool DuZELMethod::FindSuccessor(DuFace* f, int edge, DuVert* r, DuVert* k, FaceRef& out) {
    const int cr = f->CornerOfVert(r), ck = f->CornerOfVert(k);
    int across = -1;
    if (edge == ck)
        across = cr; // edge (r, x) merges into (k, x): the face across (k, x)
    else if (edge == cr)
        across = ck; // edge (k, x) merges with (r, x): the face across (r, x)
    else
        across = edge; // edge (r, k): the face across it
    if (across >= 0 && MutualNeighQ(f, across)) {
        DuFace* s = FaceOf(f->n[across]);
        if (!(s->flags & FACE_REMOVED) && !VanishesQ(s, r, k)) {
            out = {s, CornerOf(f->n[across])};
            return true;
        }
    }
    missingSuccessors++;
    return false;
}

double DuZELMethod::GetPenalty(DuVert* r, DuVert* k) {
    double sum = 0.0;
    for (DuEFace* e : spot_) {
        DuFace* f = FaceOf(e);
        const FaceMemory& m = memories_[size_t(f->id)];
        const double L = m.normalLength;
        const D3 sumN = Of(m.normalSum);
        if (VanishesQ(f, r, k)) {
            for (int i = 0; i < 3; i++) {
                const double w = m.constraintWeight[i];
                FaceRef s;
                if (!(w >= kMinWeight) || !FindSuccessor(f, i, r, k, s)) continue;
                const FVector p[3] = {MovedPos(s.face, 0, r, k), MovedPos(s.face, 1, r, k),
                                      MovedPos(s.face, 2, r, k)};
                sum += MovedEdgeCost(p, Normal(p[0], p[1], p[2]), s.corner, w, m.constraintDir[i]);
            }
            DuFace* h = FindHeir(f, r, k);
            if (h && L >= kMinLength) {
                sum += faceWeight * L;
                const FVector mh =
                    UnitNormal(MovedPos(h, 0, r, k), MovedPos(h, 1, r, k), MovedPos(h, 2, r, k));
                if (ValidUnitQ(Of(mh))) sum += std::max(L - Dot(Of(mh), sumN), 0.0);
            }
            continue;
        }
        const FVector p[3] = {MovedPos(f, 0, r, k), MovedPos(f, 1, r, k), MovedPos(f, 2, r, k)};
        const FVector n = Normal(p[0], p[1], p[2]);
        if (L >= kMinLength) {
            sum += faceWeight * L;
            const D3 nh = Unit(Of(n));
            if (ValidUnitQ(nh)) sum += std::max(L - Dot(nh, sumN), 0.0);
        }
        for (int i = 0; i < 3; i++) {
            const double w = m.constraintWeight[i];
            if (w >= kMinWeight) sum += MovedEdgeCost(p, n, i, w, m.constraintDir[i]);
        }
    }
    return sum;
}

void DuZELMethod::RecomputeVertex(DuVert* v) {
    float w = 1.0f;
    if (vertWeights_) {
        w = v->id < vertWeights_->Count() ? (*vertWeights_)[v->id] : 0.0f;
        if (w == 0.0f || std::isnan(w)) return;
    }
    const int factor = int(100.0 - 99.0 * double(w));
    CollectSpot(v);
    saved_.clear();
    savedCopies_.clear();
    spotCopies_.clear();
    for (DuEFace* e : spot_)
        spotCopies_.emplace_back(FaceOf(e), memories_[size_t(FaceOf(e)->id)]);
    flops_.clear();

    // Greedy flops until the vertex keeps three faces or no flop is good enough.
    const int spotFaces = int(spot_.size());
    while (int(flops_.size()) < spotFaces - kKeptFaces) {
        DuEFace* best = nullptr;
        double bestQ = kFlopAccept;
        WalkFan(vertCorners_[v->id], [&](DuEFace* e) {
            DuEFace* c = PrevCorner(e);
            const double q = FlopQuality(c);
            if (q < bestQ) {
                bestQ = q;
                best = c;
            }
        });
        if (!best) break;
        flops_.push_back(best);
        DoFlop(best);
    }
    lastFlopCount_ = int(flops_.size());
    if (!flops_.empty()) CollectSpot(v); // price on the flopped configuration

    GetSpotVerts(vertCorners_[v->id], spotVerts_);
    double bestP = DBL_MAX;
    DuVert* winner = nullptr;
    for (DuVert* u : spotVerts_) {
        const double p = GetPenalty(v, u);
        if (p < bestP) {
            bestP = p;
            winner = u;
        }
    }
    if (spotVerts_.Count() > kMaxNeighbours) bestP *= kCrowdedFactor;
    UndoFlops();
    if (winner) {
        VertexRemoveInfo& info = generator_->GetKeeper()->AddCollapse(v, winner, bestP * factor);
        std::swap(info.flops, flops_);
    }
    for (auto& c : spotCopies_)
        memories_[size_t(c.first->id)] = c.second;
    for (size_t n = 0; n < saved_.size(); n++)
        memories_[size_t(saved_[n]->id)] = savedCopies_[n];
    spotCopies_.clear();
}

void DuZELMethod::OnBeforeRemoval(DuVert* r, DuVert* k, aryptr<DuEFace*> flops) {
    saved_.clear();
    savedCopies_.clear();
    spotCopies_.clear();
    CollectSpot(r);
    // Faces of the spot before the flops count as inside it for saving.
    for (DuEFace* e : spot_)
        spotCopies_.emplace_back(FaceOf(e), FaceMemory());
    flops_.assign(flops.begin(), flops.end());
    for (DuEFace* c : flops_)
        DoFlop(c);
    if (!flops_.empty()) CollectSpot(r);
    for (DuEFace* e : spot_) {
        DuFace* f = FaceOf(e);
        if (!VanishesQ(f, r, k)) continue;
        FaceMemory m = memories_[size_t(f->id)];
        if (DuFace* h = FindHeir(f, r, k)) {
            FaceMemory& hm = memories_[size_t(h->id)];
            for (int c = 0; c < 3; c++)
                hm.normalSum[c] += m.normalSum[c];
            hm.normalLength += m.normalLength;
        }
        for (int i = 0; i < 3; i++) {
            if (m.constraintWeight[i] == 0) continue;
            FaceRef s;
            if (!FindSuccessor(f, i, r, k, s)) continue;
            Save(s.face);
            FaceMemory& sm = memories_[size_t(s.face->id)];
            for (int c = 0; c < 3; c++)
                sm.constraintDir[s.corner][c] += m.constraintDir[i][c];
            sm.constraintWeight[s.corner] += m.constraintWeight[i];
        }
    }
    UndoFlops();
    flops_.clear();
    spotCopies_.clear();
}

void DuZELMethod::OnAfterRemoval(DuVert*, DuVert*, PtrTAry<DuVert>& ring) {
    for (DuFace* f : saved_)
        for (DuVert* v : f->v)
            InsertUniqueVert(ring, v);
}

} // namespace zel
