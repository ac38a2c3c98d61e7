#pragma once
// Private helpers of the topology operations: finding predecessors in fan cycles and rewriting a
// run of corners inside one cycle. Not part of the interface; used by MeshTopology.cpp.

#include "platform/core/mesh/DuFace.h"

namespace zel::fan {

// The fan corner whose successor is `e` (e itself for a one-corner cycle). O(1) when the slot
// across e's entry edge points back, else a walk around e's cycle. Null when the walk (WalkFan)
// ends without coming back to e (a broken mesh).
inline DuEFace* Pred(DuEFace* e) {
    DuFace* f = FaceOf(e);
    int c = CornerOf(e);
    DuEFace* r = f->n[c];
    if (r && FaceOf(r)->n[CornerOf(r)] == e) {
        // The partner's slot g is the exit slot of its corner next(g).
        DuEFace* p = NextCorner(r);
        if (FanNext(p) == e) return p;
    }
    DuEFace* pred = nullptr;
    WalkFan(e, [&](DuEFace* x) {
        if (FanNext(x) != e) return true;
        pred = x;
        return false;
    });
    return pred;
}

// One cycle edit: the corners `oldRun[0..nOld-1]` (consecutive in one cycle, in order) are
// replaced by `newRun[0..nNew-1]`. Read before any write (Prepare), then applied (Apply), so that
// several edits on different cycles can share faces.
struct RunEdit {
    DuEFace* newRun[2];
    int nNew = 0;
    DuEFace* pred = nullptr; // predecessor of the old run (outside it), or null when alone
    DuEFace* succ = nullptr; // successor of the old run (outside it)
    bool alone = false;      // the old run was the whole cycle

    bool Prepare(DuEFace* const* oldRun, int nOld) {
        DuEFace* p = Pred(oldRun[0]);
        if (!p) return false;
        alone = false;
        for (int i = 0; i < nOld; i++)
            if (p == oldRun[i]) alone = true;
        pred = p;
        succ = FanNext(oldRun[nOld - 1]);
        return true;
    }

    // Writes the slots; the faces' vertex slots must already hold the new layout.
    void Apply() const {
        for (int i = 0; i + 1 < nNew; i++)
            *FanSlot(newRun[i]) = newRun[i + 1];
        if (alone) {
            *FanSlot(newRun[nNew - 1]) = newRun[0];
        } else {
            *FanSlot(newRun[nNew - 1]) = succ;
            *FanSlot(pred) = newRun[0];
        }
    }
};

} // namespace zel::fan
