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
class MultiresGeneratorImpl;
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

    // Remembers what the first GoodCollapseQ needs of R alone (its fan size, its faces' old normals),
    // so that the calls for R's candidates that follow skip that work; the answers do not change.
    // Only for a mesh that does not change until ForgetRemoved. `start` is R's corner table entry.
    void PrepareRemoved(DuVert* R, DuEFace* start);
    void ForgetRemoved() { prepared_ = nullptr; }

private:
    static constexpr int kMaxFaces = 18; // the face limit of the two fans together

    // One face of R's fan as FacesKeepTheirSideQ sees it (faces too small to turn are left out).
    struct FanFace {
        DuVert* a;      // the fan corner's vertex
        DuVert* b;      // the vertex before it
        FVector pa, pb; // their positions
        FVector nOld;   // the face's normal now
        double aOld;    // its squared length
    };

    bool FacesKeepTheirSideQ(DuVert* R, DuVert* K, const FVector& position, DuEFace* start) const;
    bool PreparedKeepTheirSideQ(DuVert* K, const FVector& position) const;

    double minNormal2_ = 1.0000000000000004e-20; // smallest admissible squared normal length
    double minCos2_ = 1e-6;                      // smallest admissible squared cosine factor
    aryptr<FVector> coords_;
    DuMultiresGenerator* generator_ = nullptr;
    MultiresGeneratorImpl* impl_ = nullptr; // the generator, when it is this library's: fan sizes it keeps
    // The prepared vertex (null when none), its entry, its fan size and (when at most kMaxFaces) its faces.
    DuVert* prepared_ = nullptr;
    DuEFace* preparedStart_ = nullptr;
    int preparedSize_ = 0;
    int preparedCount_ = 0;
    FanFace preparedFaces_[kMaxFaces];
};

} // namespace zel
