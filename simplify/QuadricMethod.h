#pragma once
// `DuQuadricMethod`: the default cost method of the multires generator.
//
// The penalty for merging a vertex into a neighbour is the quadric error of the kept vertex's
// position against the planes of the faces both vertices have gathered so far (normalised
// coordinates). Borders (weight 3.0), texture-patch seams (0.6) and normal creases (0.01) add
// planes of their own so that they survive longer. A tiny random jitter breaks ties: up to 1e-9 of
// the mesh's typical penalty scale (mean face weight times mean squared edge length, taken in Init),
// so that on dense meshes it never outweighs a real difference. A collapse the normal-flip veto
// refuses costs a million times more, a vertex weight of 0 keeps a
// vertex from edge collapses, and border vertices closer than the pairing distance are proposed
// for merging even when no edge joins them.
//
// The random source is seeded once, at construction, and goes on across runs: a second run over the
// same object may break ties differently. Use a fresh method for reproducible runs.
// `DefaultQuadricMethod` is the same method with a deleting destructor (made by the generator
// when no method was set). Not thread-safe.

#include "platform/core/TAry.h"
#include "simplify/MultiresMethod.h"

#include <memory>
#include <vector>

namespace zel {

struct Quadric;
class KnuthRandom;
class NormalFlipHeuristic;
class WithSpacialInfo;

class DuQuadricMethod : public EdgeBasedMethod, public SpacialInfoHost {
public:
    DuQuadricMethod();
    ~DuQuadricMethod();

    void Init(DuMultiresGenerator* generator) override;
    void SetParams(DuMultiresParams& params) override;
    void OnBeforeRemoval(DuVert* removed, DuVert* kept, aryptr<DuEFace*> flops) override;
    void RecomputeVertices() override;
    void RecomputeVertex(DuVert* v) override;
    double GetPenalty(DuVert* removed, DuVert* kept) override;
    // From the spatial pairing: the pair enters the heap with its penalty, whatever it is.
    void AddCollapse(DuVert* a, DuVert* b) override;
    // Frees the quadrics and the pairing of the last run (the generator calls it once the
    // collapses are over); the next Init builds them anew.
    void ReleaseRunData();

    // Settings of a run (defaults below); change them before Prepare.
    bool zeroErrorOnly = false;   // only collapses of error at most 1e-12
    bool distanceLimited = false; // pairs farther apart than the pairing distance are refused;
                                  // no constraint planes are built
    double borderWeight = 3.0;
    double seamWeight = 0.6;
    double creaseWeight = 0.01;

    // ---- For tests ----
    // The accumulated quadric of a vertex, evaluated at a normalised point.
    double QuadricValue(int vertexId, const FVector& p) const;
    double DistLimit2() const { return distLimit2_; }
    const WithSpacialInfo& Pairing() const { return *spatial_; }

protected:
    // A subclass that overrides GetPenalty calls this (in its constructor): RecomputeVertex then
    // prices every neighbour through GetPenalty, as EdgeBasedMethod does. Otherwise RecomputeVertex
    // prices neighbours with this class's own penalty directly (the same answers, fewer calls), and
    // an override would be bypassed there.
    void PriceThroughGetPenalty() { ownPenalty_ = false; }

private:
    double NextJitter();
    void BuildQuadrics();
    // GetPenalty up to the veto: false for the refusals that answer DBL_MAX at once (no jitter drawn).
    // `coords` are the generator's normalised coordinates.
    bool PenaltyBeforeVeto(DuVert* R, DuVert* K, aryptr<FVector> coords, double& err);

    // The jitter comes from the generator in batches of kJitterBatch numbers.
    static constexpr int kJitterBatch = 200;
    // The jitter's amplitude relative to the mesh's typical penalty scale.
    static constexpr double kJitterAmplitude = 1e-9;

    std::unique_ptr<KnuthRandom> random_;
    double buffer_[kJitterBatch];
    int next_ = kJitterBatch;
    double distLimit2_ = 0.0;
    double jitterScale_ = kJitterAmplitude; // set in Init from the mesh
    std::unique_ptr<WithSpacialInfo> spatial_;
    TAry<float>* vertWeights_ = nullptr;
    std::unique_ptr<NormalFlipHeuristic> veto_;
    std::vector<Quadric> quadrics_;
    bool ownPenalty_ = true; // RecomputeVertex may use this class's own penalty directly
    // Scratch of RecomputeVertex: neighbours by penalty before the veto.
    struct Candidate {
        double base;
        int index; // in neighbours_
    };
    std::vector<Candidate> candidates_;
};

class DefaultQuadricMethod : public DuQuadricMethod {
public:
    virtual ~DefaultQuadricMethod() {}
    int reserved = 0;
};

} // namespace zel
