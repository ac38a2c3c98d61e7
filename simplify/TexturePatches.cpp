/*
 * Numbers the faces by flood fill: a face not yet seen starts a patch, and a queue spreads it to
 * neighbours of the same part whose texture indices agree along the shared edge. Faces without a
 * texture spread by part alone and lose their indices at the end.
 */
#include "simplify/TexturePatches.h"

#include "platform/core/mesh/DuTrans.h"

namespace zel {

namespace {

bool TexturedQ(const DuTrans* o, const DuFace* f) {
    const ObjPart* p = o->parts.GetPartOf(f);
    return p && p->GetTxt(TXT_TEXTURE);
}

} // namespace

void FindTexturePatches(TAry<int>& patches, DuTrans* o) {
    if (o->parts.Count() == 0) return;
    // Per-corner indices from per-vertex coordinates; indices already there are kept as they are.
    if (o->tcIdx.EmptyQ()) o->parts.MakeTxtCoordsPerCorner();
    TAry<IVector>& tc = o->tcIdx;
    const bool perCorner = !tc.EmptyQ();
    patches.SetCount(o->GetFIndSpan());
    TempFaceFlag seen(*o);
    const uint32_t mask = seen.Mask();
    TAry<DuFace*> queue;
    int patch = 0;
    for (DuFace* first = o->GetFaceList(); first; first = first->next) {
        if (first->flags & mask) continue;
        first->flags |= mask;
        queue.Empty();
        queue.Add(first);
        for (int qi = 0; qi < queue.Count(); qi++) {
            DuFace* g = queue[qi];
            patches[g->id] = patch;
            const int part = o->parts.GetFacePart(g);
            const bool textured = TexturedQ(o, g);
            for (int k = 0; k < 3; k++) {
                DuEFace* r = g->n[k];
                if (!r) continue;
                DuFace* h = FaceOf(r);
                int j = CornerOf(r);
                if ((h->flags & mask) || o->parts.GetFacePart(h) != part) continue;
                // The neighbour runs along the shared edge the other way, so the corner after k is
                // compared with the one before j, and the reverse.
                if (textured && perCorner &&
                    (tc[g->id][Next3(k)] != tc[h->id][Prev3(j)] ||
                     tc[g->id][Prev3(k)] != tc[h->id][Next3(j)]))
                    continue; // across a texture seam
                // Marked when queued, not when taken out, so that no face enters the queue twice.
                h->flags |= mask;
                queue.Add(h);
            }
        }
        patch++;
    }
    if (perCorner)
        for (DuFace* f = o->GetFaceList(); f; f = f->next)
            if (!TexturedQ(o, f)) tc[f->id] = IVector(-1, -1, -1);
}

} // namespace zel
