/*
 * Saves an object's texture coordinates and their indices so that both can be restored, exchanged
 * or animated. Get captures both arrays, and Differs later clears the flag of each one that did
 * not change. Set and Swap act only on arrays whose flag is still up, so unchanged data is left
 * alone. For an animation, GetStartState captures the live values as the starting point and
 * Interpolate blends from them to the target state. The `compared` flag marks a state whose flags
 * are settled.
 */
#include "undo/TxtCoordsUndo.h"

#include "platform/core/mesh/DuTrans.h"

namespace zel {

namespace {

// Equal counts and every pair of items the same by `same`; one buffer is the same as itself.
template <class T, class Same>
bool SameItems(const TAry<T>& a, const TAry<T>& b, Same same) {
    if (a.Count() != b.Count()) return false;
    if (a.Items() == b.Items()) return true;
    for (int i = 0; i < a.Count(); ++i)
        if (!same(a[i], b[i])) return false;
    return true;
}

// Coordinates differ only where one is less or greater than the other: -0 and 0 are the same.
bool SameCoords(const TAry<FPoint>& a, const TAry<FPoint>& b) {
    return SameItems(a, b, [](const FPoint& p, const FPoint& q) {
        // A NaN is neither less nor greater, so it counts as equal to whatever it is compared
        // with.
        return !(p.x < q.x || p.x > q.x || p.y < q.y || p.y > q.y);
    });
}

bool SameIndices(const TAry<IVector>& a, const TAry<IVector>& b) {
    return SameItems(a, b, [](const IVector& p, const IVector& q) { return p == q; });
}

class TxtCoordUndoImpl final : public AnimObjUndo<TxtCoordState, TxtCoordUndo> {
public:
    using AnimObjUndo::AnimObjUndo;

    void* CastTo(const GUID&) override { return nullptr; }
    ObjMask GetChannels() override { return OBJ_TEXTURE_COORDS; }

    // Gives a view into the saved array, not a copy, so it must not be used after the state
    // changes. The answer is empty for an object not recorded, and once the state has been
    // compared.
    aryptr<FPoint> GetSavedTxtCoords(DuTrans* obj) override {
        const int i = objects.Find(obj);
        if (i < 0) return aryptr<FPoint>();
        TxtCoordState& s = saved[i];
        if (!s.hasCoords || s.compared) return aryptr<FPoint>();
        return aryptr<FPoint>(s.coords.Items(), s.coords.Count());
    }

    void Get(DuTrans* obj, TxtCoordState* s) override {
        s->indices = obj->tcIdx;
        s->hasIndices = true;
        s->coords = obj->tcoords;
        s->hasCoords = true;
    }
    void Set(DuTrans* obj, const TxtCoordState* s) override {
        if (s->hasIndices) obj->tcIdx = s->indices;
        if (s->hasCoords) obj->tcoords = s->coords;
    }
    // Exchanging instead of copying lets one state serve both directions: a second call brings the
    // first situation back.
    void Swap(DuTrans* obj, TxtCoordState* s, bool) override {
        if (s->hasIndices) obj->tcIdx.Swap(s->indices);
        if (s->hasCoords) obj->tcoords.Swap(s->coords);
    }
    // The comparison happens once, and later calls answer from the flags. If only the coordinates
    // changed, `hasIndices` falls and `hasCoords` stays, so later swaps leave the indices alone.
    bool Differs(DuTrans* obj, TxtCoordState* s) override {
        if (s->compared) return s->hasIndices || s->hasCoords;
        s->compared = true;
        // A part found equal leaves the state; its array stays allocated until the state dies.
        if (s->hasIndices && SameIndices(s->indices, obj->tcIdx)) s->hasIndices = false;
        if (s->hasCoords && SameCoords(s->coords, obj->tcoords)) s->hasCoords = false;
        return s->hasIndices || s->hasCoords;
    }
    // Blending pairs points by position, so the counts must match and the indices must have been
    // found unchanged. Before Differs has run, a state filled by Get still has `hasIndices` set
    // and is refused.
    bool CanInterpolateQ(DuTrans* obj, const TxtCoordState* s) override {
        return s->hasCoords && !s->hasIndices && !s->coords.EmptyQ() &&
               s->coords.Count() == obj->tcoords.Count();
    }
    void Interpolate(DuTrans* obj, const TxtCoordState* from, const TxtCoordState* to, float t) override {
        if (!from->hasCoords || !to->hasCoords) return;
        // Bounded by every array involved: something may have resized the object's coordinates
        // during the second without asking for the channel.
        int n = from->coords.Count();
        if (to->coords.Count() < n) n = to->coords.Count();
        if (obj->tcoords.Count() < n) n = obj->tcoords.Count();
        // The blend is computed in double and rounded once to float: from 1 to 3 at t = 0.25 gives
        // 1.5. Points beyond `n` keep their values.
        const double dt = t;
        for (int i = 0; i < n; ++i) {
            const FPoint a = from->coords[i];
            const FPoint b = to->coords[i];
            obj->tcoords[i].x = float(double(a.x) + (double(b.x) - double(a.x)) * dt);
            obj->tcoords[i].y = float(double(a.y) + (double(b.y) - double(a.y)) * dt);
        }
    }
    void GetStartState(DuTrans* obj, TxtCoordState* from, const TxtCoordState* to) override {
        // Only the first call captures. A repeated call would otherwise replace the start with
        // half-animated values.
        if (from->compared) return;
        from->compared = true;
        // Takes only the arrays that the target state carries, so both ends of the animation cover
        // the same data.
        if (to->hasIndices) {
            from->indices = obj->tcIdx;
            from->hasIndices = true;
        }
        if (to->hasCoords) {
            from->coords = obj->tcoords;
            from->hasCoords = true;
        }
    }
    // Both arrays are counted whatever the flags say, because an array found equal still occupies
    // memory.
    void AddStateUsage(const TxtCoordState& s, double& used, double& allocated, double& blocks) override {
        AddArrayUsage(s.coords, used, allocated, blocks);
        AddArrayUsage(s.indices, used, allocated, blocks);
    }

private:
    ~TxtCoordUndoImpl() override = default;
};

} // namespace

TxtCoordUndo* CreateTxtCoordUndo(SceneHost* host) {
    return new TxtCoordUndoImpl(host);
}

} // namespace zel
