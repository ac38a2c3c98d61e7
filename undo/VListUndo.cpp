/*
 * Supplies the animated-record base with what it needs to handle one object's vertex array: copy
 * it out, put it back, exchange it, compare it and blend between two states. The base holds the
 * objects and their saved arrays; this code touches the mesh only when one of these operations is
 * called. The three that write positions, Set, Swap and Interpolate, end with GeometryChanged.
 */
#include "undo/VListUndo.h"

#include "platform/core/mesh/DuTrans.h"
#include "undo/AnimUndo.h"

namespace zel {

namespace {

// Positions differ only where a coordinate is less or greater than the other: -0 and 0 are equal.
bool SamePos(const FVector& p, const FVector& q) {
    // A NaN coordinate is neither less nor greater than anything, so it counts as equal to every
    // value.
    return !(p.x < q.x || p.x > q.x || p.y < q.y || p.y > q.y || p.z < q.z || p.z > q.z);
}

class VListUndoImpl final : public AnimObjUndo<TAry<FVector>, VListUndo> {
public:
    using AnimObjUndo::AnimObjUndo;

    void* CastTo(const GUID& iid) override {
        // The cast fixes which pointer goes into the void*: a caller must turn it back into a
        // VListUndo*, not into the implementation class.
        if (&iid == &kVListUndoIID || iid == kVListUndoIID) return static_cast<VListUndo*>(this);
        return nullptr;
    }
    ObjMask GetChannels() override { return OBJ_GEOMETRY; }

    aryptr<FVector> GetSavedVList(DuTrans* obj) override {
        // The two arrays run in parallel: objects[i] owns saved[i].
        const int i = objects.Find(obj);
        if (i < 0) return aryptr<FVector>();
        return aryptr<FVector>(saved[i].Items(), saved[i].Count());
    }

    void Get(DuTrans* obj, TAry<FVector>* s) override { *s = obj->verts; }
    void Set(DuTrans* obj, const TAry<FVector>* s) override {
        obj->verts = *s;
        obj->GeometryChanged();
    }
    // After the exchange the record holds the positions just replaced, so the same call serves
    // undo and redo in turn.
    void Swap(DuTrans* obj, TAry<FVector>* s, bool) override {
        obj->verts.Swap(*s);
        obj->GeometryChanged();
    }
    bool Differs(DuTrans* obj, TAry<FVector>* s) override {
        const TAry<FVector>& v = obj->verts;
        if (v.Count() != s->Count()) return true;
        // Arrays sharing one buffer, or both without one, are equal without a scan.
        if (v.Items() == s->Items()) return false;
        for (int i = 0; i < v.Count(); ++i)
            if (!SamePos(v[i], (*s)[i])) return true;
        return false;
    }
    // Blending pairs vertex i with vertex i, so it has meaning only for equal counts.
    bool CanInterpolateQ(DuTrans* obj, const TAry<FVector>* s) override {
        return obj->verts.Count() == s->Count();
    }
    void Interpolate(DuTrans* obj, const TAry<FVector>* from, const TAry<FVector>* to, float t) override {
        // Bounded by every array: something may have resized the positions during the second
        // without asking for the channel.
        int n = from->Count();
        if (to->Count() < n) n = to->Count();
        if (obj->verts.Count() < n) n = obj->verts.Count();
        // Each step is computed from the fixed start and target and never reads the present
        // position, so rounding does not build up over the steps. Doubles hold the intermediate
        // results: from 2 to 6 at t = 0.25 gives 2 + 4 * 0.25 = 3.
        const double dt = t;
        for (int i = 0; i < n; ++i) {
            const FVector& a = (*from)[i];
            const FVector& b = (*to)[i];
            FVector& p = obj->verts[i];
            p.x = float(double(a.x) + (double(b.x) - double(a.x)) * dt);
            p.y = float(double(a.y) + (double(b.y) - double(a.y)) * dt);
            p.z = float(double(a.z) + (double(b.z) - double(a.z)) * dt);
        }
        obj->GeometryChanged();
    }
    void GetStartState(DuTrans* obj, TAry<FVector>* from, const TAry<FVector>*) override {
        *from = obj->verts;
    }
    void AddStateUsage(const TAry<FVector>& s, double& used, double& allocated, double& blocks) override {
        AddArrayUsage(s, used, allocated, blocks);
    }

private:
    // Private, so a record cannot sit on the stack or be deleted by a holder; its last Release
    // ends it.
    ~VListUndoImpl() override = default;
};

} // namespace

VListUndo* CreateVListUndo(SceneHost* host) {
    return new VListUndoImpl(host);
}

} // namespace zel
