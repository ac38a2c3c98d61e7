/*
 * Keeps, as an aggregate on the object, a lazily built grouping of its faces by part, and sorts a
 * part's faces by selection state on first demand. A query first refreshes stale face lists, then,
 * if it needs states, computes those of the one part asked for and answers from its counts or with
 * a slice of its sorted range. Invalidation only clears flags. Stale lists make the states stale
 * too, while a selection change leaves the lists in place, so only counts and order are redone.
 */
#include "undo/PartSel.h"

#include "platform/core/mesh/DuTrans.h"
#include "undo/UndoArrays.h"
#include "undo/VertSel.h"

#include <cstring>

namespace zel {

namespace {

constexpr int kStates = 4;

// The state of a face (table in the header).
int FaceState(const DuFace* f) {
    // The order of the tests matters: a selected face with flag 16 is state 3, and a face with
    // both FACE_SELECTED and ANY_VERT_SELECTED is state 0, so a face is counted in exactly one
    // state.
    if (f->flags & FACE_FLAG_16) return 3;
    if (f->flags & uint32_t(FACE_SELECTED)) return 0;
    if (f->flags & uint32_t(ANY_VERT_SELECTED)) return 1;
    return 2;
}

// One part's counts; `selected` below 0: not computed yet.
struct PartStatus {
    // ComputeStatus fills all three fields together, so a negative value here is enough to tell
    // that the record is still empty.
    int32_t selected = -1;          // state 0
    int32_t selectedOrTouched = -1; // states 0 and 1
    int32_t flagged = -1;           // state 3
};

// A selector's range within a part of n faces: [first, first + count).
struct SelRange {
    int first = 0;
    int count = 0;
};

// The selector table: the first state of the range and how far it reaches.
SelRange RangeOf(int selector, int n, const PartStatus& s) {
    // Relies on the part's range being sorted by state. With 10 faces, selected 3, touched 5 and
    // flagged 2, the states occupy [0,3), [3,5), [5,8) and [8,10). Selector 5 then gives first 3
    // and count 10 - 2 - 3 = 5, selector 6 gives first 5 and count 3.
    const int sel = s.selected, touched = s.selectedOrTouched, flagged = s.flagged;
    switch (selector) {
    case 1:
        return {0, n - flagged};
    case 2:
        return {0, sel};
    case 3:
    case 4:
        return {0, touched};
    case 5:
        return {sel, n - flagged - sel};
    case 6:
    case 7:
        return {touched, n - flagged - touched};
    case 8:
        return {n - flagged, flagged};
    default:
        return {0, 0};
    }
}

// The object's faces grouped by part.
class FaceLists {
public:
    void SetObj(DuTrans* o, int arg) {
        if (o != obj || arg != partsArg) {
            obj = o;
            partsArg = arg;
            listsValid = false;
        }
    }
    // Rebuilds the lists when they are stale (or forced); answers whether it rebuilt them.
    bool Update(bool force) {
        if (listsValid && !force) return false;
        listsValid = true;
        faces.Empty();
        partEnds.Empty();
        if (obj) obj->parts.qGetParts(faces, partEnds, partsArg);
        return true;
    }
    int NumParts() const { return partEnds.Count(); }
    // partEnds holds exclusive ends into one shared face array: with ends {3, 7}, part 1 begins at
    // 3 and has 7 - 3 = 4 faces.
    int Begin(int p) const { return p <= 0 ? 0 : partEnds[p - 1]; }
    aryptr<DuFace*> GetFaces(int p) {
        if (p < 0 || p >= NumParts()) return aryptr<DuFace*>();
        return aryptr<DuFace*>(faces.Items() + Begin(p), partEnds[p] - Begin(p));
    }

    DuTrans* obj = nullptr;
    TAry<DuFace*> faces;
    TAry<int> partEnds;
    bool listsValid = false;
    int partsArg = 0;
};

TAry<DuFace*>& Scratch() {
    static TAry<DuFace*> scratch;
    return scratch;
}

class PartSelImpl final : public DuTransAgg, public PartSel {
public:
    static int GetAggID() {
        static const int id = DuTrans::RegisterAgg();
        return id;
    }

