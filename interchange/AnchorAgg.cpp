/*
 * Keeps an object's anchors, flags and model transform in one aggregate in the object's slot
 * table, and carries them through picking, transforms, copies, files and undo. Picking compares
 * screen positions of points kept in object coordinates and may reorder the list, so an anchor
 * index holds only until the next pick. Read and Write must agree field by field, and the undo
 * record compares and copies whole aggregates, so a new field belongs in CopyFrom and SameQ too.
 */
#include "interchange/AnchorAgg.h"

#include "interchange/AggPlugs.h"
#include "interchange/AggSlots.h"
#include "interchange/AnchorChannel.h"
#include "interchange/OrvFactories.h"
#include "platform/core/BitStream.h"
#include "platform/core/ErrorX.h"
#include "platform/core/geom/Matrix.h"
#include "platform/core/mesh/DuTrans.h"
#include "platform/renderers/CompoundProjection.h"
#include "undo/ObjKeyedUndo.h"
#include "undo/PlugFactoryImpl.h"
#include "undo/UndoRegistry.h"

#include <cmath>

namespace zel {

namespace {

constexpr int32_t kVersion = 2;
constexpr int kMaxAnchors = 8;

} // namespace

int AnchorAgg::GetAggID() {
    // Registered once, on the first call; the slot lookups rely on the id staying the same.
    static const int id = DuTrans::RegisterAgg();
    return id;
}

AnchorAgg* AnchorAgg::GetOrCreate(DuTrans* obj) {
    return GetOrCreateAgg<AnchorAgg>(obj);
}

void AnchorAgg::SetFlags(int mask, bool on) {
    if (on)
        flags_ |= mask;
    else
        flags_ &= ~mask;
}

bool AnchorAgg::GetNextAnchorColor(int& color) const {
    int n = anchors_.Count();
    // At most seven anchors pass, and they cannot use up eight distinct colours, so the loop finds
    // a free one. With 0x000000 and 0x00FE00 taken, the answer is 0xFE0000.
    if (n < 0 || n > kMaxAnchors - 1) return false;
    for (int32_t c : kAnchorColors) {
        bool used = false;
        for (const Anchor& a : anchors_)
            used = used || a.color == c;
        if (!used) {
            color = c;
            return true;
        }
    }
    return false;
}

// Both points go through the same projection and only x and y are compared, so depth does not
// matter. The first anchor in range wins, not the nearest. With eight anchors a pick still works;
// only a new one is refused.
int AnchorAgg::GetOrCreateAnchor(VirtRenderer& renderer, DuTrans* obj, const FVector& p) {
    AnchorAgg* agg = GetOrCreate(obj);
    CompoundProjection c;
    PrepareCompound(renderer, obj->GetTransform(), c);
    const FVector at = TransformPoint(c, p);
    TAry<Anchor>& list = agg->anchors_;
    for (int i = 0; i < list.Count(); i++) {
        FVector s = TransformPoint(c, FVector(list[i].x, list[i].y, list[i].z));
        if (std::hypot(s.x - at.x, s.y - at.y) < kAnchorPickDistance) {
            // The picked anchor goes last, where a new one would also be: a hit at index 1 of 4
            // swaps with index 3 and answers 3.
            std::swap(list[i], list[list.Count() - 1]);
            return list.Count() - 1;
        }
    }
    int color = 0;
    if (!agg->GetNextAnchorColor(color)) return -1;
    list.Add(Anchor{p.x, p.y, p.z, color});
    return list.Count() - 1;
}

void AnchorAgg::CopyFrom(const AnchorAgg& from) {
    if (&from == this) return;
    anchors_ = from.anchors_;
    flags_ = from.flags_;
    model_ = from.model_;
}

// Order counts: the same anchors in another order, as after a pick, are not the same.
bool AnchorAgg::SameQ(const AnchorAgg& o) const {
    if (anchors_.Count() != o.anchors_.Count() || flags_ != o.flags_) return false;
    for (int i = 0; i < anchors_.Count(); i++) {
        const Anchor &a = anchors_[i], &b = o.anchors_[i];
        if (a.x != b.x || a.y != b.y || a.z != b.z || a.color != b.color) return false;
    }
    return model_.scale == o.model_.scale && model_.trans == o.model_.trans && model_.rot == o.model_.rot;
}

void AnchorAgg::Copy(DuTriangCopyInfo&, DuTrans* from, DuTrans* to) {
    Copy(from, to);
}

void AnchorAgg::Copy(DuTrans*, DuTrans* to) {
    GetOrCreate(to)->CopyFrom(*this);
}

void AnchorAgg::AddMemUsage(double& used, double& reserved, double& blocks) const {
    // Borrowed storage is not this aggregate's own, so it adds nothing.
    if (anchors_.BorrowedQ()) return;
    used += double(anchors_.Count()) * sizeof(Anchor);
    reserved += double(anchors_.Capacity()) * sizeof(Anchor);
    blocks += 1;
}

void AnchorAgg::ApplyXForm(DuTrans*, const CTransform& x) {
    ViewMat m(x);
    for (Anchor& a : anchors_) {
        FVector q = m.Apply(FVector(a.x, a.y, a.z));
        a.x = q.x;
        a.y = q.y;
        a.z = q.z;
    }
    CTransform c = x;
    model_ = c.ModelTransform(model_);
}

void AnchorAgg::Reflect(AggInfo& info) {
    info.text = cstring(kAnchorReflectName);
}

void AnchorAgg::Read(DuTrans*, BitStream& s, QBIHXMPlug*) {
    int32_t version = s.GetSig32();
    if (version > kVersion) throw ErrorX(kAnchorTooNew);
    flags_ = s.GetSig32();
    int32_t n = s.GetSig32();
    for (int32_t i = 0; i < n; i++) {
        Anchor a;
        a.x = s.GetFloat();
        a.y = s.GetFloat();
        a.z = s.GetFloat();
        a.color = s.GetSig32();
        anchors_.Add(a);
    }
    if (version == kVersion) {
        // Read into an array first, because C++ does not fix the order in which call arguments are
        // evaluated and the stream must give x, y, z, w.
        float q[4];
        for (float& c : q)
            c = s.GetFloat();
        model_.rot.SetQuaternion(q[0], q[1], q[2], q[3]);
        model_.trans.x = s.GetFloat();
        model_.trans.y = s.GetFloat();
        model_.trans.z = s.GetFloat();
        model_.scale = s.GetFloat();
    } else {
        // Drops any earlier transform when the data brings none.
        model_ = CTransform();
    }
}

void AnchorAgg::Write(DuTrans*, BitStream& s, QBOHXMPlug*) {
    s.PutSig32(kVersion);
    s.PutSig32(flags_);
    s.PutSig32(anchors_.Count());
    for (const Anchor& a : anchors_) {
        s.PutFloat(a.x);
        s.PutFloat(a.y);
        s.PutFloat(a.z);
        s.PutSig32(a.color);
    }
    s.PutFloat(model_.rot.x);
    s.PutFloat(model_.rot.y);
    s.PutFloat(model_.rot.z);
    s.PutFloat(model_.rot.w);
    s.PutFloat(model_.trans.x);
    s.PutFloat(model_.trans.y);
    s.PutFloat(model_.trans.z);
    s.PutFloat(model_.scale);
}

// ---- The undo record ----

namespace {

refptr<AnchorAgg> NewCopy(const AnchorAgg& from) {
    refptr<AnchorAgg> a(new AnchorAgg);
    a->CopyFrom(from);
    return a;
}

class AnchorUndo final : public ObjKeyedUndo<refptr<AnchorAgg>> {
public:
    using ObjKeyedUndo::ObjKeyedUndo;
    ObjMask GetChannels() override { return GetAnchorChannel(); }
    void Get(DuTrans* obj, refptr<AnchorAgg>* v) override {
        if (AnchorAgg* a = FindAgg<AnchorAgg>(obj)) *v = NewCopy(*a);
    }
    void Set(DuTrans* obj, const refptr<AnchorAgg>* v) override {
        // The temporary reference lasts until the full expression ends, so the copy is alive while
        // SetAgg stores it. The object gets its own aggregate, and later edits to it leave the
        // recorded one alone.
        obj->SetAgg(AnchorAgg::GetAggID(), *v ? NewCopy(**v).get() : nullptr);
    }
    void Swap(DuTrans* obj, refptr<AnchorAgg>* v, bool) override {
        // Holds the object's aggregate before the slot is overwritten, which could otherwise
        // release the last reference.
        refptr<AnchorAgg> current(FindAgg<AnchorAgg>(obj));
        obj->SetAgg(AnchorAgg::GetAggID(), v->get());
        *v = current;
    }
    bool Differs(DuTrans* obj, const refptr<AnchorAgg>* v) override {
        AnchorAgg* a = FindAgg<AnchorAgg>(obj);
        AnchorAgg* b = v->get();
        // Covers both being null as well as one shared aggregate.
        if (a == b) return false;
        if (!a || !b) return true;
        return !a->SameQ(*b);
    }
};

// The plug template takes its tag by reference, so it needs a named static object; a string
// literal cannot be a template argument.
constexpr const char* kAnchorTag = kAnchorAggName;
using AnchorPlugFactory = PlugFactoryImpl<AggPlugs<AnchorAgg, kAnchorTag>>;

} // namespace

ObjUndo* CreateAnchorUndo(SceneHost* host) {
    return new AnchorUndo(host);
}

HXMPlugFactory* CreateAnchorPlugFactory() {
    return new AnchorPlugFactory;
}

void RegisterAnchorPlugFactory() {
    RegisterOrvFactory(CreateAnchorPlugFactory());
}

void RegisterAnchorUndo() {
    RegisterObjUndo(GetAnchorChannel(), &CreateAnchorUndo);
}

} // namespace zel
