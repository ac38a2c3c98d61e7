/*
 * Turns faces by a two-bit amount in their flags, keeping corner references in step. A reference
 * is adjusted from the named face's bits alone, whether or not that face has been turned yet.
 */
#include "simplify/FaceRotation.h"

#include "platform/core/mesh/DuFace.h"

namespace zel {

namespace {

int RotationOf(const DuFace* f, int bitIndex) {
    return int((f->flags >> bitIndex) & 3u);
}

} // namespace

void RotateEFace(DuEFace*& ref, int bitIndex) {
    if (!ref) return;
    int r = RotationOf(FaceOf(ref), bitIndex);
    // With r = 1 old corner 2 becomes new corner 1, so the reference steps back.
    if (r == 1)
        ref = PrevCorner(ref);
    else if (r == 2)
        ref = NextCorner(ref);
}

void RotateFaces(aryptr<DuFace*> faces, int bitIndex, aryptr<IVector> txtIndices) {
    for (DuFace* f : faces) {
        for (DuEFace*& n : f->n)
            RotateEFace(n, bitIndex);
        int r = RotationOf(f, bitIndex);
        if (r != 1 && r != 2) continue;
        // New corner i is old corner (i + r) mod 3.
        int a = r, b = (r + 1) % 3, c = (r + 2) % 3;
        f->setverts(f->v[a], f->v[b], f->v[c]);
        f->setneighs(f->n[a], f->n[b], f->n[c]);
        if (!txtIndices.EmptyQ() && f->id < txtIndices.Count()) {
            // Copied first, as the assignment overwrites its source.
            IVector t = txtIndices[f->id];
            txtIndices[f->id] = IVector(t[a], t[b], t[c]);
        }
    }
}

} // namespace zel
