#include "undo/ObjActionRecorderImpl.h"

#include "platform/core/RefPtr.h"
#include "platform/core/mesh/DuTrans.h"
#include "platform/core/mesh/MeshTopology.h"
#include "undo/ObjUndo.h"
#include "undo/UndoArrays.h"
#include "undo/VertSel.h"

#include <utility>

namespace zel {

namespace {

// ---- value actions -------------------------------------------------------------------------------
// The arrays the value members edit, with their channels: one row per member.
struct TxtCoordSlot {
    static TAry<FPoint>& Array(DuTrans* o) { return o->tcoords; }
    static ObjMask Channel() { return OBJ_TEXTURE_COORDS; }
};
struct SmoothIdSlot {
    static TAry<uint32_t>& Array(DuTrans* o) { return o->norms.smoothIds; }
    static ObjMask Channel() { return OBJ_NORMALS; }
};
struct MatIdSlot {
    static TAry<uint32_t>& Array(DuTrans* o) { return o->parts.faceParts; }
    static ObjMask Channel() { return OBJ_MATERIALS; }
};
struct TxtCoordIdxSlot {
    static TAry<IVector>& Array(DuTrans* o) { return o->tcIdx; }
    static ObjMask Channel() { return OBJ_TEXTURE_COORDS; }
};
struct NormIdxSlot {
    static TAry<IVector>& Array(DuTrans* o) { return o->norms.normIdx; }
    static ObjMask Channel() { return OBJ_NORMALS; }
};
struct FaceColorSlot {
    static TAry<FVector>& Array(DuTrans* o) { return o->faceColors; }
    static ObjMask Channel() { return OBJ_COLORS; }
};
struct VertColorSlot {
    static TAry<FVector>& Array(DuTrans* o) { return o->vertColors; }
    static ObjMask Channel() { return OBJ_COLORS; }
};
struct CoordSlot {
    static TAry<FVector>& Array(DuTrans* o) { return o->verts; }
    static ObjMask Channel() { return OBJ_GEOMETRY; }
};
// The weights as they are: actions replay on the raw array (validation could empty it midway).
struct WeightSlot {
    static TAry<float>& Array(DuTrans* o) { return GetVertSel(o)->GetWeightsRaw(); }
    static ObjMask Channel() { return GetVertSelChannel(); }
};

// {index, value}: with an index the action swaps its value with the entry, with -1 it appends its
// value on Redo and drops the last entry on Undo. One action thus toggles in both directions.
template <class V, class Slot>
class ValueAction final : public ObjAction {
public:
    static const CtorInfo& Info() {
        static const CtorInfo info = MakeActionCtorInfo<ValueAction>();
        return info;
    }
    void Redo(DuTrans* obj) override {
        TAry<V>& a = Slot::Array(obj);
        if (index == a.Count()) index = -1;
        if (index < 0)
            a.Add(value);
        else if (index < a.Count())
            std::swap(value, a[index]);
    }
    void Undo(DuTrans* obj) override {
        TAry<V>& a = Slot::Array(obj);
        if (index < 0) {
            if (!a.EmptyQ()) a.SetCount(a.Count() - 1);
        } else if (index < a.Count()) {
            std::swap(value, a[index]);
        }
    }
    void GetCtorInfo(CtorInfo& info) override { info = Info(); }
    ObjMask GetChannels() override { return Slot::Channel(); }
    void Notify(void*) override {}
    void AddMemUsage(double&, double&, double&) override {}

    int32_t index = -1;
    V value{};
};

// Appends its value on Redo, drops the last entry on Undo.
template <class V, class Slot>
class AppendAction final : public ObjAction {
public:
    static const CtorInfo& Info() {
        static const CtorInfo info = MakeActionCtorInfo<AppendAction>();
        return info;
    }
    void Redo(DuTrans* obj) override { Slot::Array(obj).Add(value); }
    void Undo(DuTrans* obj) override {
        TAry<V>& a = Slot::Array(obj);
        if (!a.EmptyQ()) a.SetCount(a.Count() - 1);
    }
    void GetCtorInfo(CtorInfo& info) override { info = Info(); }
    ObjMask GetChannels() override { return Slot::Channel(); }
    void Notify(void*) override {}
    void AddMemUsage(double&, double&, double&) override {}

