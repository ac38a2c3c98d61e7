#pragma once
// `QuadWeights`: smooths the normals of an object by way of quadrics. Every vertex id carries a
// symmetric 3x3 tensor, first the square of its normal (SetQuadrics); a smoothing pass blends each
// vertex's tensor with the area-weighted sum of the tensors of its fan neighbours (Smoothing); the
// new normal of a vertex is the principal eigenvector of its tensor, turned to the side of the old
// normal (SmoothNormals).
//
// An object aggregate: the tensors follow every renumbering, resize, duplication and copy of the
// object's vertices, and changes made with a recorder are recorded (QuadWeightActions.h) on the
// object channel "Quad Weights". Not stored in files.
//
// Sizes: the tensors cover the object's vertex-id span (not its vertex count), so that they can be
// indexed by vertex id and by stored-normal index at any history position; nothing reads or writes
// past them. Weights, when given, are one float per vertex id and must cover the vertex-id span.
// Counted (plain count, starting at 0); the object's aggregate table holds one reference. One
// thread; the channel and the aggregate id are made once per program without a lock.

#include "framework/ObjChannels.h"
#include "platform/core/Guid.h"
#include "platform/core/TAry.h"
#include "platform/core/geom/Tensor.h"
#include "platform/core/mesh/DuTransAgg.h"

#include <cstdint>

namespace zel {
class DuTrans;
class ObjActionRecorder;
} // namespace zel

// The object channel "Quad Weights", allocated on first use.
zel::ObjMask GetQuadWeightsChannel();

class QuadWeights : public zel::DuTransAgg {
public:
    QuadWeights();

    // ---- DuTransAgg, in its order
    int AddRef() override { return int(++refCount_); }
    int Release() override;
    void RemapVertProps(zel::aryptr<zel::DuVert*>& verts, zel::aryptr<int>& remap,
                        zel::ObjActionRecorder* rec) override;
    void RemapFaceProps(zel::aryptr<zel::DuFace*>&, zel::aryptr<int>&, zel::ObjActionRecorder*) override {}
    // n entries; new entries are zero tensors (also without `fill`: nothing is left unset).
    void SetNumVertProps(int n, bool fill, zel::ObjActionRecorder* rec) override;
    void SetNumFaceProps(int, bool, zel::ObjActionRecorder*) override {}
    void DupVertProps(zel::aryptr<zel::PropDupInfo>& info, zel::ObjActionRecorder* rec) override;
    void DupVertProps(zel::aryptr<int>& src, zel::ObjActionRecorder* rec) override;
    void DupFaceProps(zel::aryptr<int>&, zel::ObjActionRecorder*) override {}
    void Copy(zel::DuTriangCopyInfo& info, zel::DuTrans* src, zel::DuTrans* dst) override;
    void Copy(zel::DuTrans* src, zel::DuTrans* dst) override;
    void NoSourceCopy(zel::DuTriangCopyInfo& info, zel::DuTrans* src, zel::DuTrans* dst) override;
    void AddMemUsage(double&, double&, double&) const override {}
    void ApplyXForm(zel::DuTrans*, const zel::CTransform&) override {}
    void ResolutionChanged(zel::DuTrans*) override {}
    void TopologyChanged(zel::DuTrans*, zel::ObjActionRecorder*) override {}
    void Notify(void*) override {}
    void Reflect(zel::AggInfo&) override {}
    // ---- own operations
    // Adds the tensor array's memory (used, allocated, blocks).
    virtual void AddTensorMemUsage(double& used, double& allocated, double& blocks) const;

    // The second aggregate interface: null for every id.
    void* CastTo(const zel::GUID&) { return nullptr; }

    static int GetAggID();
    // obj's aggregate, made and attached when it has none; never null for a non-null object.
    static QuadWeights* GetOrCreate(zel::DuTrans* obj);

    // The tensors of the object's current normals (one averaged normal per vertex id).
    void SetQuadrics(zel::DuTrans* obj);
    // One smoothing pass; `weights` (or null) hold a vertex back: k = 1 - weight, 0 keeps it.
    void Smoothing(zel::DuTrans* obj, const float* weights);
    // A smoothing pass, then the stored normals from the tensors' principal axes.
    void SmoothNormals(zel::DuTrans* obj, const float* weights);

    zel::TAry<zel::Tensor> tensors; // one per vertex id
    uint64_t channel = 0;           // the "Quad Weights" mask

protected:
    ~QuadWeights() override = default;

private:
    // Grows the tensors (zero) to the vertex-id span of obj when they do not cover it.
    void CoverSpan(const zel::DuTrans* obj);
    void Resize(int n, zel::ObjActionRecorder* rec);
    void Append(const zel::TAry<zel::Tensor>& added, zel::ObjActionRecorder* rec);

    uint32_t refCount_ = 0;
};
