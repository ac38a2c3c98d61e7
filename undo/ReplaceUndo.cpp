/*
 * Remembers a change of the scene's object set as the difference between two snapshots and replays
 * it by exchanging two groups of objects. The constructor takes the first snapshot, so the record
 * must exist before the scene is changed; RemoveUnchanged takes the second and reduces both to
 * what left and what came. Undo and Redo then share Exchange with the groups in opposite order.
 * The flag `done` tells which group is outside the scene, and so which one the destructor deletes.
 * A second, stateless record only passes on the "Fit To Screen" notice.
 */
#include "undo/ReplaceUndo.h"

#include <algorithm>
#include <functional>

#include "framework/SceneHost.h"
#include "platform/core/mesh/DuTrans.h"
#include "texture/TxtLists.h"
#include "undo/UndoArrays.h"
#include "undo/UndoRegistry.h"

namespace zel {

namespace {

void SortByAddress(TAry<DuTrans*>& objs) {
    std::sort(objs.begin(), objs.end(), std::less<DuTrans*>());
}

// The objects of sorted `objs` that are not in sorted `other`, in sorted order.
TAry<DuTrans*> Without(const TAry<DuTrans*>& objs, const TAry<DuTrans*>& other) {
    // Both inputs must already be sorted by the same std::less order, because the lookup is a
    // binary search.
    TAry<DuTrans*> out;
    for (DuTrans* obj : objs)
        if (!std::binary_search(other.begin(), other.end(), obj, std::less<DuTrans*>())) out.Add(obj);
    return out;
}

void DeleteAll(TAry<DuTrans*>& objs) {
    for (DuTrans* obj : objs)
        delete obj;
}

} // namespace

// ---- ObjReplaceUndo

ObjReplaceUndo::ObjReplaceUndo(SceneHost* sceneHost) : RefCounted<ObjUndo>(sceneHost) {
    if (host) host->GetObjs(before, false, OBJ_NONE);
}

ObjReplaceUndo::~ObjReplaceUndo() {
    // Before finalising, `before` is the live scene and `after` empty: nothing is owned.
    if (finalized) DeleteAll(done ? before : after);
    before.Free();
    after.Free();
}

void ObjReplaceUndo::AddMemUsage(double& used, double& allocated, double& blocks) {
    AddArrayUsage(before, used, allocated, blocks);
    AddArrayUsage(after, used, allocated, blocks);
    if (!finalized) return;
    for (DuTrans* obj : done ? before : after)
        if (obj) obj->AddMemUsage(used, allocated, blocks);
}

// With A, B, C noted at construction and B, C, D found now, `before` ends as A and `after` as D.
// Later calls keep these groups and take no new snapshot.
temp_refptr<ObjUndo> ObjReplaceUndo::RemoveUnchanged() {
    if (!finalized) {
        finalized = true;
        done = true;
        if (host) host->GetObjs(after, false, OBJ_NONE);
        SortByAddress(before);
        SortByAddress(after);
        TAry<DuTrans*> left = Without(before, after);
        TAry<DuTrans*> came = Without(after, before);
        before.Swap(left);
        after.Swap(came);
    }
    // With a null host both snapshots stay empty, so the record is dropped here.
    if (before.EmptyQ() && after.EmptyQ()) return temp_refptr<ObjUndo>();
    FlushRendererInfo(before, after);
    return temp_refptr<ObjUndo>(this);
}

void ObjReplaceUndo::Undo(bool notify) {
    if (!finalized && !RemoveUnchanged()) return;
    if (!done) return;
    // Flipped before the exchange, so a nested Undo during the host's callbacks returns at the
    // check above.
    done = false;
    Exchange(after, before, notify);
}

void ObjReplaceUndo::Redo(bool notify) {
    // Unfinalised, `before` still holds the whole scene: swapping it out would take every object
    // out of the scene and into this record.
    if (!finalized || done) return;
    done = true;
    Exchange(before, after, notify);
}

void ObjReplaceUndo::Exchange(TAry<DuTrans*>& out, TAry<DuTrans*>& in, bool notify) {
    if (host) {
        // Channels are prepared while the outgoing objects are still in the scene.
        if (notify) host->PrepareChannels(OBJ_REPLACE);
        host->ReplaceSceneObjs(out, in);
    }
    FlushRendererInfo(out, in);
}

void ObjReplaceUndo::Restore(bool notify) {
    if (done) Undo(notify);
}

void ObjReplaceUndo::AddObjs(DuTrans**, int) {}

void ObjReplaceUndo::NotifyHost() {}

// ---- FitToScreenUndo

void FitToScreenUndo::Undo(bool notify) {
    if (notify) NotifyHost();
}

void FitToScreenUndo::Redo(bool notify) {
    if (notify) NotifyHost();
}

ObjMask FitToScreenUndo::GetChannels() {
    return GetFitToScreenChannel();
}

void FitToScreenUndo::NotifyHost() {
    if (host) host->NotifyChannelsChanged(nullptr, GetChannels());
}

// ---- creators

ObjUndo* CreateObjReplaceUndo(SceneHost* host) {
    return new ObjReplaceUndo(host);
}

ObjUndo* CreateFitToScreenUndo(SceneHost* host) {
    return new FitToScreenUndo(host);
}

} // namespace zel
