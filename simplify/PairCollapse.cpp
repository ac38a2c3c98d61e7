// One vertex-pair collapse: R (removed) merges into K (kept), which keeps its place. The faces that
// held both leave the mesh (flagged, kept for the history), R's other faces take K, vertices left
// without faces go with R, K's corners take the texture indices of the matching patch, normals
// around the collapse are refreshed, and one update record is written to undo exactly this step.
//
// Stages: list fans and ring -> tell the method -> flops -> remove faces -> R becomes K -> split
// references -> normals -> lost vertices -> record (two-face or regular) -> renew candidates.

#include "platform/core/mesh/DuTrans.h"
#include "platform/core/mesh/MeshTopology.h"
#include "simplify/MultiresGeneratorImpl.h"

namespace zel {

namespace {

bool RemovedQ(const DuFace* f) {
    return f->flags & FACE_REMOVED;
}

// The slot a slot-form reference (F, j) names: F.n[j].
DuEFace*& SlotOf(DuEFace* s) {
    return FaceOf(s)->n[CornerOf(s)];
}

} // namespace

// The first corner of a live face in the cycle through `entry`, or null when all are removed.
DuEFace* MultiresGeneratorImpl::FirstLiveCorner(DuEFace* entry) const {
    if (!entry) return nullptr;
    DuEFace* e = entry;
    const int limit = 3 * object_->GetFIndSpan() + 3;
    for (int i = 0; i < limit; i++) {
        if (!RemovedQ(FaceOf(e))) return e;
        e = FanNext(e);
        if (!e || e == entry) break;
    }
    return nullptr;
}

// A fan corner of w in some live face (a scan: only for vertices with several fans).
DuEFace* MultiresGeneratorImpl::FindAnyLiveCorner(DuVert* w) const {
    for (DuFace* f = object_->GetFaceList(); f; f = f->next) {
        if (RemovedQ(f)) continue;
        int c = f->CornerOfVert(w);
        if (c >= 0) return MakeEFace(f, Prev3(c));
    }
    return nullptr;
}

// A vertex whose faces may all be gone: its entry moves to a live face, or it is lost.
bool MultiresGeneratorImpl::CheckLost(DuVert* w) {
    DuEFace*& entry = vertCorners_[w->id];
    if (!entry) return false;
    if (DuEFace* e = FirstLiveCorner(entry)) {
        entry = e;
        return false;
    }
    if (faceUses_[w->id] > 0) {
        // A non-manifold vertex keeps faces in another fan.
        entry = FindAnyLiveCorner(w);
        return false;
    }
    entry = nullptr;
    w->flags |= VERT_REMOVED;
    removedVerts_.Add(w);
    return true;
}

// Faces of R's fan that hold K leave the mesh; their rotation bits name K's corner.
void MultiresGeneratorImpl::RemoveFacesWith(DuVert* K) {
    for (DuEFace* e : fan_) {
        DuFace* f = FaceOf(e);
        int c = CornerOf(e), kc;
        if (f->v[c] == K)
            kc = c;
        else if (f->v[Prev3(c)] == K)
            kc = Prev3(c);
        else
            continue;
        if (RemovedQ(f)) continue;
        f->flags |= FACE_REMOVED;
        for (DuVert* v : f->v)
            faceUses_[v->id]--;
        f->flags = (f->flags & ~rotMask_) | (uint32_t(kc) << rotBit_);
        removedFaces_.Add(f);
    }
}

// R's corners from `start` to `end` take the texture index of K's corner in the same patch.
// Answers HXM_TEX_SINGLE (one old index kept), HXM_TEX_LIST (the list of old indices) or 0 (nothing
// changed).
int MultiresGeneratorImpl::TexUpdate(DuVert* K, DuEFace* start, DuEFace* end) {
    TAry<int>& olds = writer_.oldTexIndices;
    olds.Empty();
    TAry<IVector>& tc = object_->tcIdx;
    if (tc.EmptyQ() || object_->parts.Count() == 0 || !start) return 0;
    int prevNew = -2, prevOld = -2, prevPatch = -1;
    bool changed = false, varying = false;
    const int limit = 3 * object_->GetFIndSpan() + 3;
    DuEFace* e = start;
    for (int steps = 0; steps < limit; steps++) {
        DuFace* f = FaceOf(e);
        if (!RemovedQ(f)) {
            int corner = Next3(CornerOf(e));
            int old = tc[f->id][corner];
            int now = old;
            const ObjPart* part = object_->parts.GetPartOf(f);
            int patch = patches_.EmptyQ() ? -1 : patches_[f->id];
            if (part && part->GetTxt(TXT_TEXTURE)) {
                if (patch == prevPatch) {
                    now = prevNew;
                } else {
                    // K's corner in the first face of K's fan (removed ones included) of the same patch.
                    DuEFace* k0 = vertCorners_[K->id];
                    DuEFace* x = k0;
                    for (int i = 0; x && i < limit; i++) {
                        if (!patches_.EmptyQ() && patches_[FaceOf(x)->id] == patch) {
                            now = tc[FaceOf(x)->id][Next3(CornerOf(x))];
                            break;
                        }
                        x = FanNext(x);
                        if (x == k0) break;
                    }
                }
                if (now != old) changed = true;
            }
            if ((prevNew != -2 && now != prevNew) || (prevOld != -2 && old != prevOld)) varying = true;
            olds.Add(old);
            tc[f->id][corner] = now;
            prevNew = now;
            prevOld = old;
            prevPatch = patch;
        }
        e = FanNext(e);
        if (!e || e == end) break;
    }
    if (changed && !varying) {
        int last = olds.Last();
        olds.Empty();
        olds.Add(last);
        return HXM_TEX_SINGLE;
    }
    return varying ? int(HXM_TEX_LIST) : 0;
}

// The regular record: removed faces leave their three cycles (triples), the split slots exchange
// their contents so that R's remaining faces join K's fan.
void MultiresGeneratorImpl::WriteRegularUpdate(DuVert* R, DuVert* K, int normFlags, DuEFace* Rs, DuEFace* Ks,
                                               int lost, int removedBefore) {
    int flags = normFlags;
    if (Rs) {
        DuEFace* start = Ks ? SlotOf(Rs) : NextCorner(Rs);
        flags |= TexUpdate(K, start, start) | HXM_SPLIT_PAIR;
    }
    TAry<DuEFace*>& triples = writer_.cornerTriples;
    triples.Empty();
    const int limit = 3 * object_->GetFIndSpan() + 3;
    for (int i = removedBefore; i < removedFaces_.Count(); i++) {
        DuFace* f = removedFaces_[i];
        int c0 = f->v[1] == K ? 1 : f->v[2] == K ? 2 : 0;
        for (int c : {c0, Next3(c0), Prev3(c0)}) {
            DuEFace* e = MakeEFace(f, c);
            DuEFace* succ = FanNext(e);
            DuEFace* x = succ;
            for (int s = 0; s < limit && FanNext(x) != e; s++)
                x = FanNext(x);
            triples.Add(MakeEFace(FaceOf(x), Prev3(CornerOf(x))));
            *FanSlot(x) = succ;
        }
    }
    if (Rs && Ks) std::swap(SlotOf(Rs), SlotOf(Ks));
    if (lost) flags |= HXM_LOST_VERTS;
    R->flags |= VERT_REMOVED;
    removedVerts_.Add(R);
    writer_.WriteUpdate(flags, lost, Ks, Rs);
}

// The two-face record: when the collapse removed exactly the two faces A and B around the edge
// and their four outer neighbours link back to them, those neighbours are linked to each other
// directly and the record needs no triples. False when the case does not apply.
bool MultiresGeneratorImpl::TryTwoFaceUpdate(DuVert* R, DuVert* K, int normFlags, DuEFace* Rs, DuEFace* Ks,
                                             int removedBefore) {
    DuEFace* T = Ks;
    DuEFace* S = Rs;
    DuEFace* A = SlotOf(T);
    DuEFace* B = SlotOf(S);
    if (!A || !B) return false;
    DuFace* fa = FaceOf(A);
    DuFace* fb = FaceOf(B);
    int a = CornerOf(A), b = CornerOf(B);
    DuFace* r0 = removedFaces_[removedBefore];
    DuFace* r1 = removedFaces_[removedBefore + 1];
    if (!((fa == r0 && fb == r1) || (fa == r1 && fb == r0))) return false;
    DuEFace* C = fa->n[Next3(a)];
    DuEFace* D = fb->n[Next3(b)];
    if (!C || !D) return false;
    if (fa->n[a] != T || fb->n[b] != S) return false;
    if (fa->n[Prev3(a)] != MakeEFace(fb, Prev3(b)) || fb->n[Prev3(b)] != MakeEFace(fa, Prev3(a)))
        return false;
    if (SlotOf(C) != MakeEFace(fa, Next3(a)) || SlotOf(D) != MakeEFace(fb, Next3(b))) return false;
    if (FaceOf(C) == FaceOf(S) || FaceOf(D) == FaceOf(T)) return false;

    int tex = TexUpdate(K, C, B);
    SlotOf(T) = C;
    SlotOf(C) = T;
    SlotOf(S) = D;
    SlotOf(D) = S;
    removedFaces_[removedBefore] = fb;
    removedFaces_[removedBefore + 1] = fa;
    R->flags |= VERT_REMOVED;
    removedVerts_.Add(R);
    writer_.WriteUpdate(tex | normFlags | HXM_TWO_FACE, 0, T, S);
    return true;
}

// The method hears of the collapse; candidates of R and of the ring go, live ring vertices get new
// ones (after all were deleted).
void MultiresGeneratorImpl::RenewCandidates(DuVert* R, DuVert* K) {
    method_->OnAfterRemoval(R, K, ring_);
    keeper_.RemoveAll(R);
    for (DuVert* w : ring_)
        keeper_.RemoveAll(w);
    for (DuVert* w : ring_)
        if (!(w->flags & VERT_REMOVED)) method_->RecomputeVertex(w);
}

// R's fan (fan_), the faces whose normals the collapse changes (normFaces_) and the ring of vertices
// around R (ring_; with moving vertices K's too). `adjacent`: R and K share a face. False when a
// vertex has faces in several fans: the faces outside the fan of its entry would keep naming it.
bool MultiresGeneratorImpl::CollectFanAndRing(DuVert* R, DuVert* K, bool moved, bool& adjacent) {
    GetSpotFaces(vertCorners_[R->id], fan_);
    if (fan_.Count() != faceUses_[R->id]) return false;
    normFaces_.Empty();
    for (DuEFace* e : fan_)
        normFaces_.Add(FaceOf(e));
    if (moved) {
        GetSpotFaces(vertCorners_[K->id], scratchFan_);
        for (DuEFace* e : scratchFan_)
            if (normFaces_.Find(FaceOf(e)) < 0) normFaces_.Add(FaceOf(e));
    }
    adjacent = false;
    for (DuEFace* e : fan_) {
        DuFace* f = FaceOf(e);
        if (f->v[CornerOf(e)] == K || f->v[Prev3(CornerOf(e))] == K) adjacent = true;
    }
    GetSpotVerts(vertCorners_[R->id], ring_);
    if (moved) {
        GetSpotVerts(vertCorners_[K->id], scratchVerts_);
        for (DuVert* w : scratchVerts_)
            InsertUniqueVert(ring_, w);
    } else if (!adjacent) {
        InsertUniqueVert(ring_, K);
    }
    return true;
}

// The flops asked for before the collapse: recorded, then made. A flop moves vertices between the
// two faces of its edge: the face counts follow, and their cycle sizes are no longer known.
void MultiresGeneratorImpl::ApplyFlops(aryptr<DuEFace*> flops) {
    if (flops.EmptyQ()) return;
    writer_.WriteFlops(flops);
    for (DuEFace* f : flops) {
        if (!f || !FaceOf(f)->n[CornerOf(f)]) continue; // no edge to flop
        DuFace* pair[2] = {FaceOf(f), FaceOf(FaceOf(f)->n[CornerOf(f)])};
        for (DuFace* x : pair)
            for (DuVert* v : x->v)
                faceUses_[v->id]--;
        NonManifoldFlop(f, object_->tcIdx.View(), vertCorners_.View());
        for (DuFace* x : pair)
            for (DuVert* v : x->v) {
                faceUses_[v->id]++;
                spotSizes_[v->id] = -1;
            }
    }
}

// Faces holding both leave; R's other corners become K. Flops changed R's fan: it is listed again.
void MultiresGeneratorImpl::MoveFanToKept(DuVert* R, DuVert* K, bool adjacent, bool flopped) {
    if (flopped) GetSpotFaces(vertCorners_[R->id], fan_);
    if (adjacent) RemoveFacesWith(K);
    for (DuEFace* e : fan_) {
        DuFace* f = FaceOf(e);
        if (RemovedQ(f)) continue;
        f->v[Next3(CornerOf(e))] = K;
        faceUses_[R->id]--;
        faceUses_[K->id]++;
    }
}

// The vertices of R's fan left without a live face (they go with R); answers their number.
int MultiresGeneratorImpl::RemoveLostVertices(DuVert* R, DuVert* K) {
    int lost = 0;
    for (DuEFace* e : fan_) {
        DuFace* f = FaceOf(e);
        int c = CornerOf(e);
        DuVert* w = f->v[Prev3(c)] == K ? f->v[c] : f->v[c] == K ? f->v[Prev3(c)] : nullptr;
        if (w && w != K && w != R && CheckLost(w)) lost++;
    }
    return lost;
}

// K's corner table entry names a live corner again; a K left without live faces is removed too.
// Answers 1 when K went, else 0.
int MultiresGeneratorImpl::RenewKeptEntry(DuVert* K) {
    DuEFace*& kEntry = vertCorners_[K->id];
    if (DuEFace* e = FirstLiveCorner(kEntry)) {
        kEntry = e;
        return 0;
    }
    DuEFace* r = nullptr;
    for (DuEFace* x : fan_)
        if (!RemovedQ(FaceOf(x))) {
            r = x;
            break;
        }
    if (r) {
        kEntry = r;
    } else if (faceUses_[K->id] > 0) {
        kEntry = FindAnyLiveCorner(K);
    } else {
        kEntry = nullptr;
        K->flags |= VERT_REMOVED;
        removedVerts_.Add(K);
        return 1;
    }
    return 0;
}

// The cycles changed are those of the vertices of R's faces (the ring, K among them) and of the
// flopped faces (forgotten when flopped).
void MultiresGeneratorImpl::ForgetSpotSizes(DuVert* R, DuVert* K) {
    spotSizes_[R->id] = -1;
    spotSizes_[K->id] = -1;
    for (DuVert* w : ring_)
        spotSizes_[w->id] = -1;
}

bool MultiresGeneratorImpl::Collapse(DuVert* R, DuVert* K, aryptr<DuEFace*> flops) {
    bool adjacent = false;
    if (!CollectFanAndRing(R, K, method_->VertsMovedQ(), adjacent)) return false;
    method_->OnBeforeRemoval(R, K, flops);
    ApplyFlops(flops);
    const int removedBefore = removedFaces_.Count();
    MoveFanToKept(R, K, adjacent, !flops.EmptyQ());
    DuEFace* Rs = FindSplit(vertCorners_[R->id]);
    DuEFace* Ks = FindSplit(vertCorners_[K->id]);
    int normFlags = writer_.GenerateFNormUpdate(coords_.coords.View(), object_->norms.faceNormals.View(),
                                                normFaces_.View());
    int lost = RemoveLostVertices(R, K);
    lost += RenewKeptEntry(K);
    vertCorners_[R->id] = nullptr;
    bool twoFace = lost == 0 && removedFaces_.Count() - removedBefore == 2 && Rs && Ks &&
                   TryTwoFaceUpdate(R, K, normFlags, Rs, Ks, removedBefore);
    if (!twoFace) WriteRegularUpdate(R, K, normFlags, Rs, Ks, lost, removedBefore);
    ForgetSpotSizes(R, K);
    RenewCandidates(R, K);
    return true;
}

} // namespace zel
