/*
 * Duplicates an object in two passes: the records are copied first under their old ids, then their
 * vertex and neighbour slots are translated through id-to-copy maps. The same maps carry the
 * history over, and aggregates are told once the copy is filled in. Compacting comes last because
 * it may renumber ids that the earlier steps rely on. Textures stay shared after this, until a
 * separate pass replaces them with clones in the copy's parts.
 */
#include "platform/core/mesh/MeshCopy.h"

#include "platform/core/mesh/DuShrink.h"
#include "platform/core/mesh/DuTrans.h"
#include "platform/core/mesh/MeshLink.h"
#include "platform/core/mesh/VirtHistory.h"

#include <vector>

namespace zel {

namespace {

// Copies up to `count` records of a list from `first` into `run`: ids and flags, chained in list
// order. Each copy is noted in `byId` under its id; ids outside the map stay unmapped.
template <class Rec>
void CopyRecords(const Rec* first, int count, Rec* run, std::vector<Rec*>& byId) {
    // The slots v and n are not filled here: they may name records further down the list whose
    // copies are not in the map yet.
    int i = 0;
    for (const Rec* r = first; r && i < count; r = r->next, i++) {
        run[i].id = r->id;
        run[i].flags = r->flags;
        // The chain ends at whichever comes first, the count or the end of the source list. With
        // count 3 and three records, run[0] leads to run[1], run[1] to run[2], and run[2] gets
        // null.
        run[i].next = i + 1 < count && r->next ? run + i + 1 : nullptr;
        if (r->id >= 0 && size_t(r->id) < byId.size()) byId[size_t(r->id)] = run + i;
    }
}

} // namespace

// Clearing last_ first makes GetCopy answer null after a null source instead of an older copy.
DuTrans* DupTrans::DoCopy(DuTrans* src, QFlags<_PropMaskEnum, unsigned> leaveOut) {
    last_ = nullptr;
    if (!src) return nullptr;
    const bool withHistory = src->GetHistory() && !leaveOut.AnyQ(PROP_HISTORY);
    DuTrans* dst = new DuTrans;
    const int fspan = src->GetFIndSpan(), vspan = src->GetVIndSpan();
    // Ids may have gaps, so the maps are sized by id span and not by record count; an id without a
    // copied record keeps null.
    std::vector<DuFace*> faceMap(size_t(fspan), nullptr);
    std::vector<DuVert*> vertMap(size_t(vspan), nullptr);

    // Records in list order, the hidden chains after the lists (only with the history).
    auto copyVerts = [&](DuVert* first, int count) -> DuVert* {
        if (count <= 0 || !first) return nullptr;
        DuVert* run = dst->AllocVerts(count);
        CopyRecords(first, count, run, vertMap);
        return run;
    };
    auto copyFaces = [&](DuFace* first, int count) -> DuFace* {
        if (count <= 0 || !first) return nullptr;
        DuFace* run = dst->AllocFaces(count);
        CopyRecords(first, count, run, faceMap);
        return run;
    };
    DuVert* vl = copyVerts(src->GetVertList(), src->GetNumVerts());
    DuFace* fl = copyFaces(src->GetFaceList(), src->GetNumFaces());
    VirtHistory* h = withHistory ? src->GetHistory() : nullptr;
    // The history's clone reaches the hidden vertices through vertMap.
    if (h) copyVerts(src->GetFirstHiddenVert(), h->GetHiddenVerts());
    // Hidden faces go into the same map as the live ones, so a slot may lead from either group
    // into the other.
    DuFace* hf = h ? copyFaces(src->GetFirstHiddenFace(), h->GetHiddenFaces()) : nullptr;
    dst->SetVertList(vl, src->GetNumVerts());
    dst->SetFaceList(fl, src->GetNumFaces());
    dst->SetIdSpans(fspan, vspan);

    // Vertex and neighbour slots through the maps; a slot the copy cannot map asks for a relink.
    bool relink = false;
    // Walks the source list and the copied run in step; record i of the run must be the copy of
    // the i-th record from `from`.
    auto fixSlots = [&](DuFace* from, DuFace* to, int count) {
        for (int i = 0; i < count && from; i++, from = from->next) {
            DuFace& f = to[i];
            for (int k = 0; k < 3; k++) {
                DuVert* v = from->v[k];
                f.v[k] = v && v->id >= 0 && v->id < vspan ? vertMap[size_t(v->id)] : nullptr;
                DuEFace* r = from->n[k];
                DuFace* g = r && FaceOf(r)->id >= 0 && FaceOf(r)->id < fspan ? faceMap[size_t(FaceOf(r)->id)]
                                                                             : nullptr;
                // The corner number is kept and only the face is exchanged, so fan cycles and
                // border references keep their shape in the copy.
                f.n[k] = g ? MakeEFace(g, CornerOf(r)) : nullptr;
                // Only live faces ask for a relink, because RelinkMesh walks the face list and
                // would not reach a hidden face.
                if (!g && to == fl) relink = true;
            }
        }
    };
    fixSlots(src->GetFaceList(), fl, src->GetNumFaces());
    if (hf) fixSlots(src->GetFirstHiddenFace(), hf, h->GetHiddenFaces());
    // This needs the face list, the vertex slots and the vertex span of the copy, hence its place
    // after all three are set. It overwrites the neighbour slots of each live face, not just the
    // unmapped ones.
    if (relink) RelinkMesh(*dst);

    // Ids and spans are still those of the source, so arrays indexed by id fit without
    // renumbering.
    dst->verts = src->verts;
    dst->tcoords = src->tcoords;
    dst->tcIdx = src->tcIdx;
    dst->vertColors = src->vertColors;
    dst->faceColors = src->faceColors;
    dst->norms = src->norms;
    dst->parts.list = src->parts.list;
    dst->parts.faceParts = src->parts.faceParts;
    dst->xform = src->xform;
    dst->selected = src->selected;
    dst->propFlags = src->propFlags;
    dst->surfFlags = src->surfFlags;
    dst->required = src->required;
    dst->cacheFlags = src->cacheFlags;
    dst->sceneId = src->sceneId;
    dst->name = src->name;
    dst->bbox = src->bbox;
    dst->bboxValid = src->bboxValid;
    dst->checkValue = src->checkValue;

    if (h) {
        // When Clone gives null the copy simply stays without a history.
        VirtHistory* copy = h->Clone(faceMap.data(), vertMap.data(), nullptr, dst);
        if (copy) dst->SetHistory(copy, true);
    }
    // Aggregates are copied while both objects still use the same ids. Empty slots are skipped.
    for (int i = 0; i < src->NumAggSlots(); i++)
        if (DuTransAgg* a = src->GetAgg(i)) a->Copy(src, dst);
    // Without the history the copy keeps only the live records: compact them.
    if (src->GetHistory() && !withHistory) DuShrink(dst);
    last_ = dst;
    return dst;
}

// The map is keyed by the original texture. If parts 0 and 1 both use T, part 0 clones T to T2 and
// enters the pair, and part 1 then finds T2. A second call on the same copy would look up T2, not
// T, and clone again unless T2 is itself a key.
void CopyTextures(DuTrans* copy, IntMap<TxtInfo*>* map) {
    if (!copy) return;
    IntMap<TxtInfo*> local;
    IntMap<TxtInfo*>& m = map ? *map : local;
    for (int p = 0; p < copy->parts.Count(); p++) {
        ObjPart& part = copy->parts[p];
        for (int t = TXT_TEXTURE; t <= TXT_BUMPMAP; t++) {
            TxtInfo* old = part.GetTxt(TextureType(t));
            if (!old) continue;
            TxtInfo** found = m.Find(old);
            TxtInfo* repl = found ? *found : nullptr;
            // An entry that holds null is treated like a missing one.
            if (!repl) {
                repl = old->Clone();
                m.Add(old, repl);
            }
            part.SetTxt(TextureType(t), repl);
        }
    }
}

void DuTransColl::Flush() {
    // The objects must be deleted while the list still names them. Emptying it afterwards keeps a
    // later Flush, such as the one in the destructor, from deleting them twice.
    if (owns) objs.DeleteAll();
    objs.Empty();
}

} // namespace zel