    // ---- PartSel
    void Invalidate(bool selectionOnly) override {
        if (selectionOnly)
            statusValid_ = false;
        else
            lists_.listsValid = false;
    }
    int NumFaces(int part) override {
        EnsureLists();
        return lists_.GetFaces(part < 1 ? 0 : part).Count();
    }
    aryptr<DuFace*> GetFaces(int part) override {
        EnsureLists();
        return lists_.GetFaces(part);
    }
    int CountFaces(int part, int selector) override {
        // NumFaces answers a negative index with part 0, so negative parts are turned away here
        // first.
        if (selector == 0) return part < 0 ? 0 : NumFaces(part);
        const PartStatus* s = EnsureStatus(part);
        if (!s) return 0;
        return RangeOf(selector, lists_.GetFaces(part).Count(), *s).count;
    }
    aryptr<DuFace*> GetFaces(int part, int selector) override {
        if (selector == 0) return GetFaces(part);
        const PartStatus* s = EnsureStatus(part);
        if (!s) return aryptr<DuFace*>();
        aryptr<DuFace*> all = lists_.GetFaces(part);
        const SelRange r = RangeOf(selector, all.Count(), *s);
        if (r.count <= 0) return aryptr<DuFace*>();
        return aryptr<DuFace*>(all.Items() + r.first, r.count);
    }
    bool AllFacesTouchedQ(int part) override {
        const PartStatus* s = EnsureStatus(part);
        // Equal counts leave no room for states 2 and 3; the test against 0 keeps a part without
        // faces, where 0 == 0, from passing.
        return s && s->selectedOrTouched != 0 && s->selectedOrTouched == lists_.GetFaces(part).Count();
    }
    bool NoFlaggedFacesQ(int part) override {
        const PartStatus* s = EnsureStatus(part);
        return s && s->flagged == 0 && lists_.GetFaces(part).Count() > 0;
    }

    // ---- DuTransAgg
    int AddRef() override { return int(++refCount_); }
    int Release() override {
        const int n = int(--refCount_);
        if (n == 0) delete this;
        return n;
    }
    // The mesh callbacks ignore their arguments and the recorder: the cache holds only derived
    // data, so marking it stale is enough and there is nothing to record for undo.
    void RemapVertProps(aryptr<DuVert*>&, aryptr<int>&, ObjActionRecorder*) override { Invalidate(false); }
    void RemapFaceProps(aryptr<DuFace*>&, aryptr<int>&, ObjActionRecorder*) override { Invalidate(false); }
    void SetNumVertProps(int, bool, ObjActionRecorder*) override { Invalidate(false); }
    void SetNumFaceProps(int, bool, ObjActionRecorder*) override { Invalidate(false); }
    void DupVertProps(aryptr<PropDupInfo>&, ObjActionRecorder*) override { Invalidate(false); }
    void DupVertProps(aryptr<int>&, ObjActionRecorder*) override { Invalidate(false); }
    void DupFaceProps(aryptr<int>&, ObjActionRecorder*) override { Invalidate(false); }
    // A copy changes the destination, so the destination's cache is marked stale, if it has one,
    // rather than this one.
    void Copy(DuTriangCopyInfo&, DuTrans*, DuTrans* dst) override { InvalidateOf(dst); }
    void Copy(DuTrans*, DuTrans* dst) override { InvalidateOf(dst); }
    void NoSourceCopy(DuTriangCopyInfo&, DuTrans*, DuTrans* dst) override { InvalidateOf(dst); }
    // faces and partEnds 4 bytes per entry, status 12 bytes per record.
    void AddMemUsage(double& used, double& allocated, double& blocks) const override {
        AddArrayUsage(lists_.faces, used, allocated, blocks, kFaceEntryBytes);
        AddArrayUsage(lists_.partEnds, used, allocated, blocks, kPartEndBytes);
        AddArrayUsage(status_, used, allocated, blocks, kStatusBytes);
    }
    void ApplyXForm(DuTrans*, const CTransform&) override {}
    void ResolutionChanged(DuTrans*) override { Invalidate(false); }
    void TopologyChanged(DuTrans*, ObjActionRecorder*) override { Invalidate(false); }
    void Notify(void*) override {}
    void Reflect(AggInfo& info) override { info.name = "Cached face lists and selection status"; }

