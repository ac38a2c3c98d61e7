// GeometryPreset: saved positions, their stream, and the edit tracking of its vertex hooks with the
// two recorded actions.

#include "platform/core/BitStream.h"
#include "platform/core/ErrorX.h"
#include "platform/core/geom/Matrix.h"
#include "platform/core/mesh/DuTrans.h"
#include "platform/core/mesh/ObjActionRecorder.h"
#include "platform/file/HistFilePlug.h"
#include "undo/ObjPresets.h"

namespace zel {

namespace {

// A double, so the byte totals in AddMemUsage are computed in floating point and cannot overflow
// an int.
constexpr double kIndexBytes = 4;
// The channel mask type of recorded actions (the core's tag).
using ActionMask = QFlags<::_ObjMaskEnum, uint64_t>;
// What one position takes in the stream: three 32-bit floats, 96 bits.
constexpr size_t kPositionBits = 3 * 32;

bool InRange(int i, int count) {
    return i >= 0 && i < count;
}

// Switches the positions between two counts that differ by the tail (Redo and Undo alike).
class GeometryPresetResizeAction final : public ObjAction {
public:
    static const CtorInfo& Info() {
        static const CtorInfo info = MakeActionCtorInfo<GeometryPresetResizeAction, false>();
        return info;
    }
    void Redo(DuTrans* obj) override { Toggle(obj); }
    void Undo(DuTrans* obj) override { Toggle(obj); }
    void GetCtorInfo(CtorInfo& info) override { info = Info(); }
    ActionMask GetChannels() override { return ActionMask(channels.GetBits()); }
    void Notify(void*) override {}
    void AddMemUsage(double& used, double& allocated, double& blocks) override {
        if (tail.BorrowedQ()) return;
        used += GeometryPreset::kPositionBytes * tail.Count();
        allocated += GeometryPreset::kPositionBytes * tail.Capacity();
        blocks += 1;
    }
    // Each call flips the length, with index telling which way. While index is at most the count,
    // it is the short length: the tail is cut off and index becomes the long one; otherwise the
    // tail is appended and index becomes the short one. With 5 positions, index 3 and a tail of 2,
    // the first call leaves 3 positions and index 5, and the second appends 2 and sets index back
    // to 3. Cutting does not refresh the tail, so what comes back are the values recorded at
    // creation.
    virtual void Toggle(DuTrans*) {
        TAry<FVector>& p = preset->positions;
        const int k = tail.Count();
        if (index <= p.Count()) {
            p.SetCount(index);
            index += k;
        } else {
            p.Reserve(p.Count() + k);
            for (const FVector& v : tail)
                p.Add(v);
            index -= k;
        }
    }

    refptr<GeometryPreset> preset; // held: the item outlives the record that changes it
    TAry<FVector> tail;
    int32_t index = 0;
    ObjMask channels;
};

// Moves saved positions between vertex indices: Redo from -> to, Undo to -> from.
class GeometryPresetRemapAction final : public ObjAction {
public:
    static const CtorInfo& Info() {
        static const CtorInfo info = MakeActionCtorInfo<GeometryPresetRemapAction, false>();
        return info;
    }
    void Redo(DuTrans*) override { Move(from, to); }
    void Undo(DuTrans*) override { Move(to, from); }
    void GetCtorInfo(CtorInfo& info) override { info = Info(); }
    ActionMask GetChannels() override { return ActionMask(channels.GetBits()); }
    void Notify(void*) override {}
    void AddMemUsage(double& used, double& allocated, double& blocks) override {
        for (const TAry<int>* a : {&from, &to}) {
            if (a->BorrowedQ()) continue;
            used += kIndexBytes * a->Count();
            allocated += kIndexBytes * a->Capacity();
            blocks += 1;
        }
    }

