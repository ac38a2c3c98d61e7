/*
 * Stores an object's vertex weights and derives face state from them only when asked. A change
 * just clears valid_; the next GetWeights or AnyFacesSelectedQ runs UpdateFaceFlags, which rescans
 * the faces, may empty the weights and rewrites ANY_VERT_SELECTED. The recording functions build
 * actions that point at this object's weight array. A remap or resize is carried out by the
 * action's own Redo, whereas an append is recorded after it has happened.
 */
#include "undo/VertSelImpl.h"

#include "platform/core/mesh/ObjActionRecorder.h"
#include "undo/PartSel.h"
#include "undo/VertPropActions.h"

#include <cmath>

namespace zel {

namespace {

constexpr GUID kVertSelImplIID = MakeGuid("{314D4D7B-B2C4-4DB6-ABCE-AB704B299DAB}");

bool HasFlag(const DuFace* f, int mask) {
    return (f->flags & uint32_t(mask)) != 0;
}

// A weight that selects its vertex: neither 0 nor NaN counts for keeping the array.
bool NonZeroWeightQ(float w) {
    // Negative weights count here but not in AnyVertSelectedQ, so an array holding only negative
    // weights is kept although it marks no face.
    return w != 0.0f && !std::isnan(w);
}

} // namespace

VertSelImpl::VertSelImpl() {
    channel = GetVertSelChannel().GetBits();
}

// Only the base part is copied. The host starts null, the count at 0 and the state as stale, so
// the copy needs SetAggHost before it can validate against a mesh.
VertSelImpl::VertSelImpl(const VertSelImpl& o) : DuTransVertProp(o) {}

VertSelImpl& VertSelImpl::operator=(const VertSelImpl& o) {
    DuTransVertProp::operator=(o);
    // The host and the reference count stay as they were, since they belong to this object and not
    // to its contents; the face flags must be derived again from the new weights.
    valid_ = false;
    return *this;
}

int VertSelImpl::Release() {
    // The result is kept in a local because the members are gone after the delete.
    const int n = int(--refCount_);
    if (n == 0) delete this;
    return n;
}

const GUID& VertSelImpl::GetIID() {
    return kVertSelImplIID;
}

int VertSelImpl::GetAggID() {
    // Registered once and shared by all objects. The unchecked cast in GetOrCreate relies on this
    // id holding nothing but a VertSelImpl.
    static const int id = DuTrans::RegisterAgg();
    return id;
}

void* VertSelImpl::CastTo(const GUID& iid) {
    if (&iid == &kVertSelImplIID || iid == kVertSelImplIID) return this;
    return nullptr;
}

VertSelImpl* VertSelImpl::GetOrCreate(DuTrans* obj) {
    const int id = GetAggID();
    if (auto* agg = static_cast<VertSelImpl*>(obj->GetAgg(id))) return agg;
    auto* made = new VertSelImpl;
    obj->SetAgg(id, made); // the table takes the one reference
    // Must precede the first validation: without a host, UpdateFaceFlags would mark the state
    // valid and return without scanning.
    made->SetAggHost(obj);
    return made;
}

TAry<float>& VertSelImpl::GetWeights() {
    UpdateFaceFlags();
    return values;
}

void VertSelImpl::SelChanged() {
    valid_ = false;
    InvalidatePartSel(host_, true);
}

void VertSelImpl::UpdateFaceFlags() {
    if (valid_) return;
    valid_ = true;
    if (!host_) return;
    anyFace_ = false;
    // Both searches end at the first selected face, and the hidden faces are looked at only when
    // no visible one is selected.
    for (DuFace* f = host_->GetFaceList(); f && !anyFace_; f = f->next)
        anyFace_ = HasFlag(f, FACE_SELECTED);
    for (DuFace* f = host_->GetFirstHiddenFace(); f && !anyFace_; f = f->next)
        anyFace_ = HasFlag(f, FACE_SELECTED);

    // The weights survive only if they cover the whole mesh and one of them is neither 0 nor NaN.
    // For a maximum of 8 vertices, 6 weights of 1.0 are dropped, while 8 weights with a single 0.5
    // are kept.
    bool keep = false;
    if (values.Count() >= host_->GetMaxVerts())
        for (float w : values)
            if (NonZeroWeightQ(w)) {
                keep = true;
                break;
            }
    const uint32_t touched = uint32_t(ANY_VERT_SELECTED);
    if (keep) {
        // Visits every face even after a hit, because flags left from the earlier selection must
        // also be cleared.
        ForEachSelFace(host_, [&](DuFace* f) {
            if (AnyVertSelectedQ(f))
                f->flags |= touched;
            else
                f->flags &= ~touched;
        });
        return;
    }
    values.Empty();
    ForEachSelFace(host_, [&](DuFace* f) { f->flags &= ~touched; });
}

bool VertSelImpl::AnyFacesSelectedQ() {
    UpdateFaceFlags();
    return anyFace_;
}

bool VertSelImpl::AnyVertSelectedQ(const DuFace* face) const {
    if (face->flags & FACE_FLAG_16) return false;
    for (const DuVert* v : face->v)
        if (v && v->id >= 0 && v->id < values.Count() && values[v->id] > 0.0f) return true;
    return false;
}

void VertSelImpl::Reflect(AggInfo& info) {
    info.name = "Vertex Selection";
}

void VertSelImpl::RecordRemap(ObjActionRecorder* rec, aryptr<const int> from, aryptr<const int> to) {
    auto* a = CreateActionOf<VertPropRemapAction>(*rec, VertPropRemapAction::Info());
    // A plain pointer into this aggregate, so the action can be replayed only while the aggregate
    // lives.
    a->values = &values;
    a->from = TAry<int>(from);
    a->to = TAry<int>(to);
    a->channel = channel;
    // The edit itself happens here, along the same path a later redo takes. The object argument
    // may be null because the action works on its own array pointer.
    a->Redo(nullptr);
}

// A resize action of the weights in the recorder, switching to `otherCount` next.
static VertPropResizeAction* NewResizeAction(ObjActionRecorder* rec, TAry<float>* values, uint64_t channel,
                                             int otherCount) {
    auto* a = CreateActionOf<VertPropResizeAction>(*rec, VertPropResizeAction::Info());
    a->values = values;
    a->channel = channel;
    a->otherCount = otherCount;
    return a;
}

// Growing from 5 to 8 stores a tail of 3 zeros, and Redo appends it. Shrinking from 8 to 5 must
// save the values at 5, 6 and 7 before Redo cuts them off, or undo could not bring them back.
void VertSelImpl::RecordResize(ObjActionRecorder* rec, int n) {
    VertPropResizeAction* a = NewResizeAction(rec, &values, channel, n);
    if (n > values.Count())
        a->tail.SetCount(n - values.Count()); // zeros
    else
        a->tail = TAry<float>(aryptr<const float>(values.Items() + n, values.Count() - n));
    a->Redo(nullptr);
}

// The values are already in the array, so no Redo follows, and otherCount is the old length. With
// 5 values before and 7 now, the tail holds the last 2, and the first undo cuts back to 5.
void VertSelImpl::RecordAppended(ObjActionRecorder* rec, int oldCount) {
    VertPropResizeAction* a = NewResizeAction(rec, &values, channel, oldCount);
    a->tail = TAry<float>(aryptr<const float>(values.Items() + oldCount, values.Count() - oldCount));
}

} // namespace zel
