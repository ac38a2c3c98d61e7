/*
 * Runs a list of child undo records as one record over a shared object list. Add fills the
 * children first and AddObjs then hands them the objects, so a child added later gets none until
 * the next AddObjs. Undo, Redo and Restore bracket the children's runs with a single PrepareObjs
 * and a single NotifyHost. RemoveUnchanged prunes this record itself, while Simplify builds a
 * reduced one beside it.
 */
#include "undo/ManyObjUndoes.h"

#include "platform/core/Guid.h"
#include "undo/UndoArrays.h"

namespace zel {

GUID const IID_ManyObjUndoes = {0xA936CCF8, 0x8A1D, 0x47A7, {0xAC, 0xB2, 0xCB, 0x7D, 0x3B, 0xD4, 0x86, 0x3A}};

void ManyObjUndoesImpl::AddMemUsage(double& used, double& allocated, double& blocks) {
    AddArrayUsage(children, used, allocated, blocks);
    for (int i = 0; i < children.Count(); ++i) {
        // With two references the share is 0.5: a child reporting 100 used bytes adds 4 + 50 here.
        double share = UndoShare(children[i]);
        used += 8 * share;
        allocated += 8 * share;
        blocks += share;
        // Summed apart from the running totals, since only the child's own figures may be scaled
        // by its share.
        double childUsed = 0, childAllocated = 0, childBlocks = 0;
        children[i]->AddMemUsage(childUsed, childAllocated, childBlocks);
        used += childUsed * share;
        allocated += childAllocated * share;
        blocks += childBlocks * share;
    }
}

void ManyObjUndoesImpl::Undo(bool notify) {
    if (notify) PrepareObjs(host, GetChannels());
    // A later child may build on what an earlier one changed, so it has to be taken back first.
    for (int i = children.Count() - 1; i >= 0; --i)
        children[i]->Undo(false);
    if (notify) NotifyHost();
}

void ManyObjUndoesImpl::Redo(bool notify) {
    if (notify) PrepareObjs(host, GetChannels());
    for (int i = 0; i < children.Count(); ++i)
        children[i]->Redo(false);
    if (notify) NotifyHost();
}

void ManyObjUndoesImpl::Restore(bool notify) {
    if (notify) PrepareObjs(host, GetChannels());
    for (int i = 0; i < children.Count(); ++i)
        children[i]->Restore(false);
    if (notify) NotifyHost();
}

temp_refptr<ObjUndo> ManyObjUndoesImpl::RemoveUnchanged() {
    RefTAry<ObjUndo> kept;
    for (int i = 0; i < children.Count(); ++i) {
        temp_refptr<ObjUndo> pruned = children[i]->RemoveUnchanged();
        if (pruned) kept.Add(pruned.get());
    }
    // After the swap kept holds the old list, so freeing it drops the references to children that
    // pruned themselves away.
    children.Swap(kept);
    kept.Free();
    if (children.Count() == 0) return temp_refptr<ObjUndo>();
    if (children.Count() == 1) return temp_refptr<ObjUndo>(children[0]);
    return temp_refptr<ObjUndo>(this);
}

temp_refptr<ObjUndo> ManyObjUndoesImpl::Simplify() {
    temp_refptr<ManyObjUndoesImpl> simple(new ManyObjUndoesImpl(host));
    for (int i = 0; i < objects.Count(); ++i)
        simple->objects.Add(objects[i]);
    for (int i = 0; i < children.Count(); ++i) {
        temp_refptr<ObjUndo> child = children[i]->Simplify();
        if (child) simple->Add(child.get());
    }
    if (simple->children.Count() == 0) return temp_refptr<ObjUndo>();
    // The result takes its own reference to the child, which therefore outlives simple, released
    // on return.
    if (simple->children.Count() == 1) return temp_refptr<ObjUndo>(simple->children[0]);
    return temp_refptr<ObjUndo>(simple.get());
}

ObjMask ManyObjUndoesImpl::GetChannels() {
    ObjMask all = OBJ_NONE;
    for (int i = 0; i < children.Count(); ++i)
        all = all | children[i]->GetChannels();
    return all;
}

void ManyObjUndoesImpl::NoAnimation() {
    for (int i = 0; i < children.Count(); ++i)
        children[i]->NoAnimation();
}

void ManyObjUndoesImpl::AddObjs(DuTrans** objs, int count) {
    // Objects already held are not appended again, so that a second call gives no child an object
    // twice (each child skips the objects it holds).
    IBitSet skip(count > 0 ? count : 0);
    MarkHeldObjs(GetObjs(), objs, count, skip);
    for (int i = 0; i < count; ++i)
        if (!skip.Get(i)) objects.Add(objs[i]);
    // The whole list goes out, not just the new objects: with A, B held and B, C given, every
    // child receives A, B, C.
    for (int i = 0; i < children.Count(); ++i)
        children[i]->AddObjs(objects.Items(), objects.Count());
}

void ManyObjUndoesImpl::NotifyHost() {
    // One notice covers every child; Replace is announced by the scene change itself.
    NotifyObjs(host, objects, GetChannels() & ~OBJ_REPLACE);
}

void ManyObjUndoesImpl::Add(ObjUndo* rec) {
    if (rec) children.Add(rec);
}

void* ManyObjUndoesImpl::CastTo(const GUID& iid) {
    // The cast fixes which base the void pointer stands for, so callers must cast it back to
    // ManyObjUndoes.
    return iid == IID_ManyObjUndoes ? static_cast<ManyObjUndoes*>(this) : nullptr;
}

aryptr<DuTrans*> ManyObjUndoesImpl::GetObjs() const {
    return aryptr<DuTrans*>(const_cast<DuTrans**>(objects.Items()), objects.Count());
}

temp_refptr<ManyObjUndoes> CreateManyObjUndoes(SceneHost* host) {
    return temp_refptr<ManyObjUndoes>(new ManyObjUndoesImpl(host));
}

} // namespace zel
