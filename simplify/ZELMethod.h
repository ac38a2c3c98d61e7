#pragma once
// `DuZELMethod`: the edge-collapse cost method with face memories and edge flops.
//
// Every face keeps a memory: its accumulated normal and normal length, and per edge a constraint
// direction and weight (borders 4.2, texture seams 10.0, smoothing-group boundaries 2.0, dihedral
// angles of 15 degrees or more 1e-4 scaled). When a vertex goes, the memories of the faces that
// vanish pass to the faces that survive (heirs and successors), so later penalties measure the
// deviation from the surface as it was before simplification. Before pricing a vertex the method
// flops edges around it (by a circumsphere criterion) until it keeps three faces, prices every
// remaining neighbour on that configuration and stores the flops with the candidate; the generator
// performs them (and records them) before the collapse. Evaluation changes neither the mesh nor a
// memory: flops are undone and touched memories restored.
//
// A weight of 0 keeps a vertex; weight w multiplies the best penalty by int(100 - 99 w); a vertex
// with more than 18 neighbours pays 1e8 times more. Not thread-safe.

#include "platform/core/TAry.h"
#include "platform/core/geom/Vector.h"
#include "platform/core/mesh/DuFace.h"
#include "simplify/MultiresMethod.h"

#include <utility>
#include <vector>

namespace zel {

class DuZELMethod : public DuMultiresMethod {
public:
    struct FaceMemory {
        FVector normal; // the face normal at Init (not unit length)
        double normalSum[3] = {0, 0, 0};
        double normalLength = 0.0;
        double constraintDir[3][3] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}; // per edge (opposite corner i)
        double constraintWeight[3] = {0, 0, 0};
    };

    DuZELMethod();
    ~DuZELMethod();

    void Init(DuMultiresGenerator* generator) override;
    void SetParams(DuMultiresParams& params) override;
    // Passes the memories of the faces that vanish to their heirs and successors (after the flops).
    void OnBeforeRemoval(DuVert* removed, DuVert* kept, aryptr<DuEFace*> flops) override;
    // The vertices of every face whose memory OnBeforeRemoval changed outside the spot join the ring.
    void OnAfterRemoval(DuVert* removed, DuVert* kept, PtrTAry<DuVert>& ring) override;
    void RecomputeVertices() override;
    void RecomputeVertex(DuVert* v) override;
    bool VertsMovedQ() override { return false; }

    // The cost of collapsing r into k on the current configuration, over the spot faces collected
    // by the last RecomputeVertex or OnBeforeRemoval for r.
    double GetPenalty(DuVert* r, DuVert* k);

    // Settings; the library never changes them.
    float faceWeight = 0.005f;
    float borderWeight = 4.2f;
    float dihedralWeight = 1e-4f;
    float smoothGroupWeight = 2.0f;
    float seamWeight = 10.0f;
    // Diagnostics: failed heir and successor searches.
    int missingHeirs = 0;
    int missingSuccessors = 0;

    // ---- For tests ----
    const FaceMemory& Memory(int faceId) const { return memories_[size_t(faceId)]; }
    // The quality of flopping the edge of `corner` (lower is better; DBL_MAX: not allowed).
    double FlopQuality(DuEFace* corner);
    // The spot faces collected for the vertex last evaluated.
    aryptr<DuEFace* const> SpotFaces() const {
        return aryptr<DuEFace* const>(spot_.data(), int(spot_.size()));
    }
    // The flops found for the vertex last evaluated without a winner (or the list kept for reuse).
    int LastFlopCount() const { return lastFlopCount_; }

private:
    struct FaceRef {
        DuFace* face;
        int corner;
    };
    void CollectSpot(DuVert* v);
    void DoFlop(DuEFace* corner);
    void UndoFlops();
    bool VanishesQ(const DuFace* f, const DuVert* r, const DuVert* k) const;
    bool InSpotQ(const DuFace* f) const;
    void Save(DuFace* f);
    DuFace* FindHeir(DuFace* f, DuVert* r, DuVert* k);
    bool FindSuccessor(DuFace* f, int edge, DuVert* r, DuVert* k, FaceRef& out);
    FVector MovedPos(const DuFace* f, int corner, const DuVert* r, const DuVert* k) const;
    double MovedEdgeCost(const FVector* p, const FVector& n, int edge, double w, const double* dir) const;

    PtrTAry<DuVert> spotVerts_; // the neighbours of the vertex at hand
    DuMultiresGenerator* generator_ = nullptr;
    std::vector<DuEFace*> flops_;
    std::vector<DuEFace*> spot_;
    aryptr<DuEFace*> vertCorners_;
    aryptr<FVector> coords_;
    TAry<float>* vertWeights_ = nullptr;
    DuTrans* object_ = nullptr;
    std::vector<std::pair<DuFace*, FaceMemory>> spotCopies_;
    std::vector<DuFace*> saved_;
    std::vector<FaceMemory> savedCopies_;
    std::vector<FaceMemory> memories_;
    TAry<DuEFace*> spotScratch_;
    int lastFlopCount_ = 0;
};

} // namespace zel
