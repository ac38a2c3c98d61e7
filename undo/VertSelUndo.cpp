/*
 * Captures, compares, restores and fades an object's weights and two face flags for undo. Get
 * fills a complete state, Differs can then strip the parts that still match the object, and what
 * remains decides both what Set and Swap touch and whether the change may be interpolated. A has
 * flag guards each part, so a dropped part leaves the object as it is. The face code loops over
 * one table, so both flags are handled alike.
 */
#include "undo/VertSelUndo.h"

#include "undo/AnimUndo.h"
#include "undo/VertSelImpl.h"

namespace zel {

namespace {

// Weights differ only where one is less or greater than the other.
bool SameWeight(float a, float b) {
    // Both comparisons are false for a NaN, so a NaN counts as the same as any weight.
    return !(a < b || a > b);
}

bool AllZero(const TAry<float>& w) {
    for (float x : w)
        if (!SameWeight(x, 0.0f)) return false;
    return true;
}

// Equal counts with the same buffer or the same entries, or one empty and the other all zeros.
bool SameWeights(const TAry<float>& a, const TAry<float>& b) {
    if (a.EmptyQ()) return AllZero(b);
    if (b.EmptyQ()) return AllZero(a);
    if (a.Count() != b.Count()) return false;
    if (a.Items() == b.Items()) return true;
    for (int i = 0; i < a.Count(); ++i)
        if (!SameWeight(a[i], b[i])) return false;
    return true;
}

// The bit of face `f` in a set sized to the face span (faces beyond it have no bit).
bool BitOf(const IBitSet& bits, const DuFace* f) {
    // A face outside the set reads as off, so Set and Swap clear its flag, while PutBit ignores
    // it.
    return f->id >= 0 && f->id < bits.Count() && bits.Get(f->id);
}
void PutBit(IBitSet& bits, const DuFace* f, bool on) {
    if (f->id >= 0 && f->id < bits.Count()) bits.Put(f->id, on);
}
void PutFlag(DuFace* f, uint32_t mask, bool on) {
    if (on)
        f->flags |= mask;
    else
        f->flags &= ~mask;
}

// The face flags a state saves: FACE_SELECTED, then face flag 16.
struct FaceFlagPart {
    // Pointers to members let one loop reach the bits and the has flag of either part.
    IBitSet VertSelState::*bits;
    bool VertSelState::*has;
    uint32_t (*mask)();
};
uint32_t SelectedMask() {
    return uint32_t(FACE_SELECTED);
}
uint32_t Flag16Mask() {
    return FACE_FLAG_16;
}
const FaceFlagPart kFaceFlagParts[] = {
    {&VertSelState::faceSel, &VertSelState::hasFaceSel, &SelectedMask},
    {&VertSelState::faceFlag16, &VertSelState::hasFaceFlag16, &Flag16Mask},
};

class VertSelUndoImpl final : public AnimObjUndo<VertSelState> {
public:
    VertSelUndoImpl(SceneHost* sceneHost, bool allow) : AnimObjUndo(sceneHost), allowAnimation_(allow) {}

    ObjMask GetChannels() override { return GetVertSelChannel(); }

