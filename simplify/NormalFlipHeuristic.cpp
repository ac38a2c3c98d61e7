#include "simplify/NormalFlipHeuristic.h"

#include "platform/core/geom/Geometry.h"
#include "platform/core/mesh/MeshTopology.h"
#include "simplify/MultiresGenerator.h"
#include "simplify/MultiresGeneratorImpl.h"

namespace zel {

void NormalFlipHeuristic::Init(DuMultiresGenerator* generator) {
    generator_ = generator;
    impl_ = dynamic_cast<MultiresGeneratorImpl*>(generator);
    prepared_ = nullptr;
    coords_ = generator->GetNormalizedCoords();
    minNormal2_ = 1.0000000000000004e-20;
    minCos2_ = 1e-6;
}

namespace {

// The same products as Normal(a, b, c), here so that the inner loops need no call.
inline FVector FaceNormal(const FVector& a, const FVector& b, const FVector& c) {
    return (b - a) ^ (c - a);
}

// The size of the cycle through `start`, counted no further than `limit`.
inline int SpotSizeUpTo(DuEFace* start, int limit) {
    if (!start) return 0;
    int n = 0;
    DuEFace* e = start;
    do {
        n++;
        e = FanNext(e);
    } while (e && e != start && n < limit);
    return n;
}

// Whether a face with normal nOld (squared length aOld) keeps its side with the new normal nNew:
// the new normal is long enough, does not point away, and turns by no more than the cosine limit.
// One predicate for both walks, so that the remembered faces answer exactly as the fan does.
inline bool KeepsSideQ(const FVector& nOld, double aOld, const FVector& nNew, double minNormal2,
                       double minCos2) {
    double aNew = nNew.Length2();
    if (aNew < minNormal2) return false;
    double dot = nOld * nNew;
    if (dot < 0) return false;
    return !(dot * dot < minCos2 * aNew * aOld);
}

} // namespace

bool NormalFlipHeuristic::GoodCollapseQ(DuVert* R, DuVert* K, DuEFace* start) const {
    // Through impl_ the call is resolved at compile time (the class is final).
    aryptr<DuEFace*> corners = impl_ ? impl_->GetVertCorners() : generator_->GetVertCorners();
    if (R == prepared_ && start == preparedStart_ && corners[R->id] == start) {
        if (preparedSize_ > kMaxFaces) return false;
        // Only whether the sum passes the limit matters, so K's fan is counted no further.
        if (impl_) {
            if (preparedSize_ + impl_->SpotSize(K) > kMaxFaces) return false;
        } else {
            int limit = kMaxFaces + 1 - preparedSize_;
            if (SpotSizeUpTo(corners[K->id], limit) >= limit) return false;
        }
        return PreparedKeepTheirSideQ(K, coords_[K->id]);
    }
    int faces = impl_ ? impl_->SpotSize(R) + impl_->SpotSize(K)
                      : GetSpotSize(corners[R->id]) + GetSpotSize(corners[K->id]);
    if (faces > kMaxFaces) return false;
    return FacesKeepTheirSideQ(R, K, coords_[K->id], start);
}

void NormalFlipHeuristic::PrepareRemoved(DuVert* R, DuEFace* start) {
    prepared_ = R;
    preparedStart_ = start;
    preparedCount_ = 0;
    aryptr<DuEFace*> corners = impl_ ? impl_->GetVertCorners() : generator_->GetVertCorners();
    const bool ownEntry = impl_ && start == corners[R->id];
    int known = ownEntry ? impl_->KnownSpotSize(R) : -1;
    if (!start) {
        preparedSize_ = 0;
        return;
    }
    // Beyond the limit every answer is false: no faces needed.
    if (known > kMaxFaces) {
        preparedSize_ = known;
        return;
    }
    // One walk lists the faces and counts the fan (the count GetSpotSize gives, for up to kMaxFaces).
    DuEFace* e = start;
    int seen = 0;
    do {
        if (seen == kMaxFaces) {
            // More faces than the limit: the exact count comes from the full walk.
            preparedSize_ = ownEntry ? impl_->SpotSize(R) : GetSpotSize(start);
            preparedCount_ = 0;
            return;
        }
        seen++;
        DuFace* f = FaceOf(e);
        int c = CornerOf(e);
        FanFace& x = preparedFaces_[preparedCount_];
        x.nOld = FaceNormal(coords_[f->v[0]->id], coords_[f->v[1]->id], coords_[f->v[2]->id]);
        x.aOld = x.nOld.Length2();
        // A face this small is never looked at, whatever K is.
        if (x.aOld >= minNormal2_) {
            x.a = f->v[c];
            x.b = f->v[Prev3(c)];
            x.pa = coords_[x.a->id];
            x.pb = coords_[x.b->id];
            preparedCount_++;
        }
        e = FanNext(e);
    } while (e && e != start);
    preparedSize_ = seen;
    if (ownEntry && known < 0) impl_->SetSpotSize(R, seen);
}

// FacesKeepTheirSideQ over the remembered faces, in the same order with the same arithmetic.
bool NormalFlipHeuristic::PreparedKeepTheirSideQ(DuVert* K, const FVector& position) const {
    for (int i = 0; i < preparedCount_; i++) {
        const FanFace& x = preparedFaces_[i];
        if (x.a == K || x.b == K) continue;
        FVector nNew = FaceNormal(position, x.pb, x.pa);
        if (!KeepsSideQ(x.nOld, x.aOld, nNew, minNormal2_, minCos2_)) return false;
    }
    return true;
}

bool NormalFlipHeuristic::GoodCollapseQ(DuVert* R, DuVert* K, const FVector& position, DuEFace* start) const {
    return FacesKeepTheirSideQ(R, K, position, start);
}

// R's faces without K as they would be with the merged vertex at `position` (R's own fan from
// `start`, so R itself need not be named).
bool NormalFlipHeuristic::FacesKeepTheirSideQ(DuVert* /*R*/, DuVert* K, const FVector& position,
                                              DuEFace* start) const {
    if (!start) return true;
    DuEFace* e = start;
    do {
        DuFace* f = FaceOf(e);
        int c = CornerOf(e);
        DuVert* a = f->v[c];
        DuVert* b = f->v[Prev3(c)];
        if (a != K && b != K) {
            FVector nOld = Normal(coords_[f->v[0]->id], coords_[f->v[1]->id], coords_[f->v[2]->id]);
            double aOld = nOld.Length2();
            if (aOld >= minNormal2_) {
                // The face with K in R's place: R stands at next(c), so the corners run K, prev(c), c.
                FVector nNew = Normal(position, coords_[b->id], coords_[a->id]);
                if (!KeepsSideQ(nOld, aOld, nNew, minNormal2_, minCos2_)) return false;
            }
        }
        e = FanNext(e);
    } while (e && e != start);
    return true;
}

} // namespace zel
