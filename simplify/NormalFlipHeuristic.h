#pragma once
// The normal-flip veto of the quadric methods (private to simplify/).
//
// A collapse of R into K is refused when a surviving face around R would become degenerate or its
// normal would turn by a right angle or more. Geometry uses the generator's normalised
// coordinates, taken at Init; they must stay alive (the generator keeps them for its run).

#include "platform/core/TAry.h"
#include "platform/core/geom/Vector.h"

namespace zel {

class DuMultiresGenerator;
struct DuVert;
struct DuEFace;

class NormalFlipHeuristic {
 public:
  void Init(DuMultiresGenerator* generator);
  // R into K with K staying where it is; `start` is R's corner table entry. More than 18 faces in
  // the two fans together answer false whatever the geometry.
  bool GoodCollapseQ(DuVert* R, DuVert* K, DuEFace* start) const;
  // The same with the merged vertex at `position` (normalised), without the face limit.
  bool GoodCollapseQ(DuVert* R, DuVert* K, const FVector& position, DuEFace* start) const;

 private:
  bool FacesKeepTheirSideQ(DuVert* R, DuVert* K, const FVector& position, DuEFace* start) const;

  double minNormal2_ = 1.0000000000000004e-20;  // smallest admissible squared normal length
  double minCos2_ = 1e-6;                       // smallest admissible squared cosine factor
  aryptr<FVector> coords_;
  DuMultiresGenerator* generator_ = nullptr;
};

} // namespace zel
