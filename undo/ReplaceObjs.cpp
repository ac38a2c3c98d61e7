/*
 * Exchanges objects of a scene and edits their parts or texture coordinates in ways that can be
 * undone. Each operation asks for a smart undo record before the data it covers changes, and skips
 * that change when there is none. Inserting objects and replacing those that have histories both
 * go through ReplaceObjsWithUndo, which prunes the record after the exchange. Some functions hand
 * the record or step to the caller, others file it themselves.
 */
#include "undo/ReplaceObjs.h"

#include "framework/CmdNames.h"
#include "framework/SceneHost.h"
#include "framework/ToolFactory.h"
#include "framework/TxtHost.h"
#include "meshedit/SceneHoleFinder.h"
#include "platform/core/mesh/DuTrans.h"
#include "platform/core/mesh/MeshCopy.h"
#include "platform/core/mesh/ObjParts.h"
#include "undo/IUndoHost.h"
#include "undo/ManyUndoes.h"
#include "undo/ReplaceUndo.h"
#include "undo/UndoArrays.h"
#include "undo/UndoRegistry.h"

#include <cstdint>

namespace zel {

namespace {

// Whether the address-sorted, non-empty `removed` holds `x`: the upper-bound search the callers rely
// on.
template <class T>
bool InSorted(aryptr<T*> removed, T* x) {
    // Narrows to the last entry whose address is not above the key, or to index 0 when all are
    // above. For addresses 10, 20, 30 and key 20, lo goes from 0 to 1, hi from 3 to 2, and entry 1
    // is compared. An empty array would still read entry 0, so the caller checks the count first.
    int lo = 0, hi = removed.Count();
    const auto key = reinterpret_cast<std::uintptr_t>(x);
    while (hi > lo + 1) {
        const int mid = (lo + hi) / 2;
        if (reinterpret_cast<std::uintptr_t>(removed[mid]) > key)
            hi = mid;
        else
            lo = mid;
    }
    return removed[lo] == x;
}

template <class T, class List>
void ReplaceIn(List& list, aryptr<T*> removed, aryptr<T*> added) {
    if (removed.Count() > 0 && list.Count() > 0) {
        // Compacts in place: `kept` never passes `i`, so no unread entry is overwritten and the
        // survivors keep their order. The added entries follow at the end, without a check for
        // duplicates.
        int kept = 0;
        for (int i = 0; i < list.Count(); ++i) {
            T* x = list[i];
            if (InSorted(removed, x)) continue;
            list[kept++] = x;
        }
        list.SetCount(kept);
    }
    GrowFor(list, added.Count());
    for (T* x : added)
        list.Add(x);
}

// Allocates a new tool id on every call, so the callers below hold the result in a function-local
// static.
int MakeCommand(const char* name) {
    const int id = AllocToolID();
    CmdInfo* info = GetCmdNames()->AddCommand(id, cstring(name));
    info->display_name = name;
    return id;
}

void MoveBy(DuTrans* obj, const FVector& offset) {
    CTransform t = obj->GetTransform();
    t.trans += offset;
    obj->SetTransform(t);
}

// Moves the new objects into free space beside the recorded ones.
void Place(SceneHoleFinder& finder, aryptr<DuTrans*> objs, bool asGroup) {
    // One box around the whole group gives one offset, so its objects keep their positions
    // relative to each other. An object with an empty box moves along with the group, but stays
    // put when objects are placed singly.
    if (asGroup) {
        TVBBox<float> all;
        for (DuTrans* obj : objs)
            all.Add(SceneHoleFinder::GetXFormedBBox(obj));
        if (all.EmptyQ()) return;
        const FVector offset = finder.Accomodate(all);
        for (DuTrans* obj : objs)
            MoveBy(obj, offset);
        return;
    }
    for (DuTrans* obj : objs) {
        const TVBBox<float> box = SceneHoleFinder::GetXFormedBBox(obj);
        if (!box.EmptyQ()) MoveBy(obj, finder.Accomodate(box));
    }
}

} // namespace

void ReplaceObjs(PtrTAry<DuTrans>& list, aryptr<DuTrans*> removed, aryptr<DuTrans*> added) {
    ReplaceIn<DuTrans>(list, removed, added);
}

void ReplaceSceneElems(TAry<SceneElem*>& list, aryptr<SceneElem*>& removed, aryptr<SceneElem*>& added) {
    ReplaceIn<SceneElem>(list, removed, added);
}

int GetDeleteHistoriesCmdID() {
    static const int id = MakeCommand("Delete Histories");
    return id;
}

int GetSplitTxtCoordsCmdID() {
    static const int id = MakeCommand("Split Texture Coordinates");
    return id;
}

temp_refptr<ObjUndo> ReplaceObjsWithUndo(SceneHost* host, aryptr<DuTrans*> removed, aryptr<DuTrans*> added) {
    // The record must exist before the exchange and is pruned after it. A null result therefore
    // has two sources: no record to begin with, or a pruning that kept nothing.
    temp_refptr<ObjUndo> rec = CreateSmartUndo(host, aryptr<DuTrans*>(), OBJ_REPLACE);
    // Without a record the objects that left would belong to nobody: replace nothing.
    if (!rec) return rec;
    host->ReplaceSceneObjs(removed, added);
    return rec->RemoveUnchanged();
}

temp_refptr<IUndoInfo> InsertAndPlaceObjs(SceneHost* host, aryptr<DuTrans*> objs, bool deselect,
                                          bool placeAsGroup) {
    TAry<DuTrans*> present;
    // Taken before the insertion, so the finder and the deselection see only the objects already
    // there.
    host->GetObjs(present, false, OBJ_NONE);
    refptr<ManyUndoes> step(CreateManyUndoes());

    SceneHoleFinder finder;
    for (DuTrans* obj : present)
        finder.Add(SceneHoleFinder::GetXFormedBBox(obj));
    Place(finder, objs, placeAsGroup);

    refptr<ObjUndo> selection;
    if (deselect) {
        selection = CreateSmartUndo(host, aryptr<DuTrans*>(present), OBJ_SELECT);
        // The others' selection changes only when it can be taken back.
        if (selection) {
            for (DuTrans* obj : present)
                obj->selected = 0;
            step->Add(selection.get());
        }
    }
    for (DuTrans* obj : objs)
        obj->selected = 1;

    host->FitToScreen();
    step->Add(CreateFitToScreenUndo(host));

    refptr<ObjUndo> insert(ReplaceObjsWithUndo(host, aryptr<DuTrans*>(), objs));
    if (!insert && objs.Count() > 0) {
        // Not inserted (nothing could record it): no step, and the others as they were.
        if (selection) selection->Undo(false);
        return temp_refptr<IUndoInfo>();
    }
    step->Add(insert.get());
    return step->Simplify();
}

bool DeleteHistories(SceneHost* host, bool selectedOnly) {
    if (host->CountObjs(selectedOnly, QFlags<_PropMaskEnum, unsigned int>(PROP_HISTORY)) == 0) return false;
    TAry<DuTrans*> objs;
    host->GetObjs(objs, selectedOnly, OBJ_REPLACE);
    TAry<DuTrans*> removed, added;
    for (DuTrans* obj : objs) {
        if (!obj->GetHistory()) continue;
        DupTrans dup;
        removed.Add(obj);
        added.Add(dup.DoCopy(obj, QFlags<_PropMaskEnum, unsigned int>(PROP_HISTORY)));
    }
    const int cmd = GetDeleteHistoriesCmdID();
    temp_refptr<ObjUndo> rec = ReplaceObjsWithUndo(host, aryptr<DuTrans*>(removed), aryptr<DuTrans*>(added));
    if (!rec) {
        // Nothing was replaced (or nothing could be recorded): the copies belong to nobody.
        for (DuTrans* copy : added)
            delete copy;
        return false;
    }
    host->GetUndoHost()->AddUndo(rec.get(), cmd);
    return true;
}

bool MakeTxtCoordsPerPart(SceneHost* host, bool selectedOnly) {
    if (!host) return false;
    // Files an undo step of its own, and its result is ignored here. It runs before the object
    // lists are fetched because it can replace the very objects they would hold.
    DeleteHistories(host, selectedOnly);

    TAry<DuTrans*> objs;
    host->GetObjs(objs, selectedOnly, OBJ_NONE);
    if (AreTcIdxPerPart(aryptr<DuTrans* const>(objs), nullptr)) return false;

    TAry<DuTrans*> list;
    host->GetObjs(list, selectedOnly, OBJ_TEXTURE_COORDS);
    TAry<uint8_t> perPart;
    if (AreTcIdxPerPart(aryptr<DuTrans* const>(list), &perPart)) return false;
    // Keeps only the objects still to be split: flags 1, 0, 1 for objects A, B, C leave just B. An
    // object without a flag entry is kept.
    int kept = 0;
    for (int i = 0; i < list.Count(); ++i)
        if (!(i < perPart.Count() && perPart[i])) list[kept++] = list[i];
    list.SetCount(kept);

    temp_refptr<ObjUndo> rec = CreateSmartUndo(host, aryptr<DuTrans*>(list), OBJ_TEXTURE_COORDS);
    // A change that nothing could take back is not made.
    if (!rec) return false;
    for (DuTrans* obj : list)
        MakeTcIdxPerPart(obj);
    const int cmd = GetSplitTxtCoordsCmdID();
    return bool(rec->AddIt(true, cmd));
}

temp_refptr<ObjUndo> AddSceneTexturesWithUndo(SceneHost* host, DuTrans* obj, bool replace) {
    if (!obj || obj->parts.Count() == 0) return temp_refptr<ObjUndo>();
    host->PrepareChannels(OBJ_PART_DATA);
    ITxtHost* txtHost = host->GetTxtHost();
    DuTrans* target = txtHost ? txtHost->GetTxtObject() : nullptr;
    if (!target) return temp_refptr<ObjUndo>();
    // Made before the parts are emptied or appended to, so that it covers the target's earlier
    // parts. It is returned unpruned and unfiled; both are left to the caller.
    temp_refptr<ObjUndo> rec = CreateSmartUndo(host, aryptr<DuTrans*>(&target, 1), OBJ_PART_DATA);
    if (!rec) return rec;
    TAry<ObjPart>& parts = target->parts.list;
    if (replace) parts.Empty();
    GrowFor(parts, obj->parts.Count());
    for (int i = 0; i < obj->parts.Count(); ++i)
        parts.Add(ObjPart(obj->parts.list[i]));
    return rec;
}

} // namespace zel