    void Get(DuTrans* obj, VertSelState* s) override {
        s->weights = GetVertSel(obj)->GetWeights();
        s->hasWeights = true;
        for (const FaceFlagPart& p : kFaceFlagParts) {
            IBitSet& bits = s->*p.bits;
            // Sized to the face span and then zeroed, so an id that no visited face carries stays
            // 0 instead of keeping a bit from earlier use.
            bits.Resize(obj->GetMaxFaces());
            bits.ClearAll();
            const uint32_t mask = p.mask();
            ForEachSelFace(obj, [&](DuFace* f) { PutBit(bits, f, (f->flags & mask) != 0); });
            s->*p.has = true;
        }
    }
    void Set(DuTrans* obj, const VertSelState* s) override {
        VertSel* vs = GetVertSel(obj);
        if (s->hasWeights) vs->GetWeights() = s->weights;
        for (const FaceFlagPart& p : kFaceFlagParts) {
            if (!(s->*p.has)) continue;
            const IBitSet& bits = s->*p.bits;
            const uint32_t mask = p.mask();
            ForEachSelFace(obj, [&](DuFace* f) { PutFlag(f, mask, BitOf(bits, f)); });
        }
        vs->SelChanged();
    }
    // Exchanges object and state in place, so the state then holds what the object had and a
    // second call can put it back.
    void Swap(DuTrans* obj, VertSelState* s, bool) override {
        VertSel* vs = GetVertSel(obj);
        if (s->hasWeights) vs->GetWeights().Swap(s->weights);
        for (const FaceFlagPart& p : kFaceFlagParts) {
            if (!(s->*p.has)) continue;
            IBitSet& bits = s->*p.bits;
            const uint32_t mask = p.mask();
            ForEachSelFace(obj, [&](DuFace* f) {
                // Read before PutFlag overwrites it; the old value then replaces the bit just
                // used.
                const bool had = (f->flags & mask) != 0;
                PutFlag(f, mask, BitOf(bits, f));
                PutBit(bits, f, had);
            });
        }
        vs->SelChanged();
    }
    // Frees each part that equals the object's present one and returns false when none is left. If
    // only weights changed, both face parts go and the state can qualify for fading.
    bool Differs(DuTrans* obj, VertSelState* s) override {
        if (s->hasWeights && SameWeights(GetVertSel(obj)->GetWeights(), s->weights)) {
            s->weights.Free();
            s->hasWeights = false;
        }
        for (const FaceFlagPart& p : kFaceFlagParts) {
            if (!(s->*p.has)) continue;
            IBitSet& bits = s->*p.bits;
            const uint32_t mask = p.mask();
            bool same = true;
            ForEachSelFace(obj,
                           [&](DuFace* f) { same = same && ((f->flags & mask) != 0) == BitOf(bits, f); });
            if (same) {
                bits.Dealloc();
                s->*p.has = false;
            }
        }
        return s->hasWeights || s->hasFaceSel || s->hasFaceFlag16;
    }
    bool CanInterpolateQ(DuTrans*, const VertSelState* s) override {
        // Get turns on all the has flags, so a state it filled qualifies only after Differs has
        // dropped both face parts.
        return allowAnimation_ && !s->hasFaceSel && !s->hasFaceFlag16 && s->hasWeights;
    }
    // An entry missing on one side (an empty array, or the shorter of two) counts as 0.
    void Interpolate(DuTrans* obj, const VertSelState* from, const VertSelState* to, float t) override {
        VertSel* vs = GetVertSel(obj);
        TAry<float>& w = vs->GetWeightsRaw();
        const TAry<float>& a = from->weights;
        const TAry<float>& b = to->weights;
        const int n = a.Count() > b.Count() ? a.Count() : b.Count();
        if (n > w.Count() && n > w.Capacity()) w.Reserve(n);
        // The loop below writes all n entries, so no old value survives in the result.
        w.SetCount(n);
        const double dt = t;
        for (int i = 0; i < n; ++i) {
            const double x = i < a.Count() ? double(a[i]) : 0.0;
            const double y = i < b.Count() ? double(b[i]) : 0.0;
            // From an empty start, a target of 0.8 at t = 0.25 gives 0.2; between 0.2 and 0.6 at t
            // = 0.5 the last branch gives 0.4.
            if (a.EmptyQ())
                w[i] = float(dt * y);
            else if (b.EmptyQ())
                w[i] = float((1.0 - dt) * x);
            else
                w[i] = float(x + (y - x) * dt);
        }
        vs->SelChanged();
    }
    void GetStartState(DuTrans* obj, VertSelState* from, const VertSelState*) override {
        // Only weights are taken, since CanInterpolateQ refuses states that hold face parts.
        from->weights = GetVertSel(obj)->GetWeights();
        from->hasWeights = true;
    }
    void AddStateUsage(const VertSelState& s, double& used, double& allocated, double& blocks) override {
        AddArrayUsage(s.weights, used, allocated, blocks);
        s.faceSel.AddMemUsage(used, allocated, blocks);
        s.faceFlag16.AddMemUsage(used, allocated, blocks);
    }

private:
    ~VertSelUndoImpl() override = default;

    // Consulted in CanInterpolateQ alone; Set and Swap work the same whatever its value.
    bool allowAnimation_ = true;
};

} // namespace

ObjUndo* CreateVertSelUndo(SceneHost* host, bool animate) {
    return new VertSelUndoImpl(host, animate);
}

} // namespace zel