    V value{};
};

// ---- structural actions --------------------------------------------------------------------------
// The base of the actions of one class: its CtorInfo, an empty hook and no memory of its own.
template <class T, class Base = ObjAction>
class SimpleAction : public Base {
public:
    static const CtorInfo& Info() {
        static const CtorInfo info = MakeActionCtorInfo<T>();
        return info;
    }
    void GetCtorInfo(CtorInfo& info) override { info = Info(); }
    void Notify(void*) override {}
    void AddMemUsage(double&, double&, double&) override {}
};

// A vertex (face) added at the head of its list: Undo unlinks the head, Redo links the record at the
// head again. The id span the addition widened narrows again on Undo (so that the next id and the
// per-id arrays agree again) and widens again on Redo. Out of the mesh while undone: Dispose of an
// undone recording frees it.
class NewVertAction final : public SimpleAction<NewVertAction, DisposableObjAction> {
public:
    void Redo(DuTrans* obj) override {
        vert->next = obj->GetVertList();
        obj->SetVertList(vert, obj->GetNumVerts() + 1);
        if (obj->GetVIndSpan() == spanBefore) obj->SetIdSpans(obj->GetFIndSpan(), spanAfter);
    }
    void Undo(DuTrans* obj) override {
        if (DuVert* first = obj->GetVertList()) obj->SetVertList(first->next, obj->GetNumVerts() - 1);
        if (obj->GetVIndSpan() == spanAfter) obj->SetIdSpans(obj->GetFIndSpan(), spanBefore);
    }
    ObjMask GetChannels() override { return OBJ_TOPOLOGY; }
    void Dispose(DuTrans* obj, bool done) override {
        if (!done && vert) obj->FreeVert(vert);
        vert = nullptr;
    }
    DuVert* vert = nullptr;
    int32_t spanBefore = 0, spanAfter = 0; // the vertex-id span before and after the addition
};

class NewFaceAction final : public SimpleAction<NewFaceAction, DisposableObjAction> {
public:
    void Redo(DuTrans* obj) override {
        face->next = obj->GetFaceList();
        obj->SetFaceList(face, obj->GetNumFaces() + 1);
        if (obj->GetFIndSpan() == spanBefore) obj->SetIdSpans(spanAfter, obj->GetVIndSpan());
    }
    void Undo(DuTrans* obj) override {
        if (DuFace* first = obj->GetFaceList()) obj->SetFaceList(first->next, obj->GetNumFaces() - 1);
        if (obj->GetFIndSpan() == spanAfter) obj->SetIdSpans(spanBefore, obj->GetVIndSpan());
    }
    ObjMask GetChannels() override { return OBJ_TOPOLOGY; }
    void Dispose(DuTrans* obj, bool done) override {
        if (!done && face) obj->FreeFace(face);
        face = nullptr;
    }
    DuFace* face = nullptr;
    int32_t spanBefore = 0, spanAfter = 0; // the face-id span before and after the addition
};

class ReplaceCorner3Action final : public SimpleAction<ReplaceCorner3Action> {
public:
    void Redo(DuTrans*) override { ::zel::ReplaceCorner(a, b, c); }
    void Undo(DuTrans*) override { Replace2Corners(b, a); }
    ObjMask GetChannels() override { return OBJ_TOPOLOGY; }
    DuEFace *a = nullptr, *b = nullptr, *c = nullptr;
};

class ReplaceCorner2Action final : public SimpleAction<ReplaceCorner2Action> {
public:
    void Redo(DuTrans*) override { ::zel::ReplaceCorner(a, b); }
    void Undo(DuTrans*) override { ::zel::ReplaceCorner(b, a); }
    ObjMask GetChannels() override { return OBJ_TOPOLOGY; }
    DuEFace *a = nullptr, *b = nullptr;
};

// The successor slot of vertex corner e: e's face, slot next(e's corner).
DuEFace*& SuccessorSlot(DuEFace* e) {
    return FaceOf(e)->n[Next3(CornerOf(e))];
}

// InsertAfter with N corners (a and the N - 1 inserted); Undo gives a's successor slot back the
// successor slot of the last one.
template <int N>
class InsertAfterAction final : public SimpleAction<InsertAfterAction<N>> {
public:
    void Redo(DuTrans*) override {
        if constexpr (N == 2)
            ::zel::InsertAfter(e[0], e[1]);
        else if constexpr (N == 3)
            ::zel::InsertAfter(e[0], e[1], e[2]);
        else
            ::zel::InsertAfter(e[0], e[1], e[2], e[3]);
    }
    void Undo(DuTrans*) override { SuccessorSlot(e[0]) = SuccessorSlot(e[N - 1]); }
    ObjMask GetChannels() override { return OBJ_TOPOLOGY; }
    DuEFace* e[N] = {};
};

// Faces unlinked from the face list, each with its predecessor at the time it was noted (null for
// the head; a predecessor may be a noted face). Redo unlinks from the last noted to the first, Undo
// links back from the first to the last, so the list comes back in its old order. Out of the mesh
// while done: Dispose of a done recording frees them.
class ExpungeAction final : public SimpleAction<ExpungeAction, DisposableObjAction> {
public:
    void Redo(DuTrans* obj) override {
        DuFace* head = obj->GetFaceList();
        for (int k = faces.Count() - 1; k >= 0; --k) {
            DuFace* f = faces[k];
            if (DuFace* p = preds[k])
                p->next = f->next;
            else
                head = f->next;
        }
        obj->SetFaceList(head, obj->GetNumFaces() - faces.Count());
    }
    void Undo(DuTrans* obj) override {
        DuFace* head = obj->GetFaceList();
        for (int k = 0; k < faces.Count(); ++k) {
            DuFace* f = faces[k];
            if (DuFace* p = preds[k]) {
                f->next = p->next;
                p->next = f;
            } else {
                f->next = head;
                head = f;
            }
        }
        obj->SetFaceList(head, obj->GetNumFaces() + faces.Count());
    }
    ObjMask GetChannels() override { return OBJ_TOPOLOGY; }
    void AddMemUsage(double& used, double& allocated, double& blocks) override {
        AddArrayUsage(faces, used, allocated, blocks);
        AddArrayUsage(preds, used, allocated, blocks);
    }
    void Dispose(DuTrans* obj, bool done) override {
        if (done)
            for (DuFace* f : faces)
                obj->FreeFace(f);
        faces.Free();
        preds.Free();
    }
    TAry<DuFace*> faces;
    TAry<DuFace*> preds;
};

class SetPosAction final : public SimpleAction<SetPosAction> {
public:
    void Redo(DuTrans* obj) override { obj->SetPos(pos); }
    void Undo(DuTrans* obj) override { obj->SetPos(old); }
    ObjMask GetChannels() override { return OBJ_TOPOLOGY | OBJ_RESOLUTION; }
    int32_t old = 0;
    int32_t pos = 0;
};

// A nested undo record, held by reference; it is run without notices.
class NestedUndoAction final : public SimpleAction<NestedUndoAction> {
public:
    void Redo(DuTrans*) override {
        if (undo) undo->Redo(false);
    }
    void Undo(DuTrans*) override {
        if (undo) undo->Undo(false);
    }
    ObjMask GetChannels() override { return undo ? undo->GetChannels() : OBJ_NONE; }
    refptr<ObjUndo> undo;
};

} // namespace

// ---- the recorder -----------------------------------------------------------------------------------

ObjActionRecorderImpl::ObjActionRecorderImpl() : arena_(kArenaBlockSize) {}

ObjActionRecorderImpl::~ObjActionRecorderImpl() {
    DestroyAll();
    actions_.Free();
}

void ObjActionRecorderImpl::AddAction(ObjAction& action) {
    if (!recording) return;
    CtorInfo info;
    action.GetCtorInfo(info);
    if (!info.copy) return; // made only in place (CreateAction)
    void* mem = arena_.Alloc(size_t(info.size));
    auto* copy = static_cast<ObjAction*>(info.copy(mem, static_cast<ObjAction*>(&action)));
    actions_.Add(copy);
    channels_ |= copy->GetChannels();
}

void* ObjActionRecorderImpl::CreateAction(const CtorInfo& info) {
    void* mem = arena_.Alloc(size_t(info.size));
    auto* made = static_cast<ObjAction*>(info.construct(mem));
    channels_ |= made->GetChannels();
    actions_.Add(made);
    refreshChannels_ = true;
    return made;
}

ObjMask ObjActionRecorderImpl::GetChannels() const {
    if (refreshChannels_) {
        refreshChannels_ = false;
        for (ObjAction* a : actions_)
            channels_ |= a->GetChannels();
    }
    return channels_;
}

void ObjActionRecorderImpl::Undo() {
    if (!done_) return;
    done_ = false;
    for (int i = actions_.Count() - 1; i >= 0; --i)
        actions_[i]->Undo(obj_);
    FollowUps();
}

void ObjActionRecorderImpl::Redo() {
    if (done_) return;
    done_ = true;
    for (ObjAction* a : actions_)
        a->Redo(obj_);
    FollowUps();
}

void ObjActionRecorderImpl::FollowUps() {
    if (!obj_) return;
    const ObjMask channels = GetChannels();
    if (channels.AnyQ(OBJ_GEOMETRY)) obj_->bboxValid = false;
    if (channels.AnyQ(OBJ_TOPOLOGY)) obj_->TopologyChanged(nullptr);
    const ObjMask sel = GetVertSelChannel();
    if (sel.AnyQ() && channels.AnyQ(sel)) GetVertSel(obj_)->SelChanged();
}

void ObjActionRecorderImpl::DestroyAll() {
    for (ObjAction* a : actions_) {
        CtorInfo info;
        a->GetCtorInfo(info);
        info.destroy(a);
        arena_.Free(a);
    }
}

void ObjActionRecorderImpl::Flush() {
    DestroyAll();
    arena_.CoalesceFreeBlocks();
    actions_.Empty();
    done_ = true;
    channels_ = OBJ_NONE;
    refreshChannels_ = false;
}

void ObjActionRecorderImpl::DisposeActions() {
    if (obj_)
        for (ObjAction* a : actions_)
            if (auto* d = dynamic_cast<DisposableObjAction*>(a)) d->Dispose(obj_, done_);
    Flush();
}

void ObjActionRecorderImpl::AddMemUsage(double& used, double& allocated, double& blocks) const {
    arena_.AddMemUsage(used, allocated, blocks);
    AddArrayUsage(actions_, used, allocated, blocks);
    for (ObjAction* a : actions_)
        a->AddMemUsage(used, allocated, blocks);
}

// ---- value members ----------------------------------------------------------------------------------

namespace {

// The value member's rule: index == count becomes -1 (append); an entry is set and its old value
// kept. Answers false (nothing done) for an index outside the entries.
template <class V, class Slot, class U>
bool SetOrAppend(DuTrans* obj, int i, const U& given, ValueAction<V, Slot>& act) {
    // Copied first: `given` may name an entry of the array that growing it frees.
    const V v(given);
    TAry<V>& a = Slot::Array(obj);
    if (i == a.Count()) i = -1;
    if (i == -1) {
        a.Add(v);
        act.index = -1;
        act.value = v;
        return true;
    }
    if (i < 0 || i >= a.Count()) return false;
    act.index = i;
    act.value = a[i];
    a[i] = v;
    return true;
}

} // namespace

#define ORV_VALUE_MEMBER(Name, Param, V, Slot)                                                               \
    void ObjActionRecorderImpl::Name(int i, Param v) {                                                       \
        if (!obj_) return;                                                                                   \
        ValueAction<V, Slot> act;                                                                            \
        if (SetOrAppend<V, Slot>(obj_, i, v, act)) AddAction(act);                                           \
    }

ORV_VALUE_MEMBER(AddOrSetTxtCoord, const FPoint&, FPoint, TxtCoordSlot)
ORV_VALUE_MEMBER(AddOrSetSmoothID, int, uint32_t, SmoothIdSlot)
ORV_VALUE_MEMBER(AddOrSetMatID, int, uint32_t, MatIdSlot)
ORV_VALUE_MEMBER(AddOrSetTxtCoordIdx, const IVector&, IVector, TxtCoordIdxSlot)
ORV_VALUE_MEMBER(AddOrSetNormIdx, const IVector&, IVector, NormIdxSlot)
ORV_VALUE_MEMBER(AddOrSetFColor, const FVector&, FVector, FaceColorSlot)
ORV_VALUE_MEMBER(AddOrSetColor, const FVector&, FVector, VertColorSlot)
ORV_VALUE_MEMBER(AddOrSetCoord, const FVector&, FVector, CoordSlot)

#undef ORV_VALUE_MEMBER

void ObjActionRecorderImpl::AddOrSetWeight(int i, float v) {
    if (!obj_) return;
    GetVertSel(obj_)->GetWeights(); // validated first
    ValueAction<float, WeightSlot> act;
    if (SetOrAppend<float, WeightSlot>(obj_, i, v, act)) AddAction(act);
}

void ObjActionRecorderImpl::AddWeight(float w) {
    if (!obj_) return;
    GetVertSel(obj_)->GetWeightsRaw().Add(w);
    AppendAction<float, WeightSlot> act;
    act.value = w;
    AddAction(act);
}

// ---- structural members -----------------------------------------------------------------------------

DuVert* ObjActionRecorderImpl::AddNewVert(int flags, int id) {
    if (!obj_) return nullptr;
    NewVertAction act;
    act.spanBefore = obj_->GetVIndSpan();
    act.vert = obj_->DuTriang::AddNewVert(uint32_t(flags), id);
    act.spanAfter = obj_->GetVIndSpan();
    AddAction(act);
    return act.vert;
}

DuFace* ObjActionRecorderImpl::AddNewFace(int flags, int id) {
    if (!obj_) return nullptr;
    NewFaceAction act;
    act.spanBefore = obj_->GetFIndSpan();
    act.face = obj_->DuTriang::AddNewFace(uint32_t(flags), id);
    act.spanAfter = obj_->GetFIndSpan();
    AddAction(act);
    return act.face;
}

void ObjActionRecorderImpl::ReplaceCorner(DuEFace* a, DuEFace* b, DuEFace* c) {
    ::zel::ReplaceCorner(a, b, c);
    ReplaceCorner3Action act;
    act.a = a;
    act.b = b;
    act.c = c;
    AddAction(act);
}

void ObjActionRecorderImpl::ReplaceCorner(DuEFace* a, DuEFace* b) {
    ::zel::ReplaceCorner(a, b);
    ReplaceCorner2Action act;
    act.a = a;
    act.b = b;
    AddAction(act);
}

void ObjActionRecorderImpl::InsertAfter(DuEFace* a, DuEFace* b) {
    InsertAfterAction<2> act;
    act.e[0] = a;
    act.e[1] = b;
    act.Redo(obj_);
    AddAction(act);
}

void ObjActionRecorderImpl::InsertAfter(DuEFace* a, DuEFace* b, DuEFace* c) {
    InsertAfterAction<3> act;
    act.e[0] = a;
    act.e[1] = b;
    act.e[2] = c;
    act.Redo(obj_);
    AddAction(act);
}

void ObjActionRecorderImpl::InsertAfter(DuEFace* a, DuEFace* b, DuEFace* c, DuEFace* d) {
    InsertAfterAction<4> act;
    act.e[0] = a;
    act.e[1] = b;
    act.e[2] = c;
    act.e[3] = d;
    act.Redo(obj_);
    AddAction(act);
}

void ObjActionRecorderImpl::ExpungeFaces(int flags) {
    if (!obj_) return;
    if (!recording) {
        obj_->DuTriang::ExpungeFaces(uint32_t(flags), 1, nullptr, nullptr);
        return;
    }
    const uint32_t mask = uint32_t(flags);
    ExpungeAction act;
    DuFace* pred = nullptr;
    for (DuFace* f = obj_->GetFaceList(); f; pred = f, f = f->next) {
        if (!(f->flags & mask)) continue;
        f->flags &= ~mask;
        act.faces.Add(f);
        act.preds.Add(pred);
    }
    act.Redo(obj_);
    AddAction(act);
}

void ObjActionRecorderImpl::SetPos(int pos) {
    if (!obj_) return;
    const int old = obj_->GetPos();
    const int now = obj_->SetPos(pos);
    if (now == old) return;
    SetPosAction act;
    act.old = old;
    act.pos = pos;
    AddAction(act);
}

void ObjActionRecorderImpl::AddUndo(ObjUndo* u) {
    if (!u) return;
    NestedUndoAction act;
    act.undo = u;
    AddAction(act);
}

} // namespace zel
