#pragma once
// VertSelImpl: the aggregate behind VertSel (VertSel.h), one per object, attached under its own
// aggregate id on first use. Its weights are a per-vertex aggregate (DuTransVertProp), so they
// follow every renumbering, resize, duplication and copy of the mesh; edits given a recorder are
// recorded as VertPropRemapAction / VertPropResizeAction (VertPropActions.h).
//
// The object's aggregate table holds one reference; the count starts at 0 and the object deletes
// itself at 0. Identity: GetIID() {314D4D7B-B2C4-4DB6-ABCE-AB704B299DAB}; CastTo answers the object
// for that id and null for any other. Described as "Vertex Selection".
//
// `valid` is cleared by SelChanged, by the aggregate operations that change vertices or faces
// (not by the interpolating DupVertProps nor OnSplitEdgeFace) and by assignment; validation sets it.
// One thread; no lock.

#include "platform/core/Guid.h"
#include "platform/core/mesh/DuTrans.h"
#include "platform/core/mesh/DuTransVertProp.h"
#include "undo/VertSel.h"

#include <cstdint>

namespace zel {

class VertSelImpl final : public DuTransVertProp<VertSelImpl, float>, public VertSel {
public:
    VertSelImpl();
    VertSelImpl& operator=(const VertSelImpl& o);

    // ---- counting (both interfaces)
    int AddRef() override { return int(++refCount_); }
    int Release() override;

    // ---- VertSel
    TAry<float>& GetWeights() override;
    void SelChanged() override;
    void UpdateFaceFlags() override;
    bool AnyFacesSelectedQ() override;
    TAry<float>& GetWeightsRaw() override { return values; }

    // ---- DuTransAgg
    void Reflect(AggInfo& info) override;

    // ---- members
    void SetAggHost(DuTrans* obj) { host_ = obj; }
    DuTrans* GetObj() const { return host_; }
    static const GUID& GetIID();
    static int GetAggID();
    void* CastTo(const GUID& iid);
    // Whether a corner weight of `face` is above 0 (not for a face with flag 16); reads the weights
    // without validating them; a vertex beyond the weights is not selected.
    bool AnyVertSelectedQ(const DuFace* face) const;
    bool ValidQ() const { return valid_; }

    // ---- the per-vertex hooks (DuTransVertProp)
    static VertSelImpl* GetOrCreate(DuTrans* obj);
    void PropsChanged() { valid_ = false; }
    void RecordRemap(ObjActionRecorder* rec, aryptr<const int> from, aryptr<const int> to);
    void RecordResize(ObjActionRecorder* rec, int n);
    void RecordAppended(ObjActionRecorder* rec, int oldCount);

private:
    VertSelImpl(const VertSelImpl& o);
    ~VertSelImpl() override = default;

    DuTrans* host_ = nullptr;
    bool valid_ = false;
    bool anyFace_ = false;
    uint32_t refCount_ = 0;
};

// Calls f(DuFace*) for every face of `obj` in the selection's order: the face list, then the
// faces the progressive history hides.
template <class F>
void ForEachSelFace(DuTrans* obj, F f) {
    for (DuFace* face = obj->GetFaceList(); face; face = face->next)
        f(face);
    for (DuFace* face = obj->GetFirstHiddenFace(); face; face = face->next)
        f(face);
}

} // namespace zel
