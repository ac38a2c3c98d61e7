#include "simplify/NormalFlipHeuristic.h"

#include "platform/core/geom/Geometry.h"
#include "platform/core/mesh/MeshTopology.h"
#include "simplify/MultiresGenerator.h"

namespace zel {

void NormalFlipHeuristic::Init(DuMultiresGenerator* generator) {
  generator_ = generator;
  coords_ = generator->GetNormalizedCoords();
  minNormal2_ = 1.0000000000000004e-20;
  minCos2_ = 1e-6;
}

bool NormalFlipHeuristic::GoodCollapseQ(DuVert* R, DuVert* K, DuEFace* start) const {
  aryptr<DuEFace*> corners = generator_->GetVertCorners();
  int faces = GetSpotSize(corners[R->id]) + GetSpotSize(corners[K->id]);
  if (faces > 18) return false;
  return FacesKeepTheirSideQ(R, K, coords_[K->id], start);
}

bool NormalFlipHeuristic::GoodCollapseQ(DuVert* R, DuVert* K, const FVector& position,
                                        DuEFace* start) const {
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
        double aNew = nNew.Length2();
        if (aNew < minNormal2_) return false;
        double dot = nOld * nNew;
        if (dot < 0) return false;
        if (dot * dot < minCos2_ * aNew * aOld) return false;
      }
    }
    e = FanNext(e);
  } while (e && e != start);
  return true;
}

} // namespace zel