    void SetObj(DuTrans* obj, int arg) { lists_.SetObj(obj, arg); }

private:
    ~PartSelImpl() override = default;

    static constexpr double kFaceEntryBytes = 4, kPartEndBytes = 4, kStatusBytes = 12;

    template <class T>
    static void AddArrayUsage(const TAry<T>& a, double& used, double& allocated, double& blocks,
                              double size) {
        if (a.BorrowedQ()) return;
        used += a.Count() * size;
        allocated += a.Capacity() * size;
        blocks += 1;
    }

    static void InvalidateOf(DuTrans* obj) {
        if (obj)
            if (auto* agg = static_cast<PartSelImpl*>(obj->GetAgg(GetAggID()))) agg->Invalidate(false);
    }

    void EnsureLists() {
        // Tested before Update, because Update sets listsValid again. Without this, counts taken
        // from the old lists would be applied to the new ones.
        if (!lists_.listsValid) statusValid_ = false;
        lists_.Update(false);
    }

    // The computed status of `part`, or null for an index outside the parts.
    const PartStatus* EnsureStatus(int part) {
        EnsureLists();
        if (!statusValid_) {
            statusValid_ = true;
            status_.Empty();
            status_.SetCount(lists_.NumParts()); // every record -1
        }
        if (part < 0 || part >= status_.Count()) return nullptr;
        PartStatus& s = status_[part];
        if (s.selected < 0) ComputeStatus(part, s);
        return &s;
    }

    // Counts the part's faces per state and orders its range by state (a counting sort that fills
    // each state from its end).
    void ComputeStatus(int part, PartStatus& s) {
        // FaceState reads the face flags, so the vertex selection is validated before any face is
        // classified.
        if (lists_.obj) ValidateVertSel(lists_.obj);
        aryptr<DuFace*> range = lists_.GetFaces(part);
        TAry<DuFace*>& scratch = Scratch();
        scratch.Empty();
        // The sort writes back into the same range, so it reads from a copy; otherwise faces not
        // yet placed would be overwritten.
        scratch.Append(aryptr<DuFace* const>(range.Items(), range.Count()));
        int c[kStates] = {0, 0, 0, 0};
        for (DuFace* f : scratch)
            ++c[FaceState(f)];
        s.selected = c[0];
        s.selectedOrTouched = c[0] + c[1];
        s.flagged = c[3];
        // Each entry starts one past the last slot of its state and is decremented before use.
        // With counts 2, 1, 3, 1 the ends are 2, 3, 6, 7, so the first state 2 face lands at index
        // 5, the next at 4 and the last at 3.
        int end[kStates] = {c[0], c[0] + c[1], c[0] + c[1] + c[2], c[0] + c[1] + c[2] + c[3]};
        for (DuFace* f : scratch)
            range[--end[FaceState(f)]] = f;
    }

    FaceLists lists_;
    TAry<PartStatus> status_;
    bool statusValid_ = false;
    uint32_t refCount_ = 0;
};

} // namespace

PartSel* GetPartSel(DuTrans* obj, int partsArg) {
    const int id = PartSelImpl::GetAggID();
    auto* agg = static_cast<PartSelImpl*>(obj->GetAgg(id));
    if (!agg) {
        agg = new PartSelImpl;
        obj->SetAgg(id, agg);
    }
    // Done on every call, also for an existing cache: asking with another partsArg marks the lists
    // stale for everyone who holds this cache.
    agg->SetObj(obj, partsArg);
    return agg;
}

void InvalidatePartSel(DuTrans* obj, bool selectionOnly) {
    if (!obj) return;
    if (auto* agg = static_cast<PartSelImpl*>(obj->GetAgg(PartSelImpl::GetAggID())))
        agg->Invalidate(selectionOnly);
}

} // namespace zel
