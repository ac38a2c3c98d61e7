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

#include <cstdint>
#include <memory>
#include <vector>

namespace zel {

struct Quadric;
struct DuFace;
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
    // The spatial pairs, then the cheapest neighbour as EdgeBasedMethod finds it with GetPenalty; the
    // answer comes from a faster search with the same result (see the .cpp).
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
    // One face of the fan of the vertex whose candidates are being priced, as the veto sees it.
    struct FanFace {
        DuVert* a; // the fan corner's vertex
        DuVert* b; // the vertex before it
        FVector pa, pb;
        FVector nOld; // the face normal now
        double aOld;  // its squared length
    };
    // A face's normal now, valid while `pass` is the method's pass.
    struct FaceNormal {
        FVector n;
        uint32_t pass = 0;
        double a = 0.0;
    };
    // What the veto said of a pair: not asked yet, passed, refused.
    enum class Veto : uint8_t { Unknown, Pass, Refuse };
    // The placement and penalty before the veto of a pair; with `solved` (the Cholesky solve) the
    // same from either end of the edge.
    struct Priced {
        double penalty = 0.0; // before the veto; DBL_MAX: refused already
        FVector x;
        bool solved = false;
    };
    // A solved pair's values, and what the veto said, kept for the pass.
    struct CachedPenalty {
        uint64_t key = 0;
        uint32_t pass = 0;
        Veto veto = Veto::Unknown;
        double penalty = 0.0;
        FVector x;
    };
    // A neighbour of the vertex at hand, in the candidate search.
    struct Candidate {
        double penalty; // before the veto
        int index;      // in the neighbour list
        FVector x;
        CachedPenalty* cached; // null when not kept
    };

    void BuildQuadrics();
    // The Cholesky steps of OptimalPosition: false when a pivot is too small (the edge search).
    static bool CholeskySolve(const Quadric& q, FVector& x);
    // GetPenalty(r, k) without the veto; solved pairs are kept for the pass (`cached` names the
    // entry, null when not kept).
    Priced PriceCandidate(DuVert* r, DuVert* k, CachedPenalty*& cached);
    // The veto of GetPenalty for r's candidate k at x (r's fan listed by PrepareFan).
    bool CandidateKeepsSidesQ(DuVert* r, DuVert* k, const FVector& x);
    void PrepareFan(DuEFace* start);
    // The veto's two walks: r's prepared fan with k's faces left out, and k's fan without r's.
    bool PreparedFanKeepsSidesQ(const DuVert* k, const FVector& x) const;
    bool FanKeepsSidesQ(DuEFace* start, const DuVert* r, const FVector& x);
    const FaceNormal& NormalNow(DuFace* f);
    // A new pass: the mesh, a position or a quadric changed, so the reused values are stale.
    void NextPass();

    // ClampedPosition for the pair's normalised coordinates.
    FVector Placement(const Quadric& q, DuVert* removed, DuVert* kept) const;

    double distLimit2_ = 0.0;
    std::unique_ptr<WithSpacialInfo> spatial_;
    TAry<float>* vertWeights_ = nullptr;
    std::unique_ptr<NormalFlipHeuristic> veto_;
    std::vector<Quadric> quadrics_;
    HXMPositionHistory* history_ = nullptr; // not owned

    // Reused values of the candidate search (not part of the method's state).
    uint32_t pass_ = 1;
    std::vector<FanFace> fan_;
    std::vector<FaceNormal> faceNormals_;     // by face id
    std::vector<CachedPenalty> penaltyCache_; // direct-mapped by the edge's two vertex ids
    std::vector<Candidate> candidates_;
};

} // namespace zel
