#pragma once
// `DuTransVertProp<T, V>`: the base of an aggregate that keeps one value of type V per vertex id
// (a selection weight, a colour channel of its own), so that the values follow every edit of the
// mesh: renumbering, resizing, duplication of vertices, splitting of edges and copies of objects.
//
// The values are either empty (the aggregate keeps nothing) or one per vertex id. The derived class
// T (CRTP) supplies, besides AddRef, Release, Reflect and its deleting destructor:
//   static T* GetOrCreate(DuTrans* obj);                   // obj's aggregate of class T, never null
//   void PropsChanged();                                   // derived state of T is stale
//   void RecordRemap(ObjActionRecorder* rec, aryptr<const int> from, aryptr<const int> to);
//   void RecordResize(ObjActionRecorder* rec, int n);      // makes and performs the resize to n
//   void RecordAppended(ObjActionRecorder* rec, int oldCount);  // the values from oldCount on were
//                                                          // just appended: record, do not reapply
// With a recorder the remap and the resize are performed by the action T records (through its Redo);
// without one this base performs them. V is an arithmetic type; blends are computed in long double.
//
// Faces: the face operations only tell T that its derived state is stale. Indices that the mesh
// hands over outside the values are read as V() and not written. Not thread-safe.

#include "platform/core/TAry.h"
#include "platform/core/mesh/DuFace.h"
#include "platform/core/mesh/DuTransAgg.h"

#include <cstdint>

namespace zel {

class ObjActionRecorder;

// Moves values between indices: values[to[k]] := the old values[from[k]] for every k, all reads
// done before any write. A `from` outside the values reads V(); a `to` outside them is skipped.
template <class V>
void MoveVertValues(TAry<V>& values, aryptr<const int> from, aryptr<const int> to) {
    const int n = from.Count() < to.Count() ? from.Count() : to.Count();
    TAry<V> tmp(n);
    for (int k = 0; k < n; ++k)
        tmp[k] = from[k] >= 0 && from[k] < values.Count() ? values[from[k]] : V();
    for (int k = 0; k < n; ++k)
        if (to[k] >= 0 && to[k] < values.Count()) values[to[k]] = tmp[k];
}

template <class T, class V>
class DuTransVertProp : public DuTransAgg {
public:
    using ValueType = V;

    // ---- DuTransAgg
    // The k-th listed vertex takes the value the k-th old index had.
    void RemapVertProps(aryptr<DuVert*>& verts, aryptr<int>& remap, ObjActionRecorder* rec) override {
        if (!values.EmptyQ()) {
            TAry<int> to(verts.Count());
            for (int k = 0; k < verts.Count(); ++k)
                to[k] = verts[k] ? verts[k]->id : -1;
            aryptr<const int> from(remap.Items(), remap.Count());
            if (rec)
                Self().RecordRemap(rec, from, to.View());
            else
                MoveVertValues(values, from, to.View());
        }
        Self().PropsChanged();
    }
    void RemapFaceProps(aryptr<DuFace*>&, aryptr<int>&, ObjActionRecorder*) override {
        Self().PropsChanged();
    }
    // Resizes non-empty values to n; new values are V() with or without a recorder, whatever `init`
    // says, so that no value is ever left unset.
    void SetNumVertProps(int n, bool, ObjActionRecorder* rec) override {
        if (!values.EmptyQ() && n != values.Count() && n >= 0) {
            if (rec) {
                Self().RecordResize(rec, n);
            } else {
                if (n > values.Capacity()) values.Reserve(n);
                values.SetCount(n);
            }
        }
        Self().PropsChanged();
    }
    void SetNumFaceProps(int, bool, ObjActionRecorder*) override { Self().PropsChanged(); }
    // One blend (v[i0] * t0 + v[i2] * t2) + v[i1] * t1 per entry, appended in order. Leaves the
    // derived state alone: the new vertices are not in any face yet.
    void DupVertProps(aryptr<PropDupInfo>& info, ObjActionRecorder* rec) override {
        if (values.EmptyQ() || info.EmptyQ()) return;
        TAry<V> added(info.Count());
        for (int k = 0; k < info.Count(); ++k) {
            const PropDupInfo& d = info[k];
            added[k] = V((ValueAt(d.i0) * (long double)d.t0 + ValueAt(d.i2) * (long double)d.t2) +
                         ValueAt(d.i1) * (long double)d.t1);
        }
        AppendAndRecord(added, rec);
    }
    // Appends the value at each listed index, in list order.
    void DupVertProps(aryptr<int>& src, ObjActionRecorder* rec) override {
        if (!values.EmptyQ() && !src.EmptyQ()) {
            TAry<V> added(src.Count());
            for (int k = 0; k < src.Count(); ++k)
                added[k] = V(ValueAt(src[k]));
            AppendAndRecord(added, rec);
        }
        Self().PropsChanged();
    }
    void DupFaceProps(aryptr<int>&, ObjActionRecorder*) override { Self().PropsChanged(); }
    // Per-vertex copy into dst's aggregate: dst's values cover the copy's vertex span (new values
    // V()), then every carried-over vertex gets its source vertex's value. Empty source values leave
    // empty destination values empty.
    void Copy(DuTriangCopyInfo& info, DuTrans*, DuTrans* dst) override { CopyPerVertex(info, dst); }
    // dst's aggregate takes a copy of the values and the channel.
    void Copy(DuTrans*, DuTrans* dst) override {
        T* d = T::GetOrCreate(dst);
        if (d != &Self()) {
            d->values = values;
            d->channel = channel;
        }
        d->PropsChanged();
    }
    void NoSourceCopy(DuTriangCopyInfo& info, DuTrans*, DuTrans* dst) override { CopyPerVertex(info, dst); }
    // Bytes of the values (count and capacity times the value size) and one block; nothing while
    // the buffer is borrowed.
    void AddMemUsage(double& used, double& allocated, double& blocks) const override {
        if (values.BorrowedQ()) return;
        used += double(values.Count()) * double(sizeof(V));
        allocated += double(values.Capacity()) * double(sizeof(V));
        blocks += 1;
    }
    void ApplyXForm(DuTrans*, const CTransform&) override {}
    void ResolutionChanged(DuTrans*) override { Self().PropsChanged(); }
    void TopologyChanged(DuTrans*, ObjActionRecorder*) override { Self().PropsChanged(); }
    void Notify(void*) override {}

