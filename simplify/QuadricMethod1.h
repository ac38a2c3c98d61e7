#pragma once
// `DuQuadricMethod1`: the quadric error method that moves the surviving vertex.
//
// Like DuQuadricMethod every vertex gathers the planes of its faces (weighted by the corner weights
// alone) and constraint planes along borders (borderWeight), texture seams (seamWeight) and creases
// (creaseWeight). Unlike it, the kept vertex of a collapse goes to the point that minimises the
// summed quadric (solved by a Cholesky factorisation; the best point of the edge when the minimum is
// not unique), clamped to the unit cube of the normalised coordinates. The position it had before
// the move is kept in an HXMPositionHistory, so refining the mesh restores the original positions.
// Ties break by 1e-9 times the squared edge length (no random jitter), and a collapse that would
// turn a face over around either endpoint is refused (DBL_MAX). A vertex of weight 0 is never
// removed: neither by an edge nor by a spatial pair.
//
// A method serves any number of objects and runs; the history it makes for a run passes to the
// generator (and so to the object) and is never deleted by the method. Not thread-safe.

#include "platform/core/TAry.h"
#include "platform/core/geom/Vector.h"
#include "simplify/MultiresMethod.h"

#include <memory>
#include <vector>

namespace zel {

struct Quadric;
class NormalFlipHeuristic;
class WithSpacialInfo;
class HXMPositionHistory;

class DuQuadricMethod1 : public EdgeBasedMethod, public SpacialInfoHost {
public:
    DuQuadricMethod1();
    ~DuQuadricMethod1();

    void Init(DuMultiresGenerator* generator) override;
    void SetParams(DuMultiresParams& params) override;
    // Moves the kept vertex to the optimum of the merged quadric and records where it was.
    void OnBeforeRemoval(DuVert* removed, DuVert* kept, aryptr<DuEFace*> flops) override;
    // Puts the history in history order ('hxmq') and lets go of it; the remaps are not used.
    void RemapProps(aryptr<int> vertRemap, aryptr<int> faceRemap) override;
    // Then the spatial distance: spatialDist, relative to the largest extent or in object units.
    void RecomputeVertices() override;
    void RecomputeVertex(DuVert* v) override;
    bool VertsMovedQ() override { return true; }
    // A new position history for the object, remembered until RemapProps.
    VirtHistory* CreateCustomHistory(DuTrans* object) override;
    double GetPenalty(DuVert* removed, DuVert* kept) override;
    // From the spatial pairing: the pair enters the heap unless its penalty is DBL_MAX.
    void AddCollapse(DuVert* a, DuVert* b) override;

    // Settings of a run; the library never changes them.
    bool distanceLimited = false; // pairs farther apart than the spatial distance are refused, and
                                  // no constraint planes are built
    double borderWeight = 3.0;
    double seamWeight = 0.6;
    double creaseWeight = 0.01;

    // ---- The solver, open for tests ----
    // The point minimising q, or the best point of the segment from p (removed) to k (kept) when
    // the quadratic part is not positive definite (pivots below FLT_EPSILON).
    static FVector OptimalPosition(const Quadric& q, const FVector& p, const FVector& k);
    // The best point of the segment from p to k (the edge search).
    static FVector EdgeSearch(const Quadric& q, const FVector& p, const FVector& k);
    // OptimalPosition rounded to floats and clamped to [0, 1] per coordinate (NaN gives 0).
    static FVector ClampedPosition(const Quadric& q, const FVector& p, const FVector& k);

    // ---- For tests ----
    double QuadricValue(int vertexId, const FVector& p) const;
    const Quadric& QuadricOf(int vertexId) const;
    double DistLimit2() const { return distLimit2_; }
    HXMPositionHistory* History() const { return history_; }

private:
    void BuildQuadrics();
    // ClampedPosition for the pair's normalised coordinates.
    FVector Placement(const Quadric& q, DuVert* removed, DuVert* kept) const;

    double distLimit2_ = 0.0;
    std::unique_ptr<WithSpacialInfo> spatial_;
    TAry<float>* vertWeights_ = nullptr;
    std::unique_ptr<NormalFlipHeuristic> veto_;
    std::vector<Quadric> quadrics_;
    HXMPositionHistory* history_ = nullptr; // not owned
};

} // namespace zel