    refptr<GeometryPreset> preset;
    TAry<int> from, to;
    ObjMask channels;

private:
    // Reads every source before writing any target, because the two index lists may overlap. For
    // src {0, 1} and dst {1, 0} the two values change places; writing while reading would leave
    // the same value in both. A source out of range yields a default vector.
    void Move(const TAry<int>& src, const TAry<int>& dst) {
        TAry<FVector>& p = preset->positions;
        TAry<FVector> aside;
        aside.Reserve(src.Count());
        for (int i : src)
            aside.Add(InRange(i, p.Count()) ? p[i] : FVector());
        // A target out of range is skipped, which covers the -1 recorded for a null vertex.
        for (int j = 0; j < dst.Count() && j < aside.Count(); j++)
            if (InRange(dst[j], p.Count())) p[dst[j]] = aside[j];
    }
};

} // namespace

void GeometryPreset::Save() {
    positions = obj_->verts;
}

void GeometryPreset::Restore() {
    // A preset saved at another vertex count cannot be matched index by index, so nothing happens,
    // and the caller is not told.
    if (obj_->verts.Count() != positions.Count()) return;
    obj_->verts = positions; // an own buffer, also when the object borrowed one
    // The vertices were assigned directly, so the object has to be told afterwards.
    obj_->GeometryChanged();
}

// Starts at the count, so the "geometry" tag that Write puts first must be consumed beforehand.
// The positions read are appended to those already held.
void GeometryPreset::Read(BitStream& s, QBIHXMPlug*) {
    uint32_t n = s.Get32();
    // Tested before the Reserve, so a damaged count can neither turn negative as an int nor ask
    // for a huge buffer. Going by this test, Underflow answers true when the requested bits are
    // there: 1000 positions need 96000.
    if (n > uint32_t(INT32_MAX) || (n && !s.Underflow(size_t(n) * kPositionBits)))
        throw ErrorX("Geometry preset count beyond the data");
    positions.Reserve(positions.Count() + int(n));
    for (uint32_t i = 0; i < n; i++) {
        // Read into locals because C++ leaves the evaluation order of constructor arguments in
        // parentheses open, and the stream order must be x, y, z.
        float x = s.GetFloat();
        float y = s.GetFloat();
        float z = s.GetFloat();
        positions.Add(FVector(x, y, z));
    }
    positions.Compact();
}

void GeometryPreset::Write(BitStream& s, QBOHXMPlug* plug) {
    WriteString(s, "geometry", 0);
    const int n = positions.Count();
    s.Put32(uint32_t(n));
    // The plug's vertex order is used only if it has one place per position and every index is in
    // range; a single bad index makes the whole list go out in its own order. With indices 2, 0, 1
    // the stream gets positions 2, 0 and 1.
    bool byPlace = plug && plug->NumVertPlaces() == n;
    for (int i = 0; byPlace && i < n; i++)
        byPlace = InRange(plug->VertIndex(i), n);
    for (int i = 0; i < n; i++) {
        const FVector& p = positions[byPlace ? plug->VertIndex(i) : i];
        s.PutFloat(p.x);
        s.PutFloat(p.y);
        s.PutFloat(p.z);
    }
}

void GeometryPreset::RemapVertProps(aryptr<DuVert*>& verts, aryptr<int>& oldIds, ObjActionRecorder* rec) {
    const int count = positions.Count();
    if (count == 0) return;
    // Pairs beyond the shorter list are ignored.
    const int k = std::min(verts.Count(), oldIds.Count());
    if (rec) {
        auto* a = CreateActionOf<GeometryPresetRemapAction>(*rec, GeometryPresetRemapAction::Info());
        a->preset = this;
        a->channels = channels_;
        for (int i = 0; i < k; i++) {
            a->from.Add(oldIds[i]);
            a->to.Add(verts[i] ? verts[i]->id : -1);
        }
        // The action makes the change itself, so the first run and a later Redo take the same
        // path.
        a->Redo(obj_);
        return;
    }
    // Copied aside first, as in Move: with old ids {0, 1} going to {1, 2}, writing directly would
    // overwrite slot 1 before it was read for slot 2.
    TAry<FVector> temp;
    temp.Reserve(k);
    for (int i = 0; i < k; i++)
        temp.Add(InRange(oldIds[i], count) ? positions[oldIds[i]] : FVector());
    for (int i = 0; i < k; i++)
        if (verts[i] && InRange(verts[i]->id, count)) positions[verts[i]->id] = temp[i];
}

void GeometryPreset::SetNumVertProps(int n, bool, ObjActionRecorder* rec) {
    const int count = positions.Count();
    // An empty preset has nothing saved and stays empty, whatever the new vertex count.
    if (count == 0 || n == count || n < 0) return;
    if (rec) {
        auto* a = CreateActionOf<GeometryPresetResizeAction>(*rec, GeometryPresetResizeAction::Info());
        a->preset = this;
        a->channels = channels_;
        // The new count serves both directions, since Toggle compares it with the current one:
        // going from 5 to 3 it cuts, going from 3 to 5 it appends the tail.
        a->index = n;
        if (n < count)
            for (int i = n; i < count; i++)
                a->tail.Add(positions[i]);
        else
            a->tail.SetCount(n - count); // zero vectors
        a->Redo(obj_);
        return;
    }
    // New entries are zero vectors whether or not init asks for it: no value is left unset.
    positions.SetCount(n);
}

// Records an append that has already been made, so Redo must not be called here. With index at the
// old count, the first Toggle is the Undo and cuts the new entries off.
void GeometryPreset::RecordAppend(ObjActionRecorder* rec, int oldCount) {
    if (!rec) return;
    auto* a = CreateActionOf<GeometryPresetResizeAction>(*rec, GeometryPresetResizeAction::Info());
    a->preset = this;
    a->channels = channels_;
    a->index = oldCount;
    for (int i = oldCount; i < positions.Count(); i++)
        a->tail.Add(positions[i]);
}

void GeometryPreset::DupVertProps(aryptr<int>& sources, ObjActionRecorder* rec) {
    const int count = positions.Count();
    if (count == 0 || sources.Count() == 0) return;
    positions.Reserve(count + sources.Count());
    // Sources are checked against the old count, so entries added by this loop cannot serve as
    // sources.
    for (int src : sources)
        positions.Add(InRange(src, count) ? positions[src] : FVector());
    RecordAppend(rec, count);
}

void GeometryPreset::DupVertProps(aryptr<PropDupInfo>& infos, ObjActionRecorder* rec) {
    const int count = positions.Count();
    if (count == 0 || infos.Count() == 0) return;
    positions.Reserve(count + infos.Count());
    for (const PropDupInfo& d : infos) {
        // Returns copies, so the corners do not depend on the buffer that Add writes to. An index
        // outside the old count gives a default vector.
        auto at = [&](int i) { return InRange(i, count) ? positions[i] : FVector(); };
        FVector a = at(d.i0), b = at(d.i1), c = at(d.i2);
        // The weights are used as given, without normalizing. With t0 = t1 = 0.5 and t2 = 0, the
        // corners (0, 0, 0) and (2, 4, 0) give (1, 2, 0).
        FVector v((a.x * d.t0 + b.x * d.t1) + c.x * d.t2, (a.y * d.t0 + b.y * d.t1) + c.y * d.t2,
                  (a.z * d.t0 + b.z * d.t1) + c.z * d.t2);
        positions.Add(v);
    }
    RecordAppend(rec, count);
}

// The vertex count of the new object is not compared here; Restore does that when the copy is
// used.
Preset* GeometryPreset::Clone(DuTrans* obj) {
    auto* p = new GeometryPreset(obj);
    p->channels_ = channels_;
    p->positions = positions;
    return p;
}

void GeometryPreset::AddMemUsage(double& used, double& allocated, double& blocks) const {
    used += kMemBytes;
    allocated += kMemBytes;
    blocks += 1;
    if (positions.BorrowedQ()) return;
    used += kPositionBytes * positions.Count();
    allocated += kPositionBytes * positions.Capacity();
    blocks += 1;
}

// Moves only the saved positions; the object's vertices stay as they are until a Restore.
void GeometryPreset::ApplyXForm(const CTransform& t) {
    ViewMat m;
    m.Set(t);
    for (FVector& p : positions)
        p = m.Apply(p);
}

} // namespace zel
