#pragma once
// The multires generator's implementation (private to simplify/). MultiresGenerator.cpp holds the
// run (preparation, removal loop, finishing step); PairCollapse.cpp one collapse.

#include "platform/core/RefCounted.h"
#include "platform/core/TAry.h"
#include "platform/core/mesh/MeshTopology.h"
#include "simplify/HXMHistoryCreator.h"
#include "simplify/MultiresGenerator.h"
#include "simplify/MultiresMethod.h"
#include "simplify/QuadricMethod.h"
#include "simplify/SpatialInfo.h"
#include "simplify/VertexRemoveInfoKeeper.h"

#include <cassert>
#include <memory>

namespace zel {

struct DuFace;

class MultiresGeneratorImpl final : public RefCounted<DuMultiresGenerator> {
public:
    MultiresGeneratorImpl() = default;
    ~MultiresGeneratorImpl() override;

    void SetMethod(DuMultiresMethod* method) override { method_ = method; }
    void Generate(DuTrans** objects, int n, DuMultiresProgress* progress) override;
    void Generate(DuTrans* object, DuMultiresProgress* progress) override {
        Generate(object, progress, 0.0f, 1.0f);
    }
    void Prepare(DuTrans* object) override;
    bool RemoveBest() override;
    void Finish() override;
    void RemoveVertex(DuVert* v) override;
    double BestKey() override { return ~keeper_ ? keeper_.BestKey() : 0.0; }
    int NumCandidates() override { return ~keeper_; }
    void SetParams(DuMultiresParams& params) override;
    void GetParams(DuMultiresParams& params) override { params = params_; }
    void Recompute() override;
    int NumRemainingFaces() override;
    int RemoveDownTo(int n) override;
    VertexRemoveInfoKeeper* GetKeeper() override { return &keeper_; }
    float GetCoordScale() override { return coords_.scale; }
    FVector GetCoordOrigin() override { return coords_.origin; }
    aryptr<int> GetPatchIds() override { return patches_.View(); }
    aryptr<FVector> GetNormalizedCoords() override { return coords_.coords.View(); }
    DuTrans* GetObject() override { return object_; }
    aryptr<DuEFace*> GetVertCorners() override { return vertCorners_.View(); }
    void RemovePair(DuVert* removed, DuVert* kept, DuEFace** flops, int flopCount) override;

    // One object with a progress window [offset, offset + scale].
    void Generate(DuTrans* object, DuMultiresProgress* progress, float offset, float scale);

    // The number of corners in the cycle through v's corner table entry (GetSpotSize), remembered
    // until a collapse changes that cycle. Only during a run.
    int SpotSize(const DuVert* v) {
        int& n = spotSizes_[v->id];
        if (n < 0) n = GetSpotSize(vertCorners_[v->id]);
        assert(n == GetSpotSize(vertCorners_[v->id])); // a collapse that left it stale
        return n;
    }
    // SpotSize when it is known, else -1; SetSpotSize tells it (the caller counted the cycle).
    int KnownSpotSize(const DuVert* v) const { return spotSizes_[v->id]; }
    void SetSpotSize(const DuVert* v, int n) {
        assert(n == GetSpotSize(vertCorners_[v->id]));
        spotSizes_[v->id] = n;
    }

    // For tests: the history writer of the run and the removal order so far.
    HXMHistoryCreator& Writer() { return writer_; }
    aryptr<DuFace*> RemovedFaces() { return removedFaces_.View(); }
    aryptr<DuVert*> RemovedVerts() { return removedVerts_.View(); }

private:
    // ---- Run stages ----
    bool TakeObject(DuTrans* object);
    void BuildCornerTable();
    VertexRemoveInfo* PopUsable();
    bool CollapseEntry(DuVert* removed, VertexRemoveInfo* e);
    void ReleaseCandidates();
    void ReleaseTables();
    void ReleaseRun();
    // ---- Finishing stages ----
    void TurnRecordsAndFaces();
    void RelinkLists(int remainingFaces, int remainingVerts);
    void Renumber(TAry<int>& faceRemap, TAry<int>& vertRemap);

    // ---- One collapse (PairCollapse.cpp) ----
    // False (nothing changed) when R has faces outside the fan of its corner table entry.
    bool Collapse(DuVert* R, DuVert* K, aryptr<DuEFace*> flops);
    // Its stages, in order.
    bool CollectFanAndRing(DuVert* R, DuVert* K, bool moved, bool& adjacent);
    void ApplyFlops(aryptr<DuEFace*> flops);
    void MoveFanToKept(DuVert* R, DuVert* K, bool adjacent, bool flopped);
    int RemoveLostVertices(DuVert* R, DuVert* K);
    int RenewKeptEntry(DuVert* K);
    void ForgetSpotSizes(DuVert* R, DuVert* K);
    DuEFace* FindAnyLiveCorner(DuVert* w) const;
    void RemoveFacesWith(DuVert* K);
    bool CheckLost(DuVert* w);
    DuEFace* FirstLiveCorner(DuEFace* entry) const;
    int TexUpdate(DuVert* K, DuEFace* start, DuEFace* end);
    void WriteRegularUpdate(DuVert* R, DuVert* K, int normFlags, DuEFace* Rs, DuEFace* Ks, int lost,
                            int removedBefore);
    bool TryTwoFaceUpdate(DuVert* R, DuVert* K, int normFlags, DuEFace* Rs, DuEFace* Ks, int removedBefore);
    void RenewCandidates(DuVert* R, DuVert* K);

    WithNormalizedCoords coords_;
    TAry<int> patches_;
    HXMHistoryCreator writer_;
    TAry<DuVert*> removedVerts_;
    TAry<DuFace*> removedFaces_;
    uint32_t rotMask_ = 0;
    int rotBit_ = 0;
    TAry<DuEFace*> vertCorners_;
    TAry<int> faceUses_;  // live faces per vertex id (a non-manifold vertex has several fans)
    TAry<int> spotSizes_; // SpotSize per vertex id, -1 when not known
    DuTrans* object_ = nullptr;
    bool prepared_ = false;
    DuMultiresMethod* method_ = nullptr;
    std::unique_ptr<DefaultQuadricMethod> ownMethod_;
    DuMultiresParams params_;
    VertexRemoveInfoKeeper keeper_;
    // Scratch of one collapse.
    TAry<DuEFace*> fan_;
    TAry<DuFace*> normFaces_;
    PtrTAry<DuVert> ring_;
    PtrTAry<DuVert> scratchVerts_;
    TAry<DuEFace*> scratchFan_;
    TAry<DuEFace*> flops_;
};

} // namespace zel