    // An edge was split between the corner before `a` and the corner after `b`: a new vertex with
    // value w1 + (w2 - w1) * t is appended, w1 being the value of a's face vertex at corner
    // prev(a's corner), w2 that of b's face vertex at corner next(b's corner). Nothing while the
    // values are empty; the derived state is left alone.
    void OnSplitEdgeFace(DuEFace* a, DuEFace* b, float t) {
        if (values.EmptyQ() || !a || !b) return;
        const DuVert* va = FaceOf(a)->v[Prev3(CornerOf(a))];
        const DuVert* vb = FaceOf(b)->v[Next3(CornerOf(b))];
        const long double w1 = va ? ValueAt(va->id) : 0.0L;
        const long double w2 = vb ? ValueAt(vb->id) : 0.0L;
        values.Add(V(w1 + (w2 - w1) * (long double)t));
    }

    // The values and the object channel the aggregate's recorded actions carry.
    TAry<V> values;
    uint64_t channel = 0;

protected:
    DuTransVertProp() = default;
    DuTransVertProp(const DuTransVertProp& o) : values(o.values), channel(o.channel) {}
    DuTransVertProp& operator=(const DuTransVertProp& o) {
        if (this != &o) {
            values = o.values;
            channel = o.channel;
        }
        return *this;
    }
    ~DuTransVertProp() override = default;

    // The value at vertex id i, V() outside the values.
    long double ValueAt(int i) const { return i >= 0 && i < values.Count() ? (long double)values[i] : 0.0L; }

private:
    T& Self() { return static_cast<T&>(*this); }

    // Appends `added` (growth max(2 x capacity, count + n)) and, with a recorder, records it.
    void AppendAndRecord(const TAry<V>& added, ObjActionRecorder* rec) {
        const int oldCount = values.Count();
        values.Append(added.View());
        if (rec) Self().RecordAppended(rec, oldCount);
    }

    void CopyPerVertex(DuTriangCopyInfo& info, DuTrans* dst) {
        T* d = T::GetOrCreate(dst);
        const int n = info.numDstVerts > 0 ? info.numDstVerts : 0;
        if (values.EmptyQ()) {
            if (d != &Self() && !d->values.EmptyQ()) ResizeTo(d->values, n);
        } else {
            // Read from a copy: the destination may be this aggregate.
            const TAry<V> src(values);
            ResizeTo(d->values, n);
            const int m =
                info.vertDst.Count() < info.vertSrc.Count() ? info.vertDst.Count() : info.vertSrc.Count();
            for (int k = 0; k < m; ++k) {
                const int to = info.vertDst[k], from = info.vertSrc[k];
                if (to >= 0 && to < d->values.Count() && from >= 0 && from < src.Count())
                    d->values[to] = src[from];
            }
        }
        d->PropsChanged();
    }

    static void ResizeTo(TAry<V>& a, int n) {
        if (n > a.Capacity()) a.Reserve(n);
        a.SetCount(n);
    }
};

} // namespace zel
