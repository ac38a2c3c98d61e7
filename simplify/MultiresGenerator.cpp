// The multires generator: preparation, the removal loop, and the finishing step that turns the
// run's collapses into a progressive history (or shrinks the mesh).

#include "platform/core/Bits.h"
#include "platform/core/Log.h"
#include "platform/core/Timers.h"
#include "platform/core/mesh/DuShrink.h"
#include "platform/core/mesh/DuTrans.h"
#include "platform/file/HXMHistory.h"
#include "simplify/FaceRotation.h"
#include "simplify/MultiresGeneratorImpl.h"
#include "simplify/TexturePatches.h"

#include <cassert>
#include <cfloat>

namespace zel {

DuMultiresGenerator* CreateMultiresGenerator() {
    return new MultiresGeneratorImpl;
}

MultiresGeneratorImpl::~MultiresGeneratorImpl() {
    if (object_) ReleaseRun();
}

void MultiresGeneratorImpl::SetParams(DuMultiresParams& params) {
    params_ = params;
    if (object_ && method_) method_->SetParams(params_);
}

int MultiresGeneratorImpl::NumRemainingFaces() {
    return object_ ? object_->GetNumFaces() - removedFaces_.Count() : 0;
}

// ---- Preparation ----

// The object becomes the run's object; false when it cannot be prepared (no faces or positions).
bool MultiresGeneratorImpl::TakeObject(DuTrans* object) {
    object_ = object;
    prepared_ = false;
    FindTexturePatches(patches_, object);
    if (object->GetNumFaces() == 0) return false;
    return coords_.InitVList(object->verts.View());
}

// One corner per vertex id (the last face in list order wins), and the border flag on both ends of
// every slot that does not point back.
void MultiresGeneratorImpl::BuildCornerTable() {
    vertCorners_.Empty();
    vertCorners_.SetCount(object_->GetVIndSpan());
    faceUses_.Empty();
    faceUses_.SetCount(object_->GetVIndSpan());
    spotSizes_.Empty();
    spotSizes_.SetCount(object_->GetVIndSpan());
    for (int& n : spotSizes_)
        n = -1;
    for (DuVert* v = object_->GetVertList(); v; v = v->next)
        v->flags &= ~uint32_t(VERT_BORDER);
    for (DuFace* f = object_->GetFaceList(); f; f = f->next) {
        vertCorners_[f->v[0]->id] = MakeEFace(f, 2);
        vertCorners_[f->v[1]->id] = MakeEFace(f, 0);
        vertCorners_[f->v[2]->id] = MakeEFace(f, 1);
        for (DuVert* v : f->v)
            faceUses_[v->id]++;
        for (int k = 0; k < 3; k++)
            if (!MutualNeighQ(f, k)) {
                f->v[Next3(k)]->flags |= VERT_BORDER;
                f->v[Prev3(k)]->flags |= VERT_BORDER;
            }
    }
}

void MultiresGeneratorImpl::Prepare(DuTrans* object) {
    if (object_) ReleaseRun();
    if (!object || !TakeObject(object)) return;
    object_->norms.ComputeFaceNorms(false);
    keeper_.Init(object_->GetVIndSpan());
    if (!method_) {
        // A fresh default method, kept as the method from now on; the generator owns it.
        ownMethod_.reset(new DefaultQuadricMethod);
        method_ = ownMethod_.get();
    }
    SetParams(params_);
    rotMask_ = object_->AllocFaceFlag(2);
    rotBit_ = IndexOfFirst1(rotMask_);
    BuildCornerTable();
    removedVerts_.Empty();
    removedFaces_.Empty();
    removedVerts_.Reserve(object_->GetVIndSpan());
    removedFaces_.Reserve(object_->GetFIndSpan());
    prepared_ = true;
    method_->Init(this);
    writer_.Init(object_, method_->CreateCustomHistory(object_));
    Recompute();
}

void MultiresGeneratorImpl::Recompute() {
    if (!prepared_) return;
    keeper_.Flush();
    keeper_.Reserve(3 * object_->GetNumFaces());
    method_->RecomputeVertices();
}

// ---- Removal ----

// Entries off the top until one whose kept vertex is still there; null when the heap runs empty.
// (An entry of a removed vertex cannot be in the heap: its list is emptied when it goes. The test
// keeps a stale one from ever being collapsed.)
VertexRemoveInfo* MultiresGeneratorImpl::PopUsable() {
    while (VertexRemoveInfo* e = keeper_.Remove())
        if (!(e->kept->flags & VERT_REMOVED) && !(e->removed->flags & VERT_REMOVED)) return e;
    return nullptr;
}

// Collapses `removed` into the entry's kept vertex with the entry's flops. The flops are copied
// first: the collapse renews the keeper's entries, the entry's own among them.
bool MultiresGeneratorImpl::CollapseEntry(DuVert* removed, VertexRemoveInfo* e) {
    DuVert* kept = e->kept;
    flops_.Empty();
    for (DuEFace* f : e->flops)
        flops_.Add(f);
    return Collapse(removed, kept, flops_.View());
}

bool MultiresGeneratorImpl::RemoveBest() {
    if (!prepared_ || ~keeper_ == 0) return false;
    while (VertexRemoveInfo* e = PopUsable())
        if (CollapseEntry(e->removed, e)) return true;
    return false;
}

void MultiresGeneratorImpl::RemoveVertex(DuVert* v) {
    if (!prepared_ || !v || (v->flags & VERT_REMOVED)) return;
    keeper_.RemoveAll(v);
    method_->RecomputeVertex(v);
    if (VertexRemoveInfo* e = keeper_.GetEntry(v->id)) CollapseEntry(v, e);
}

void MultiresGeneratorImpl::RemovePair(DuVert* removed, DuVert* kept, DuEFace** flops, int flopCount) {
    if (!prepared_) return;
    bool deadR = removed->flags & VERT_REMOVED, deadK = kept->flags & VERT_REMOVED;
    if (!deadR && !deadK) {
        Collapse(removed, kept, aryptr<DuEFace*>(flops, flops ? flopCount : 0));
        return;
    }
    if (!LogEnabledQ()) return;
    cstring& log = lock_log();
    if (deadR) log << "Cannot use dead " << removed->id << "\r\n";
    if (deadK) log << "Cannot use dead " << kept->id << "\r\n";
    unlock_log();
}

int MultiresGeneratorImpl::RemoveDownTo(int n) {
    if (NumRemainingFaces() <= n) return NumRemainingFaces();
    while (~keeper_ && NumRemainingFaces() > n)
        if (!RemoveBest()) break;
    return NumRemainingFaces() <= n ? NumRemainingFaces() : 0;
}

void MultiresGeneratorImpl::Generate(DuTrans* object, DuMultiresProgress* progress, float offset,
                                     float scale) {
    Prepare(object);
    const int n0 = ~keeper_;
    const float step = scale / float(n0);
    double since = AbsRealTimer::Now();
    int done = 0;
    while (prepared_ && ~keeper_) {
        if (VertexRemoveInfo* e = PopUsable())
            if (CollapseEntry(e->removed, e)) done++;
        if (progress && ((done & 255) == 0 || AbsRealTimer::Now() - since > 0.5)) {
            float f = float(n0 - ~keeper_) * step;
            if (!progress->EdgeReport(object, offset + (f > 0.0f ? f : 0.0f))) break;
            since = AbsRealTimer::Now();
        }
        if (NumRemainingFaces() <= params_.numFaces) break;
    }
    Finish();
    if (progress) progress->EdgeReport(object, offset + scale);
}

void MultiresGeneratorImpl::Generate(DuTrans** objects, int n, DuMultiresProgress* progress) {
    if (n <= 0 || !objects) return;
    const float share = float(1.0 / (double(n) + FLT_MIN));
    for (int i = 0; i < n; i++) {
        if (!objects[i] || objects[i]->HasHistoryQ()) continue;
        Generate(objects[i], progress, float(i) * share, share);
    }
}

// ---- Finishing ----

// Every corner reference of every record and every face turn by the rotation the collapse gave
// the face, so that each removed face holds its kept vertex at corner 0.
void MultiresGeneratorImpl::TurnRecordsAndFaces() {
    writer_.ForEachCornerWord([&](HXMWord& x) {
        DuEFace* e = HXMWordCorner(x);
        RotateEFace(e, rotBit_);
        x = HXMCornerWord(e);
    });
    // Per-corner normal indices follow their corners like the texture indices do.
    TAry<IVector>& normIdx = object_->norms.normIdx;
    if (!normIdx.EmptyQ())
        for (DuFace* f : removedFaces_) {
            int r = int((f->flags >> rotBit_) & 3u);
            if ((r == 1 || r == 2) && f->id < normIdx.Count()) {
                IVector t = normIdx[f->id];
                normIdx[f->id] = IVector(t[r], t[(r + 1) % 3], t[(r + 2) % 3]);
            }
        }
    RotateFaces(removedFaces_.View(), rotBit_, object_->tcIdx.View());
}

// Each array entry's next link names the entry before it; the survivors form the live lists (the
// last entry first), the removed ones a second chain from the last removed to the first.
void MultiresGeneratorImpl::RelinkLists(int remainingFaces, int remainingVerts) {
    const int nf = removedFaces_.Count(), nv = removedVerts_.Count();
    for (int i = 0; i < nf; i++)
        removedFaces_[i]->next = i ? removedFaces_[i - 1] : nullptr;
    for (int i = 0; i < nv; i++)
        removedVerts_[i]->next = i ? removedVerts_[i - 1] : nullptr;
    if (remainingFaces > 0) {
        removedFaces_[nf - remainingFaces]->next = nullptr;
        object_->SetFaceList(removedFaces_[nf - 1], remainingFaces);
    } else {
        object_->SetFaceList(nullptr, 0);
    }
    // Vertices that never had a face survive even when no face does: they keep their place.
    if (remainingVerts > 0) {
        removedVerts_[nv - remainingVerts]->next = nullptr;
        object_->SetVertList(removedVerts_[nv - 1], remainingVerts);
    } else {
        object_->SetVertList(nullptr, 0);
    }
}

// Both arrays reversed and renumbered: survivors take the lowest ids, then the removed ones from
// the last removed to the first. remap[i] is the old id of what now has id i.
void MultiresGeneratorImpl::Renumber(TAry<int>& faceRemap, TAry<int>& vertRemap) {
    const int nf = removedFaces_.Count(), nv = removedVerts_.Count();
    for (int i = 0, j = nf - 1; i < j; i++, j--)
        std::swap(removedFaces_[i], removedFaces_[j]);
    for (int i = 0, j = nv - 1; i < j; i++, j--)
        std::swap(removedVerts_[i], removedVerts_[j]);
    faceRemap.SetCount(nf);
    vertRemap.SetCount(nv);
    for (int i = 0; i < nf; i++) {
        faceRemap[i] = removedFaces_[i]->id;
        removedFaces_[i]->id = i;
    }
    for (int i = 0; i < nv; i++) {
        vertRemap[i] = removedVerts_[i]->id;
        removedVerts_[i]->id = i;
    }
}

void MultiresGeneratorImpl::Finish() {
    if (!object_) return;
    DuTrans* obj = object_;
    if (!prepared_ || !writer_.HasUpdatesQ()) {
        // Nothing was collapsed: the object keeps the history it carried before (if any); the run's
        // own history is discarded with the run.
        ReleaseRun();
        return;
    }
    // A history the object carried before this run is replaced; its hidden records, which no list
    // holds any more, are dropped at the end.
    bool hadHistory = obj->HasHistoryQ();
    if (hadHistory) obj->DeleteHistory(nullptr);
    ReleaseCandidates();

    TurnRecordsAndFaces();
    const int remainingFaces = obj->GetNumFaces() - removedFaces_.Count();
    const int remainingVerts = obj->GetNumVerts() - removedVerts_.Count();
    if (remainingFaces > 0)
        for (DuFace* f = obj->GetFaceList(); f; f = f->next)
            if (!(f->flags & FACE_REMOVED)) removedFaces_.Add(f);
    if (remainingVerts > 0)
        for (DuVert* v = obj->GetVertList(); v; v = v->next)
            if (!(v->flags & VERT_REMOVED)) removedVerts_.Add(v);
    obj->ClearFaceFlags(rotMask_ | FACE_REMOVED, true);
    obj->ClearVertFlags(VERT_REMOVED, true);
    obj->FreeFaceFlag(rotMask_, 0, true);
    rotMask_ = 0;

    RelinkLists(remainingFaces, remainingVerts);
    HXMHistoryResInfo info{remainingVerts,        remainingFaces,       removedVerts_.Count(),
                           removedFaces_.Count(), writer_.NumRecords(), 0};
    TAry<int> faceRemap, vertRemap;
    Renumber(faceRemap, vertRemap);

    if (params_.writeHistory) {
        writer_.WriteRecords();
        HXMHistory* h = static_cast<HXMHistory*>(writer_.GetHistory());
        h->SetReadyFlag(true);
        DuFace* firstHiddenFace =
            remainingFaces < removedFaces_.Count() ? removedFaces_[remainingFaces] : nullptr;
        DuVert* firstHiddenVert =
            remainingVerts < removedVerts_.Count() ? removedVerts_[remainingVerts] : nullptr;
        h->SetHiddenData(info, firstHiddenFace, firstHiddenVert, 0);
        writer_.Finish();
    }
    obj->cacheFlags &= ~uint32_t(3);
    obj->TopologyChanged(nullptr);
    obj->RemapVertProps(removedVerts_.View(), vertRemap.View(), nullptr);
    obj->RemapFaceProps(removedFaces_.View(), faceRemap.View(), nullptr);
    // The method may still hold the history it made (without history writing, the writer's
    // Dealloc deletes it): it hears of the renumbering first.
    method_->RemapProps(vertRemap.View(), faceRemap.View());
    writer_.Dealloc(); // the records live in the history only from here on
    faceRemap.Free();
    vertRemap.Free();
    ReleaseTables();
    if (!params_.writeHistory) {
        DuShrink(obj);
    } else {
        obj->SetPos(obj->HasHistoryQ() ? obj->GetHistory()->GetMaxPos() : 0);
        if (hadHistory) DuShrink(obj);
    }
#ifndef NDEBUG
    obj->Invariant(true); // a check for debugging; the mesh is used as it is either way
#endif
    ReleaseRun();
}

// Frees what only the collapses needed (the candidates, the default method's quadrics, the
// collapse scratch) as Finish begins, before the records are copied into the history.
void MultiresGeneratorImpl::ReleaseCandidates() {
    keeper_.Dealloc();
    if (auto* quadric = dynamic_cast<DuQuadricMethod*>(method_)) quadric->ReleaseRunData();
    faceUses_.Free();
    spotSizes_.Free();
    ring_.Free();
    fan_.Free();
    normFaces_.Free();
    scratchVerts_.Free();
    scratchFan_.Free();
    flops_.Free();
}

// Frees the tables Finish is done with once the method has remapped its properties, before the
// history is replayed to full resolution.
void MultiresGeneratorImpl::ReleaseTables() {
    vertCorners_.Free();
    removedFaces_.Free();
    removedVerts_.Free();
    coords_.Clear();
}

// Frees everything of the run; the generator is idle again (parameters and method survive).
void MultiresGeneratorImpl::ReleaseRun() {
    if (rotMask_ && object_) object_->FreeFaceFlag(rotMask_, 1, true);
    rotMask_ = 0;
    object_ = nullptr;
    prepared_ = false;
    vertCorners_.Free();
    faceUses_.Free();
    spotSizes_.Free();
    keeper_.Flush();
    removedFaces_.Free();
    removedVerts_.Free();
    coords_.Clear();
    patches_.Free();
    writer_.Dealloc();
    ring_.Free();
    fan_.Free();
    normFaces_.Free();
}

} // namespace zel
