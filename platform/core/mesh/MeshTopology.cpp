/*
 * Walks and edits the fans, the cycles of corners around a vertex that the neighbour slots form. A
 * fan corner (F, k) stands for vertex v[Next3(k)]; the fan enters through slot k and leaves
 * through slot Prev3(k), which holds the successor. A slot whose neighbour does not point back is
 * a border, yet it still closes the cycle, so walks need no special case there. Queries, edge
 * flips and border flags use fan corners or slots directly, while the splice functions take vertex
 * corners (F, i) meaning v[i] and convert them first.
 */
#include "platform/core/mesh/MeshTopology.h"

#include "platform/core/mesh/DuTriang.h"
#include "platform/core/mesh/FanEdit.h"

namespace zel {

namespace {

bool RemovedQ(const DuEFace* e) {
    return (FaceOf(e)->flags & FACE_REMOVED) != 0;
}

// The fan corner of a vertex corner and back.
DuEFace* FanOfVertexCorner(DuEFace* a) {
    // Vertex corner i becomes fan corner Prev3(i), because Next3(Prev3(i)) is i again.
    return PrevCorner(a);
}
// The slot holding the successor of a vertex corner: fan corner Prev3(i) leaves through
// Prev3(Prev3(i)), which is Next3(i).
DuEFace** VertexCornerSlot(DuEFace* a) {
    return &FaceOf(a)->n[Next3(CornerOf(a))];
}

// After a flip, a stored entry in either changed face may stand for another vertex, so it is
// replaced by a corner known to be in the new cycle. Entries in other faces still hold and are
// kept. An empty table or an id outside it means there is nothing to renew.
void RenewEntry(aryptr<DuEFace*> vc, DuVert* v, DuFace* f, DuFace* g, DuEFace* e) {
    if (vc.EmptyQ() || v->id < 0 || v->id >= vc.Count()) return;
    DuEFace*& slot = vc[v->id];
    DuFace* h = FaceOf(slot);
    if (h == f || h == g) slot = e;
}

} // namespace

// Gives the corners in fan order beginning with `start`, one for each step of the cycle.
void GetSpotFaces(DuEFace* start, TAry<DuEFace*>& out) {
    out.Empty();
    WalkFan(start, [&](DuEFace* e) { out.Add(e); });
}

int GetSpotSize(DuEFace* start) {
    int n = 0;
    WalkFan(start, [&](DuEFace*) { n++; });
    return n;
}

// The search is linear, which suits the short lists around one vertex.
bool InsertUniqueVert(PtrTAry<DuVert>& list, DuVert* v) {
    if (list.Find(v) >= 0) return false;
    list.Add(v);
    return true;
}

namespace {

// GetSpotVerts for fans of up to kMax neighbours, gathered on the stack: the usual case, and one
// that runs for every vertex a simplification recomputes. False (out untouched) for a larger fan.
bool SmallSpotVerts(DuEFace* start, PtrTAry<DuVert>& out) {
    constexpr int kMax = 32;
    DuVert* buf[kMax];
    int n = 0;
    // Answers true for a vertex already gathered as well; false means only that the buffer is
    // full.
    auto insert = [&](DuVert* v) {
        for (int i = 0; i < n; i++)
            if (buf[i] == v) return true;
        if (n == kMax) return false;
        buf[n++] = v;
        return true;
    };
    bool fits = true;
    WalkFan(start, [&](DuEFace* e) {
        DuFace* f = FaceOf(e);
        int c = CornerOf(e);
        // Each face adds the neighbour on its exit edge, v[c]. The one on its entry edge was added
        // by the previous face, unless the entry is a border. A closed fan of six faces thus gives
        // six neighbours, and an open fan of three gives four.
        fits = (MutualNeighQ(f, c) || insert(f->v[Prev3(c)])) && insert(f->v[c]);
        return fits;
    });
    if (!fits) return false;
    out.SetCount(n);
    DuVert** items = out.Items();
    for (int i = 0; i < n; i++)
        items[i] = buf[i];
    return true;
}

} // namespace

void GetSpotVerts(DuEFace* start, PtrTAry<DuVert>& out) {
    out.Empty();
    if (!start) return;
    if (SmallSpotVerts(start, out)) return;
    // Repeats the walk from the start with the same rule and order as the small version, only
    // without a limit on the count.
    WalkFan(start, [&](DuEFace* e) {
        DuFace* f = FaceOf(e);
        int c = CornerOf(e);
        if (!MutualNeighQ(f, c)) InsertUniqueVert(out, f->v[Prev3(c)]);
        InsertUniqueVert(out, f->v[c]);
    });
}

// Picks where to open a fan, in order of preference: a live corner followed by a removed one, a
// live corner leaving through a border, then the first live corner. The result is PrevCorner of
// the pick, whose corner number is that of the exit slot. Null means there is no entry or no live
// corner.
DuEFace* FindSplit(DuEFace* entry) {
    if (!entry) return nullptr;
    DuEFace* gap = nullptr;
    DuEFace* border = nullptr;
    DuEFace* live = nullptr;
    WalkFan(entry, [&](DuEFace* e) {
        if (RemovedQ(e)) return true;
        DuEFace* nx = FanNext(e);
        if (nx && RemovedQ(nx)) {
            gap = e;
            return false;
        }
        if (!live) live = e;
        // A border is only remembered and the walk goes on, because a gap found later takes
        // precedence.
        if (!border && !MutualNeighQ(FaceOf(e), Prev3(CornerOf(e)))) border = e;
        return true;
    });
    if (gap) return PrevCorner(gap);
    if (border) return PrevCorner(border);
    return live ? PrevCorner(live) : nullptr;
}

// Tests whether the edge opposite `corner` may be exchanged for the other diagonal of its two
// triangles, without changing anything. Face f holds a, b, p and face g holds o, p, b, so the
// shared edge b-p would become a-o.
bool CanNonManifoldFlip(DuEFace* corner, aryptr<const uint32_t> smoothIds, aryptr<const uint32_t> partIds,
                        aryptr<const IVector> texIdx) {
    if (!corner) return false;
    DuFace* f = FaceOf(corner);
    int i = CornerOf(corner);
    // The range test comes first because the corner number is then used to index the three slots.
    if (i > 2 || !MutualNeighQ(f, i)) return false;
    DuEFace* r = f->n[i];
    DuFace* g = FaceOf(r);
    int j = CornerOf(r);
    if (g == f || ((f->flags | g->flags) & FACE_REMOVED)) return false;
    DuVert* a = f->v[i];
    DuVert* b = f->v[Next3(i)];
    DuVert* p = f->v[Prev3(i)];
    DuVert* o = g->v[j];
    if (a == b || a == p || b == p || o == a || o == b || o == p) return false;
    // The faces must run along the shared edge in opposite directions: b to p in f, p to b in g.
    if (g->v[Next3(j)] != p || g->v[Prev3(j)] != b) return false;
    // An empty array sets no condition, but a face beyond the end of a given array blocks the
    // flip.
    auto idOk = [](aryptr<const uint32_t> ids, DuFace* x, DuFace* y) {
        if (ids.EmptyQ()) return true;
        if (x->id >= ids.Count() || y->id >= ids.Count()) return false;
        return ids[x->id] == ids[y->id];
    };
    if (!idOk(smoothIds, f, g) || !idOk(partIds, f, g)) return false;
    if (!texIdx.EmptyQ()) {
        if (f->id >= texIdx.Count() || g->id >= texIdx.Count()) return false;
        const IVector& tf = texIdx[f->id];
        const IVector& tg = texIdx[g->id];
        // Both ends of the edge need the same texture index in both faces. Otherwise a texture
        // seam runs along it, and the flipped triangles would mix indices from both sides.
        if (tf[Next3(i)] != tg[Prev3(j)] || tf[Prev3(i)] != tg[Next3(j)]) return false;
    }
    return true;
}

// Turns F = (a, b, p) and G = (o, p, b) into F = (o, a, b) and G = (o, p, a), listed from corners
// i and j. Removed flags, smoothing and part ids, and texture seams are not tested here;
// CanNonManifoldFlip does that.
bool NonManifoldFlop(DuEFace* corner, aryptr<IVector> texIdx, aryptr<DuEFace*> vertCorners) {
    if (!corner) return false;
    DuFace* F = FaceOf(corner);
    int i = CornerOf(corner), n = Next3(i), pr = Prev3(i);
    if (i > 2 || !MutualNeighQ(F, i)) return false;
    DuFace* G = FaceOf(F->n[i]);
    int j = CornerOf(F->n[i]), nj = Next3(j), pj = Prev3(j);
    if (G == F) return false;
    DuVert* a = F->v[i];
    DuVert* b = F->v[n];
    DuVert* p = F->v[pr];
    DuVert* o = G->v[j];
    if (a == b || a == p || b == p || o == a || o == b || o == p) return false;

    // The four cycles through F and G: each edit replaces the run of old corners of one vertex.
    DuEFace* oldA[1] = {MakeEFace(F, pr)};
    // Runs are listed in fan order: slot j of G leads to (F, i), and slot i of F leads to (G, j).
    DuEFace* oldB[2] = {MakeEFace(G, nj), MakeEFace(F, i)};
    DuEFace* oldP[2] = {MakeEFace(F, n), MakeEFace(G, j)};
    DuEFace* oldO[1] = {MakeEFace(G, pj)};
    fan::RunEdit ea, eb, ep, eo;
    // The edits are prepared while the slots still hold the old cycles. If one fails, the function
    // leaves before changing a vertex or applying an edit.
    if (!ea.Prepare(oldA, 1) || !eb.Prepare(oldB, 2) || !ep.Prepare(oldP, 2) || !eo.Prepare(oldO, 1))
        return false;
    // Vertices a and o gain a corner because the new edge ends at them, while b and p each lose
    // one.
    ea.newRun[0] = MakeEFace(F, i);
    ea.newRun[1] = MakeEFace(G, nj);
    ea.nNew = 2;
    eb.newRun[0] = MakeEFace(F, n);
    eb.nNew = 1;
    ep.newRun[0] = MakeEFace(G, j);
    ep.nNew = 1;
    eo.newRun[0] = MakeEFace(G, pj);
    eo.newRun[1] = MakeEFace(F, pr);
    eo.nNew = 2;

    F->v[i] = o;
    F->v[n] = a;
    F->v[pr] = b;
    G->v[pj] = a;
    ea.Apply();
    eb.Apply();
    ep.Apply();
    eo.Apply();

    if (!texIdx.EmptyQ() && F->id < texIdx.Count() && G->id < texIdx.Count()) {
        // Copies are needed because nf and ng refer to the same entries and are overwritten below.
        // With i = j = 0, tf = (10, 11, 12) and tg = (13, 12, 11) become (13, 10, 11) and (13, 12,
        // 10).
        IVector tf = texIdx[F->id], tg = texIdx[G->id];
        IVector& nf = texIdx[F->id];
        IVector& ng = texIdx[G->id];
        nf[i] = tg[j];
        nf[n] = tf[i];
        nf[pr] = tf[n];
        ng[pj] = tf[i];
    }
    RenewEntry(vertCorners, a, F, G, ea.newRun[0]);
    RenewEntry(vertCorners, b, F, G, eb.newRun[0]);
    RenewEntry(vertCorners, p, F, G, ep.newRun[0]);
    RenewEntry(vertCorners, o, F, G, eo.newRun[0]);
    return true;
}

// Reverses NonManifoldFlop. A flop at (F, i) leaves the new edge in slot Prev3(i), so that corner
// has to be passed here; the original i is recovered as Next3(k).
bool NonManifoldFlip(DuEFace* corner, aryptr<IVector> texIdx, aryptr<DuEFace*> vertCorners) {
    if (!corner) return false;
    DuFace* F = FaceOf(corner);
    int k = CornerOf(corner);
    if (k > 2 || !MutualNeighQ(F, k)) return false;
    int i = Next3(k), n = Next3(i), pr = k;
    DuFace* G = FaceOf(F->n[k]);
    int nj = CornerOf(F->n[k]), j = Prev3(nj), pj = Prev3(j);
    if (G == F) return false;
    // The layout a flop of (F, i) leaves: F = (o, a, b), G = (o, p, a).
    DuVert* o = F->v[i];
    DuVert* a = F->v[n];
    DuVert* b = F->v[pr];
    DuVert* p = G->v[nj];
    // Refuses a pair of faces that does not have this layout, before anything is written.
    if (G->v[j] != o || G->v[pj] != a) return false;
    if (a == b || a == p || b == p || o == a || o == b || o == p) return false;

    // Old and new runs are those of the flop exchanged, so a and o now lose a corner and b and p
    // gain one.
    DuEFace* oldA[2] = {MakeEFace(F, i), MakeEFace(G, nj)};
    DuEFace* oldB[1] = {MakeEFace(F, n)};
    DuEFace* oldP[1] = {MakeEFace(G, j)};
    DuEFace* oldO[2] = {MakeEFace(G, pj), MakeEFace(F, pr)};
    fan::RunEdit ea, eb, ep, eo;
    if (!ea.Prepare(oldA, 2) || !eb.Prepare(oldB, 1) || !ep.Prepare(oldP, 1) || !eo.Prepare(oldO, 2))
        return false;
    ea.newRun[0] = MakeEFace(F, pr);
    ea.nNew = 1;
    eb.newRun[0] = MakeEFace(G, nj);
    eb.newRun[1] = MakeEFace(F, i);
    eb.nNew = 2;
    ep.newRun[0] = MakeEFace(F, n);
    ep.newRun[1] = MakeEFace(G, j);
    ep.nNew = 2;
    eo.newRun[0] = MakeEFace(G, pj);
    eo.nNew = 1;

    F->v[i] = a;
    F->v[n] = b;
    F->v[pr] = p;
    G->v[pj] = b;
    ea.Apply();
    eb.Apply();
    ep.Apply();
    eo.Apply();

    if (!texIdx.EmptyQ() && F->id < texIdx.Count() && G->id < texIdx.Count()) {
        // Undoes the flop's texture example: (13, 10, 11) and (13, 12, 10) return to (10, 11, 12)
        // and (13, 12, 11).
        IVector tf = texIdx[F->id], tg = texIdx[G->id];
        IVector& nf = texIdx[F->id];
        IVector& ng = texIdx[G->id];
        nf[i] = tf[n];
        nf[n] = tf[pr];
        nf[pr] = tg[nj];
        ng[pj] = tf[pr];
    }
    RenewEntry(vertCorners, a, F, G, ea.newRun[0]);
    RenewEntry(vertCorners, b, F, G, eb.newRun[0]);
    RenewEntry(vertCorners, p, F, G, ep.newRun[0]);
    RenewEntry(vertCorners, o, F, G, eo.newRun[0]);
    return true;
}

// Puts b in the place of a within a's cycle. Only neighbour slots change; the caller sets the
// vertex slots.
void ReplaceCorner(DuEFace* a, DuEFace* b) {
    DuEFace* fa = FanOfVertexCorner(a);
    DuEFace* fb = FanOfVertexCorner(b);
    // The predecessor has to be found before any slot is written, since finding it depends on the
    // old cycle.
    DuEFace* p = fan::Pred(fa);
    *VertexCornerSlot(b) = *VertexCornerSlot(a);
    if (p == fa) {
        *VertexCornerSlot(b) = fb; // a was alone in its cycle: b now is
        return;
    }
    if (p) *FanSlot(p) = fb;
}

// Puts b followed by c in the place of a: x, a, y becomes x, b, c, y. If a was alone, c leads back
// to b.
void ReplaceCorner(DuEFace* a, DuEFace* b, DuEFace* c) {
    DuEFace* fa = FanOfVertexCorner(a);
    DuEFace* fb = FanOfVertexCorner(b);
    DuEFace* fc = FanOfVertexCorner(c);
    DuEFace* p = fan::Pred(fa);
    *VertexCornerSlot(c) = p == fa ? fb : *VertexCornerSlot(a);
    *VertexCornerSlot(b) = fc;
    if (p && p != fa) *FanSlot(p) = fb;
}

// Puts a in the place of b and b's successor c: x, b, c, y becomes x, a, y.
void Replace2Corners(DuEFace* b, DuEFace* a) {
    DuEFace* fa = FanOfVertexCorner(a);
    DuEFace* fb = FanOfVertexCorner(b);
    DuEFace* fc = FanNext(fb);
    DuEFace* p = fan::Pred(fb);
    // This also holds when b is alone, as its successor and predecessor are then both b itself.
    if (p == fc) {
        *VertexCornerSlot(a) = fa; // b and c formed the whole cycle
        return;
    }
    *VertexCornerSlot(a) = FanNext(fc);
    if (p) *FanSlot(p) = fa;
}

void InsertAfter(DuEFace* a, DuEFace* b) {
    // The old successor is saved first because the next write replaces it; b then passes it on, so
    // a, y becomes a, b, y.
    DuEFace* old = *VertexCornerSlot(a);
    *VertexCornerSlot(a) = FanOfVertexCorner(b);
    *VertexCornerSlot(b) = old;
}

void InsertAfter(DuEFace* a, DuEFace* b, DuEFace* c) {
    DuEFace* old = *VertexCornerSlot(a);
    *VertexCornerSlot(a) = FanOfVertexCorner(b);
    *VertexCornerSlot(b) = FanOfVertexCorner(c);
    *VertexCornerSlot(c) = old;
}

void InsertAfter(DuEFace* a, DuEFace* b, DuEFace* c, DuEFace* d) {
    DuEFace* old = *VertexCornerSlot(a);
    *VertexCornerSlot(a) = FanOfVertexCorner(b);
    *VertexCornerSlot(b) = FanOfVertexCorner(c);
    *VertexCornerSlot(c) = FanOfVertexCorner(d);
    *VertexCornerSlot(d) = old;
}

// Links the corners into one closed cycle in the given order, the last leading to the first; a
// single corner leads to itself. Earlier successors are overwritten without mending the cycles
// they belonged to.
void ConstructSpot(DuEFace* const* corners, int n) {
    for (int i = 0; i < n; i++)
        *VertexCornerSlot(corners[i]) = FanOfVertexCorner(corners[i + 1 < n ? i + 1 : 0]);
}

void ConstructSpot(DuEFace* a, DuEFace* b) {
    DuEFace* c[2] = {a, b};
    ConstructSpot(c, 2);
}

void ConstructSpot(DuEFace* a, DuEFace* b, DuEFace* c) {
    DuEFace* x[3] = {a, b, c};
    ConstructSpot(x, 3);
}

// Sets or clears the border flag of one vertex from the fan containing `entry`. Testing exit slots
// is enough, because an open fan has a last corner that leaves through a border.
void UpdateEdgeFlag(DuEFace* entry) {
    if (!entry) return;
    bool border = false;
    WalkFan(entry, [&](DuEFace* e) {
        border = !MutualNeighQ(FaceOf(e), Prev3(CornerOf(e)));
        return !border;
    });
    DuVert* v = FanVert(entry);
    if (border)
        v->flags |= VERT_BORDER;
    else
        v->flags &= ~uint32_t(VERT_BORDER);
}

// Recomputes the flag for the whole mesh without walking fans. A border slot k lies opposite
// corner k, so its edge ends at the other two corners: slot 0 marks v[1] and v[2].
void UpdateEdgeFlags(DuTriang& mesh) {
    mesh.ClearVertFlags(VERT_BORDER);
    for (DuFace* f = mesh.GetFaceList(); f; f = f->next)
        for (int k = 0; k < 3; k++)
            if (!MutualNeighQ(f, k)) {
                f->v[Next3(k)]->flags |= VERT_BORDER;
                f->v[Prev3(k)]->flags |= VERT_BORDER;
            }
}

// Gives one fan corner for each vertex used by a live face, stored by vertex id; the last such
// face in list order wins. Corner 2 stands for v[0] because Next3(2) is 0.
void GetVFacesHXM(const DuTriang& mesh, TAry<DuEFace*>& out) {
    out.Empty();
    out.SetCount(mesh.GetVIndSpan());
    for (DuFace* f = mesh.GetFaceList(); f; f = f->next) {
        out[f->v[0]->id] = MakeEFace(f, 2);
        out[f->v[1]->id] = MakeEFace(f, 0);
        out[f->v[2]->id] = MakeEFace(f, 1);
    }
}

} // namespace zel
