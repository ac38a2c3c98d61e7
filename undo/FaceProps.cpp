#include "undo/FaceProps.h"

#include "framework/SceneHost.h"
#include "platform/core/RefPtr.h"
#include "platform/core/mesh/DuTrans.h"
#include "platform/core/mesh/MeshCopy.h"
#include "undo/IUndoHost.h"
#include "undo/PartMask.h"
#include "undo/PartSel.h"
#include "undo/ReplaceObjs.h"
#include "undo/UndoRegistry.h"
#include "undo/VertSel.h"

#include <memory>
#include <vector>

namespace zel {

namespace {

// The value handed to GetPartSel by every caller.
constexpr int kPartsArg = 2;
// PartSel selectors: selected or touching a selected vertex; every face without FACE_UNSELECTABLE.
constexpr int kSelectedFaces = 4;
constexpr int kUnflaggedFaces = 1;
// The progressive history as an object property (CountObjs, DupTrans::DoCopy).
constexpr unsigned kHistoryProp = 1;

int Selector(bool selectedOnly) {
    return selectedOnly ? kSelectedFaces : kUnflaggedFaces;
}

// Stage 5: with a selection, objects carrying a history are replaced by copies without one; the
// copies take their places in `list`. Answers nothing; the replace record is filed at once.
void ReplaceHistoryObjs(SceneHost* host, IUndoHost* undoHost, TAry<DuTrans*>& list) {
    TAry<DuTrans*> olds, copies;
    for (DuTrans*& o : list) {
        if (!o->HasHistoryQ()) continue;
        DupTrans dup;
        DuTrans* copy = dup.DoCopy(o, QFlags<_PropMaskEnum, unsigned>(kHistoryProp));
        if (!copy) continue;
        olds.Add(o);
        copies.Add(copy);
        o = copy;
    }
    temp_refptr<ObjUndo> rec = ReplaceObjsWithUndo(host, olds.View(), copies.View());
    if (!rec && !copies.EmptyQ()) {
        // Nothing was replaced: edit the objects themselves and drop the copies nobody holds.
        for (DuTrans*& o : list) {
            const int k = copies.Find(o);
            if (k >= 0) {
                o = olds[k];
                delete copies[k];
            }
        }
        return;
    }
    if (rec && undoHost) undoHost->AddUndo(rec.get(), 0);
}

// Gives face ids of `faces` the part index k, growing the per-face indices to the face span.
void WritePartIndex(DuTrans* obj, aryptr<DuFace*> faces, int k) {
    TAry<uint32_t>& idx = obj->parts.faceParts;
    if (idx.Count() < obj->GetFIndSpan()) idx.SetCount(obj->GetFIndSpan());
    for (DuFace* f : faces)
        if (f->id >= 0 && f->id < idx.Count()) idx[f->id] = uint32_t(k);
}

// Stage 7: sets the properties on one object's affected faces; answers whether a part changed.
bool SetObjProperties(DuTrans* obj, const ObjPart& props, const PartMask& mask, bool anySel) {
    if (!AreTcIdxPerPart(obj)) MakeTcIdxPerPart(obj);
    PartSel* ps = GetPartSel(obj, kPartsArg);
    const int n = obj->parts.Count();
    bool changed = false;
    for (int i = 0; i < n; ++i) {
        if (Compatible(obj->parts[i], props, mask)) continue;
        const bool whole = anySel ? ps->AllFacesTouchedQ(i) : ps->NoFlaggedFacesQ(i);
        if (whole) {
            CopyPropsToFrom(obj->parts[i], props, mask);
            changed = true;
            continue;
        }
        aryptr<DuFace*> faces = ps->GetFaces(i, Selector(anySel));
        if (faces.EmptyQ()) continue;
        const int k = obj->parts.Count();
        ObjPart& p = obj->parts.AddPart();
        const ObjPart& old = obj->parts[i]; // looked up again: AddPart may move the parts
        const PartMask keep(uint16_t(PART_ALL_PROPS & ~mask.GetBits() & ~PART_SCENE_ID));
        CopyPropsToFrom(p, old, keep);
        CopyPropsToFrom(p, props, mask);
        if (p.GetTxt(TXT_TEXTURE) == old.GetTxt(TXT_TEXTURE))
            WritePartIndex(obj, faces, k);
        else
            AssignToPartAndMap(obj, aryptr<DuFace* const>(faces.Items(), faces.Count()), k);
        changed = true;
    }
    if (changed) {
        obj->parts.ShrinkParts();
        // Faces moved between parts: the cached face lists no longer hold.
        InvalidatePartSel(obj, false);
    }
    return changed;
}

} // namespace

void SetSelectedFacesProperties(SceneHost* host, const ObjPart& props, const PartMask& mask, int cmdId) {
    if (!host) return;
    // 1-2. The channels and the objects.
    const ObjMask c = OBJ_MATERIAL_ID | OBJ_TEXTURE_COORDS | OBJ_PART_DATA;
    const QFlags<_PropMaskEnum, unsigned> historyProp(kHistoryProp);
    const ObjMask collect = host->CountObjs(true, historyProp) > 0 ? c | OBJ_REPLACE : c;
    TAry<DuTrans*> list;
    host->GetObjs(list, true, collect);
    // 3. With a selection somewhere, only the objects that have one.
    const bool anySel = AnyVertsOrFacesSelectedQ(list.View());
    if (anySel) {
        TAry<DuTrans*> kept;
        for (DuTrans* o : list)
            if (AnyVertsOrFacesSelectedQ(o)) kept.Add(o);
        list.Swap(kept);
    }
    // 4. The group.
    IUndoHost* undoHost = host->GetUndoHost();
    refptr<IUndoInfo> marker(undoHost ? undoHost->BeginGroup() : nullptr);
    // 5. Objects with a history are replaced by copies.
    if (anySel) ReplaceHistoryObjs(host, undoHost, list);
    // 6-7. The record, then the change.
    temp_refptr<ObjUndo> r = CreateSmartUndo(host, list.View(), c);
    for (DuTrans* o : list)
        SetObjProperties(o, props, mask, anySel);
    // 8-10. File the record and close the group.
    if (r) r->AddIt(true, 0);
    if (undoHost) undoHost->MergeFrom(marker.get(), cmdId);
}

const ObjMask ChannelsForSetProperties(DuTrans* obj, const ObjPart& props, const PartMask& mask,
                                       bool selectedOnly) {
    if (selectedOnly && !AnyVertsOrFacesSelectedQ(obj)) return OBJ_NONE;
    PartSel* ps = GetPartSel(obj, kPartsArg);
    uint16_t changed = 0;
    for (int i = 0; i < obj->parts.Count(); ++i) {
        const int n = ps->CountFaces(i, Selector(selectedOnly));
        if (n == 0) continue;
        const uint16_t d = uint16_t(mask.GetBits() & ~GetCompatibleMask(props, obj->parts[i]).GetBits());
        if (d == 0) continue;
        changed |= n != ps->NumFaces(i) ? uint16_t(PART_LIST) : d;
    }
    if (changed == 0) return OBJ_NONE;
    ObjMask result = obj->HasHistoryQ() ? OBJ_REPLACE : OBJ_NONE;
    if (changed & PART_LIST) {
        result |= OBJ_MATERIAL_ID | OBJ_PART_DATA;
        if (!AreTcIdxPerPart(obj)) result |= OBJ_TEXTURE_COORDS;
    } else {
        result |= PartMaskToObjMask(PartMask(changed));
    }
    return result;
}

const ObjMask ChannelsForSetProperties(aryptr<DuTrans*> objs, const ObjPart& props, const PartMask& mask) {
    const bool selectedOnly = AnyVertsOrFacesSelectedQ(objs);
    ObjMask result = OBJ_NONE;
    for (DuTrans* o : objs)
        result |= ChannelsForSetProperties(o, props, mask, selectedOnly);
    return result;
}

} // namespace zel
