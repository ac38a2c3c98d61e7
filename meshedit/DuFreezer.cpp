/*
 * Builds vertices and faces for a mesh object while its old faces are being split, and keeps the
 * attribute arrays in step with them. Init takes the next free ids from the object; AddVert and
 * AddFace then append through the recorder and advance those counters, so nothing else may append
 * to the same arrays before Finish. Two tables keyed by edge let neighbouring faces find the same
 * vertex or texture index. AddFace copies from the current root, so SetRootFace has to come before
 * it.
 */
#include "meshedit/DuFreezer.h"

#include "platform/core/mesh/DuShrink.h"
#include "platform/core/mesh/DuTrans.h"
#include "platform/core/mesh/MeshMeasures.h"
#include "undo/VertSel.h"

#include <cmath>

namespace zel {

namespace {

// The mode of FixHXMTriang with which Finish repairs the mesh: relink only when the check fails.
constexpr int kFixMode = 13;
// Added to the squared length before a normal is renormalised (the smallest normal double), so that
// a zero normal stays zero instead of becoming NaN.
constexpr double kRenormEpsilon = 2.2250738585072014e-308;

bool SameVertsQ(const FrVert& a, const FrVert& b, const FrVert& c) {
    return a.vert == b.vert || b.vert == c.vert || a.vert == c.vert;
}

// Exact at t = 0, but at t = 1 the rounding of b - a can leave the result slightly off b.
template <class T>
T Lerp(const T& a, const T& b, float t) {
    return a + (b - a) * t;
}

} // namespace

DuFreezer::DuFreezer() = default;

DuFreezer::~DuFreezer() {
    ownRec_.reset();
    replaced.Free();
    edgeTxtIdx_.reset();
    edgeVerts_.Empty();
}

// Asked afresh on each call, while edgeTxtIdx_ is made only in Init, so the object must not gain
// per-face indices between Init and Finish.
bool DuFreezer::PerFaceTxtQ() const {
    return !obj_->tcIdx.EmptyQ();
}

void DuFreezer::Init(DuTrans* obj, ObjActionRecorderImpl* rec) {
    ownRec_.reset();
    if (!rec) {
        ownRec_.emplace();
        ownRec_->Init(obj);
        ownRec_->recording = false;
        obj->DeleteHistory(nullptr);
        rec_ = &*ownRec_;
    } else {
        rec_ = rec;
    }
    // Entries and replaced faces of a previous use name records of that use's object.
    edgeVerts_.Empty();
    replaced.Empty();
    edgeVerts_.Reserve(edgeVerts_.Count() + 2 * obj->verts.Count());
    obj_ = obj;
    snapDist = -1.0f;
    attrFlags = 0;
    if (!obj->tcoords.EmptyQ()) attrFlags |= FACE_ATTR_TXT_COORDS;
    if (!obj->vertColors.EmptyQ()) attrFlags |= FACE_ATTR_COLORS;
    shrink = true;
    numPosAtInit_ = obj->verts.Count();
    nextFaceId_ = obj->GetFIndSpan();
    nextVertId_ = obj->GetVIndSpan();
    nextTxtIdx_ = 0;
    root_ = nullptr;
    edgeTxtIdx_.reset();
    if (PerFaceTxtQ()) {
        edgeTxtIdx_ = std::make_unique<FrEdgeHash<int>>();
        edgeTxtIdx_->Reserve(3 * obj->tcoords.Count());
        // Starts at the array's length, so the index given out by NewTxtIdx equals the slot its
        // coordinate is appended to: with 50 coordinates the first new index is 50.
        nextTxtIdx_ = obj->tcoords.Count();
    }
    TAry<float>& w = GetVertSel(obj)->GetWeights();
    weights_ = w.EmptyQ() ? nullptr : &w;
}

void DuFreezer::SetRootFace(DuFace* face) {
    root_ = face;
    if (!obj_ || !face || !PerFaceTxtQ()) return;
    const TAry<uint32_t>& mat = obj_->parts.faceParts;
    const int part = face->id >= 0 && face->id < mat.Count() ? int(mat[face->id]) : 0;
    const bool textured = part >= 0 && part < obj_->parts.Count() && obj_->parts[part].GetTxt(TXT_TEXTURE);
    if (textured)
        attrFlags |= FACE_ATTR_TXT_COORDS;
    else
        attrFlags &= ~FACE_ATTR_TXT_COORDS;
}

void DuFreezer::GetFace(DuFace* face, FrVert& a, FrVert& b, FrVert& c) {
    obj_->GetFace(face, a, b, c, attrFlags);
    FrVert* rec[3] = {&a, &b, &c};
    for (int k = 0; k < 3; k++) {
        FrVert& r = *rec[k];
        if (weights_) {
            const int vid = r.vert ? r.vert->id : -1;
            r.weight = vid >= 0 && vid < weights_->Count() ? (*weights_)[vid] : 0.0f;
        }
        if (PerFaceTxtQ()) {
            const bool inRange = face->id >= 0 && face->id < obj_->tcIdx.Count();
            r.txtIdx = (attrFlags & FACE_ATTR_TXT_COORDS) && inRange ? obj_->tcIdx[face->id][k] : -1;
        }
    }
}

// Appends one entry for each attribute the object keeps. Leaving one out would shift that
// attribute for the vertices added later.
void DuFreezer::AppendVertAttrs(const FrVert& v) {
    if (!PerFaceTxtQ() && !obj_->tcoords.EmptyQ()) rec_->AddOrSetTxtCoord(-1, v.tcoord);
    rec_->AddOrSetCoord(-1, v.position);
    if (weights_) rec_->AddWeight(v.weight);
    if (!obj_->vertColors.EmptyQ()) rec_->AddOrSetColor(-1, FVector(v.color[0], v.color[1], v.color[2]));
}

void DuFreezer::NewTxtIdx(FrVert& v) {
    v.txtIdx = nextTxtIdx_++;
    rec_->AddOrSetTxtCoord(-1, v.tcoord);
}

void DuFreezer::AddVert(FrVert& v) {
    v.vert = rec_->AddNewVert(0, nextVertId_++);
    if (PerFaceTxtQ() && (attrFlags & FACE_ATTR_TXT_COORDS)) NewTxtIdx(v);
    AppendVertAttrs(v);
}

void DuFreezer::GenTxtCoordIdx(FrVert& v) {
    if (PerFaceTxtQ() && (attrFlags & FACE_ATTR_TXT_COORDS)) NewTxtIdx(v);
}

bool DuFreezer::AddVert(FrVert& v, const FrVert& a, const FrVert& b, int level) {
    bool added = false;
    // The reference is to the table entry itself, so assigning it below is what lets the next face
    // find the vertex. The key ignores direction: 7-3 and 3-7 at level 0 both give {3, 7, 0}.
    DuVert*& made = edgeVerts_.FindOrAdd(FrEdgeKey::Of(a.vert->id, b.vert->id, level), nullptr, added);
    if (added) {
        v.vert = rec_->AddNewVert(0, nextVertId_++);
        made = v.vert;
        AppendVertAttrs(v);
    } else {
        // The position and attributes computed for v are not used here; the vertex keeps those of
        // the record that made it.
        v.vert = made;
    }
    if (PerFaceTxtQ() && (attrFlags & FACE_ATTR_TXT_COORDS)) {
        bool newIdx = false;
        // Looked up apart from the vertex because one vertex can need several coordinates: two
        // faces that meet at an edge with indices 5-6 and 9-10 share the new vertex, but each gets
        // its own new index.
        int& idx = edgeTxtIdx_->FindOrAdd(FrEdgeKey::Of(a.txtIdx, b.txtIdx, level), -1, newIdx);
        if (newIdx) {
            NewTxtIdx(v);
            idx = v.txtIdx;
        } else {
            v.txtIdx = idx;
        }
    }
    return added;
}

bool DuFreezer::AddVert(FrVert& v, const FrVert& a, const FrVert& b, float t, int level) {
    if (snapDist >= 0.0f) {
        // The comparison is strict, so a snapDist of 0 does not snap. With 0.01, t = 0.995 copies
        // the whole of b, its vertex and texture index included, and no vertex is made.
        if (std::fabs(t - 1.0f) < snapDist) {
            v = b;
            return false;
        }
        if (std::fabs(t) < snapDist) {
            v = a;
            return false;
        }
    }
    SetVert(v, a, b, t);
    return AddVert(v, a, b, level);
}

void DuFreezer::SetVert(FrVert& v, const FrVert& a, const FrVert& b, float t) {
    if (attrFlags & FACE_ATTR_NORMALS) {
        const FVector n = Lerp(a.normal, b.normal, t);
        // Computed in double, where the squares of finite float components cannot overflow.
        const double len2 = double(n.x) * n.x + double(n.y) * n.y + double(n.z) * n.z;
        const double s = 1.0 / std::sqrt(len2 + kRenormEpsilon);
        v.normal = FVector(float(n.x * s), float(n.y * s), float(n.z * s));
    }
    if (attrFlags & FACE_ATTR_COLORS)
        for (int i = 0; i < 4; i++)
            v.color[i] = Lerp(a.color[i], b.color[i], t);
    if (attrFlags & FACE_ATTR_TXT_COORDS) v.tcoord = Lerp(a.tcoord, b.tcoord, t);
    v.position = Lerp(a.position, b.position, t);
    if (weights_) v.weight = Lerp(a.weight, b.weight, t);
}

bool DuFreezer::HaveChildQ(const FrVert& a, const FrVert& b, int level) const {
    return edgeVerts_.Find(FrEdgeKey::Of(a.vert->id, b.vert->id, level)) != nullptr;
}

void DuFreezer::CopyRootAttrs(int id) {
    // When id is the root's own reused id, each value is simply written back over itself.
    const int r = root_->id;
    // Values are copied out first: an append may move the array they come from.
    if (r >= 0 && r < obj_->norms.smoothIds.Count()) {
        const int smooth = int(obj_->norms.smoothIds[r]);
        rec_->AddOrSetSmoothID(id, smooth);
    }
    if (r >= 0 && r < obj_->faceColors.Count()) {
        const FVector color = obj_->faceColors[r];
        rec_->AddOrSetFColor(id, color);
    }
    if (r >= 0 && r < obj_->parts.faceParts.Count()) {
        const int mat = int(obj_->parts.faceParts[r]);
        rec_->AddOrSetMatID(id, mat);
    }
}

DuFace* DuFreezer::AddFace(const FrVert& a, const FrVert& b, const FrVert& c) {
    if (!root_) return nullptr;
    // The starting corner counts too: the root's corners in rotated order do not match and go on
    // to get a new face.
    if (a.vert == root_->v[0] && b.vert == root_->v[1] && c.vert == root_->v[2]) {
        root_->flags &= ~uint32_t(FACE_REMOVED);
        if (!replaced.EmptyQ() && replaced.Last() == root_) replaced.Pop();
        return root_;
    }
    if (SameVertsQ(a, b, c)) return nullptr;
    int id = -1;
    while (id < 0 && !replaced.EmptyQ()) {
        DuFace* f = replaced.Last();
        replaced.Pop();
        // An entry whose flag has been cleared is a live face again, so it is popped and its id
        // left alone.
        if (f->flags & FACE_REMOVED) id = f->id;
    }
    if (id < 0) id = nextFaceId_++;
    DuFace* face = rec_->AddNewFace(int(root_->flags & ~kRootFlagsDropped), id);
    face->setverts(a.vert, b.vert, c.vert);
    CopyRootAttrs(id);
    if (PerFaceTxtQ()) rec_->AddOrSetTxtCoordIdx(id, IVector(a.txtIdx, b.txtIdx, c.txtIdx));
    return face;
}

bool DuFreezer::SetFace(DuFace* face, const FrVert& a, const FrVert& b, const FrVert& c) {
    if (SameVertsQ(a, b, c)) {
        // The face is flagged but not added to replaced, so Finish expunges it while its id is not
        // offered to AddFace from here.
        face->flags |= FACE_REMOVED;
        return false;
    }
    face->setverts(a.vert, b.vert, c.vert);
    if (root_ && face != root_) CopyRootAttrs(face->id);
    if (PerFaceTxtQ()) rec_->AddOrSetTxtCoordIdx(face->id, IVector(a.txtIdx, b.txtIdx, c.txtIdx));
    return true;
}

void DuFreezer::Finish(bool fix) {
    if (!obj_) return;
    // 1. The replaced faces leave the mesh.
    rec_->ExpungeFaces(int(FACE_REMOVED));
    // 2. Relinking, when asked for.
    if (fix) FixHXMTriang(obj_, kFixMode);
    // 3. Derived data kept with the object is stale.
    obj_->cacheFlags &= ~uint32_t(DUTRANS_CACHE_MESH);
    // 4. A valid box covers the new positions.
    const int n = obj_->verts.Count() - numPosAtInit_;
    // Has to come before DuShrink, since numPosAtInit_ is an index into the array before
    // compaction. With 100 vertices at Init and 104 now, entries 100 to 103 widen the box.
    if (obj_->bboxValid && n > 0)
        obj_->ExtendBBox(aryptr<const FVector>(obj_->verts.Items() + numPosAtInit_, n));
    // 5. Compact, or tell the object and its aggregates through the recorder.
    if (shrink)
        DuShrink(obj_);
    else
        obj_->TopologyChanged(rec_);
    // 6. The vertex selection follows the new vertices.
    GetVertSel(obj_)->SelChanged();
    if (!AnyVertsSelectedQ(obj_) && AnyFacesSelectedQ(obj_)) SelectVertsFromFaces(obj_);
}

} // namespace zel
