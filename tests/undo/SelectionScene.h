#pragma once
// Fixtures for the selection tests: the start-up of the selection (the executable-init chain, run
// once per process after the subsystems), small grids of the mesh model, and a history that hides
// chosen faces so that the hidden-face order can be checked.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "framework/Chains.h"
#include "platform/core/mesh/DuTrans.h"
#include "platform/core/mesh/VirtHistory.h"
#include "tests/undo/ChannelScene.h"
#include "undo/VertSel.h"

namespace zel::test {

// The subsystems (object channels, undo registry with its custom-undo chain), then the
// executable-init chain (the selection's face flags and its undo creator), once per process.
inline void InitSelectionOnce() {
    InitSubsystemsOnce();
    static const bool done = [] {
        CallChain(GetExeInitFuncChain());
        return true;
    }();
    (void)done;
}

// A grid of nx by ny unit squares in z = 0, two triangles each: vertex (i, j) has id j * (nx + 1) + i,
// square (i, j) gives faces 2k and 2k + 1 (k = j * nx + i): (v00, v10, v11) and (v00, v11, v01).
inline std::unique_ptr<DuTrans> MakeGrid(int nx, int ny) {
    auto obj = std::make_unique<DuTrans>();
    std::vector<FVector> pos;
    for (int j = 0; j <= ny; ++j)
        for (int i = 0; i <= nx; ++i)
            pos.push_back(FVector(float(i), float(j), 0));
    std::vector<uint32_t> idx;
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) {
            const uint32_t v00 = uint32_t(j * (nx + 1) + i), v10 = v00 + 1;
            const uint32_t v01 = v00 + uint32_t(nx + 1), v11 = v01 + 1;
            for (uint32_t v : {v00, v10, v11, v00, v11, v01})
                idx.push_back(v);
        }
    obj->BuildFromTriangles(aryptr<const FVector>(pos.data(), int(pos.size())),
                            aryptr<const uint32_t>(idx.data(), int(idx.size())));
    return obj;
}

// The face with id `id` (live list or hidden chain), or null.
inline DuFace* FaceById(DuTrans* obj, int id) {
    for (DuFace* f = obj->GetFaceList(); f; f = f->next)
        if (f->id == id) return f;
    for (DuFace* f = obj->GetFirstHiddenFace(); f; f = f->next)
        if (f->id == id) return f;
    return nullptr;
}

// A history that hides the faces it is given (taken out of the live list, chained in hiding order)
// and nothing else; it never moves. Attach it with SetHistory(&h, false) before hiding.
class HidingHistory final : public VirtHistory {
public:
    uint32_t GetHistoryType() const override { return 0x68696465; } // 'hide'
    int GetPos() const override { return 0; }
    int GetMaxPos() const override { return 0; }
    DuEFace* Insert() override { return nullptr; }
    void Remove() override {}
    VirtHistory* Clone(DuFace* const*, DuVert* const*, void*, DuTrans*) override { return nullptr; }
    int GetHiddenFaces() const override { return int(hidden_.size()); }
    DuFace* GetFirstHiddenFace() const override { return hidden_.empty() ? nullptr : hidden_.front(); }
    int GetHiddenVerts() const override { return 0; }
    DuVert* GetFirstHiddenVert() const override { return nullptr; }

    // Unlinks face `id` from the object's live list and appends it to the hidden chain.
    void Hide(DuTrans* obj, int id) {
        DuFace* prev = nullptr;
        for (DuFace* f = obj->GetFaceList(); f; prev = f, f = f->next) {
            if (f->id != id) continue;
            if (prev)
                prev->next = f->next;
            else
                obj->SetFaceList(f->next, obj->GetNumFaces());
            obj->SetFaceList(obj->GetFaceList(), obj->GetNumFaces() - 1);
            f->next = nullptr;
            if (!hidden_.empty()) hidden_.back()->next = f;
            hidden_.push_back(f);
            return;
        }
    }

private:
    std::vector<DuFace*> hidden_;
};

// The weights of the object's selection, unvalidated, as a vector.
inline std::vector<float> RawWeights(DuTrans* obj) {
    const TAry<float>& w = GetVertSel(obj)->GetWeightsRaw();
    return std::vector<float>(w.begin(), w.end());
}

inline void SetWeights(DuTrans* obj, const std::vector<float>& w) {
    VertSel* vs = GetVertSel(obj);
    TAry<float>& a = vs->GetWeightsRaw();
    a.Empty();
    for (float x : w)
        a.Add(x);
    vs->SelChanged();
}

inline bool HasFlag(DuTrans* obj, int faceId, int mask) {
    DuFace* f = FaceById(obj, faceId);
    return f && (f->flags & uint32_t(mask)) != 0;
}

inline void PutFlag(DuTrans* obj, int faceId, int mask, bool on) {
    DuFace* f = FaceById(obj, faceId);
    if (!f) return;
    if (on)
        f->flags |= uint32_t(mask);
    else
        f->flags &= ~uint32_t(mask);
}

// The ids of the faces that carry `mask`, in id order.
inline std::vector<int> FacesWith(DuTrans* obj, int mask) {
    std::vector<int> out;
    for (int id = 0; id < obj->GetFIndSpan(); ++id)
        if (HasFlag(obj, id, mask)) out.push_back(id);
    return out;
}

} // namespace zel::test
