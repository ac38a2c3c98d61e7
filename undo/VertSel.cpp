/*
 * Offers the selection queries and edits as free functions over the selection aggregate of each
 * object. Reads go through GetWeights or AnyFacesSelectedQ, which validate stale state first. The
 * selection edits change weights or face flags and then call SelChanged, so the next read derives
 * everything anew. The flags, the channel and its undo creator are set up by a link in the
 * executable-init chain.
 */
#include "undo/VertSel.h"

#include "framework/Chains.h"
#include "platform/core/FuncChain.h"
#include "undo/UndoRegistry.h"
#include "undo/VertSelImpl.h"

#include <cmath>

namespace zel {

int ANY_VERT_SELECTED = 0;
int FACE_SELECTED = 0;

namespace {

// Sets the count of `w` to n, the capacity to exactly n when it must grow.
void SizeExactly(TAry<float>& w, int n) {
    if (n > w.Count() && n > w.Capacity()) w.Reserve(n);
    w.SetCount(n);
}

template <class Pred>
bool AnyOf(aryptr<DuTrans*> objs, Pred pred) {
    // Stops at the first object that matches; an empty list gives false.
    for (DuTrans* o : objs)
        if (pred(o)) return true;
    return false;
}

ObjUndo* CreateAnimatedVertSelUndo(SceneHost* host) {
    // The registry's creator type takes only the host, so this wrapper fixes the animate argument
    // to true.
    return CreateVertSelUndo(host, true);
}

// The start-up link, in this order: the two face flags, the channel, its undo creator.
void InitVertSel() {
    ANY_VERT_SELECTED = int(DuTriang::StaticAllocFaceFlag(1));
    FACE_SELECTED = int(DuTriang::StaticAllocFaceFlag(1));
    RegisterObjUndo(GetVertSelChannel(), &CreateAnimatedVertSelUndo);
}

// Loading only links the function in; it runs when the host runs that chain. Its undo entry
// therefore does not come through the custom-undo chain, and its place in the registry depends on
// when this one is run.
FuncChainLink gVertSelInitLink(GetExeInitFuncChain(), &InitVertSel);

} // namespace

ObjMask GetVertSelChannel() {
    static const ObjMask mask = GetObjChannels().Alloc("Vertex Selection");
    return mask;
}

VertSel* GetVertSel(DuTrans* obj) {
    return VertSelImpl::GetOrCreate(obj);
}

VertSel* CreateVertSel(DuTrans* obj) {
    VertSel* vs = GetVertSel(obj);
    TAry<float>& w = vs->GetWeights();
    // The all-zero array made here lasts only until the next validation of stale state, which
    // empties it again. A caller should write its weights first and then call SelChanged.
    if (w.EmptyQ()) SizeExactly(w, obj->GetMaxVerts());
    return vs;
}

void ValidateVertSel(DuTrans* obj) {
    GetVertSel(obj)->UpdateFaceFlags();
}

bool AnyVertsSelectedQ(DuTrans* obj) {
    return GetVertSel(obj)->GetWeights().Count() == obj->GetMaxVerts();
}

bool AnyVertsSelectedQ(aryptr<DuTrans*> objs) {
    return AnyOf(objs, [](DuTrans* o) { return AnyVertsSelectedQ(o); });
}

bool AnyFacesSelectedQ(DuTrans* obj) {
    return GetVertSel(obj)->AnyFacesSelectedQ();
}

bool AnyFacesSelectedQ(aryptr<DuTrans*> objs) {
    return AnyOf(objs, [](DuTrans* o) { return AnyFacesSelectedQ(o); });
}

bool AnyVertsOrFacesSelectedQ(DuTrans* obj) {
    return AnyFacesSelectedQ(obj) || AnyVertsSelectedQ(obj);
}

bool AnyVertsOrFacesSelectedQ(aryptr<DuTrans*> objs) {
    return AnyOf(objs, [](DuTrans* o) { return AnyVertsOrFacesSelectedQ(o); });
}

int GetNumSelVerts(DuTrans* obj) {
    int n = 0;
    for (float w : GetVertSel(obj)->GetWeights())
        if (w != 0.0f && !std::isnan(w)) ++n;
    return n;
}

void DeselectVertsAndFaces(DuTrans* obj) {
    VertSel* vs = GetVertSel(obj);
    vs->GetWeights().Empty();
    const uint32_t sel = uint32_t(FACE_SELECTED);
    ForEachSelFace(obj, [&](DuFace* f) { f->flags &= ~sel; });
    // Comes after both edits, since a validation in between would mark half-changed state as
    // current. ANY_VERT_SELECTED is not cleared here: the next validation finds the weights empty
    // and clears it.
    vs->SelChanged();
}

void SelectVertsFromFaces(DuTrans* obj) {
    VertSel* vs = GetVertSel(obj);
    TAry<float>& w = vs->GetWeights();
    const int n = obj->verts.Count();
    SizeExactly(w, n);
    for (float& x : w)
        x = 1.0f;
    // With triangle (0,1,2) selected and (2,1,3) not, the weights start as 1,1,1,1 and the second
    // face zeroes 2, 1 and 3, so only vertex 0 stays selected.
    for (DuFace* f = obj->GetFaceList(); f; f = f->next) {
        if (f->flags & uint32_t(FACE_SELECTED)) continue;
        for (const DuVert* v : f->v)
            if (v && v->id >= 0 && v->id < n) w[v->id] = 0.0f;
    }
    vs->SelChanged();
}

void SelectFacesFromVerts(DuTrans* obj) {
    VertSel* vs = GetVertSel(obj);
    // This call also validates, which brings ANY_VERT_SELECTED up to date for the loop below;
    // without it the loop could read stale flags.
    if (vs->AnyFacesSelectedQ()) return;
    int set = 0;
    for (DuFace* f = obj->GetFaceList(); f; f = f->next)
        if (f->flags & uint32_t(ANY_VERT_SELECTED)) {
            f->flags |= uint32_t(FACE_SELECTED);
            ++set;
        }
    // The cached answer that no face is selected is now out of date; if nothing was set, it still
    // holds.
    if (set > 0) vs->SelChanged();
}

} // namespace zel
