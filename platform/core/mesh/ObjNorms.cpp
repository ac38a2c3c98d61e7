/*
 * Derives unit face normals from the owner's vertex positions, blends them into stored corner or
 * vertex normals, and reads them back per face. ComputeNorms refreshes the face normals first,
 * then fills the stored normals together with the index triples that GetNormals follows. The two
 * valid flags decide both whether work is skipped and which source GetNormals may read, so after
 * positions change they must be cleared before a call with onlyIfInvalid.
 */
#include "platform/core/mesh/ObjNorms.h"

#include "platform/core/geom/Geometry.h"
#include "platform/core/mesh/DuTrans.h"

#include <cmath>

namespace zel {

ObjNorms& ObjNorms::operator=(const ObjNorms& o) {
    if (this == &o) return *this;
    angle = o.angle;
    second = o.second;
    smoothIds = o.smoothIds;
    normIdx = o.normIdx;
    normals = o.normals;
    faceNormals = o.faceNormals;
    normalsValid = o.normalsValid;
    faceNormalsValid = o.faceNormalsValid;
    faceNormalsRefined = o.faceNormalsRefined;
    return *this;
}

void ObjNorms::ComputeFaceNorms(bool onlyIfInvalid) {
    // The count test catches faces whose ids lie beyond the array even while the flag is still
    // set.
    if (onlyIfInvalid && faceNormalsValid && faceNormals.Count() >= owner_->GetFIndSpan()) return;
    const TAry<FVector>& p = owner_->verts;
    if (faceNormals.Count() < owner_->GetFIndSpan()) faceNormals.SetCount(owner_->GetFIndSpan());
    for (DuFace* f = owner_->GetFaceList(); f; f = f->next) {
        int a = f->v[0]->id, b = f->v[1]->id, c = f->v[2]->id;
        if (a < p.Count() && b < p.Count() && c < p.Count())
            faceNormals[f->id] = UnitNormal(p[a], p[b], p[c]);
    }
    faceNormalsValid = true;
}

void ObjNorms::ComputeNorms(bool onlyIfInvalid) {
    if (onlyIfInvalid && normalsValid) return;
    ComputeFaceNorms(false);
    const int fspan = owner_->GetFIndSpan();
    // Ids count only when they cover the whole face id span; a shorter array is ignored and the
    // angle decides.
    const bool ids = smoothIds.Count() >= fspan && fspan > 0;
    normIdx.SetCount(fspan);
    if (!ids && angle >= 180.0f) {
        // One normal per vertex, at the vertex id.
        normals.Empty();
        // The loop below adds onto these entries, so the old normals must be dropped first.
        normals.SetCount(owner_->GetVIndSpan());
        for (DuFace* f = owner_->GetFaceList(); f; f = f->next)
            for (int k = 0; k < 3; k++)
                normals[f->v[k]->id] += faceNormals[f->id];
        // Each face weighs the same whatever its area: (0,0,1) and (1,0,0) sum to (1,0,1) and
        // become about (0.707,0,0.707). A zero sum stays zero.
        for (FVector& n : normals) {
            float len = n.Length();
            if (len > 0.0f) n = n * (1.0f / len);
        }
        for (DuFace* f = owner_->GetFaceList(); f; f = f->next)
            normIdx[f->id] = IVector(f->v[0]->id, f->v[1]->id, f->v[2]->id);
        normalsValid = true;
        return;
    }
    // One normal per corner: the face normals of the fan that are smooth with the corner's face.
    const float cosLimit = std::cos(angle * 3.14159265358979f / 180.0f);
    normals.Empty();
    normals.SetCount(fspan * 3);
    for (DuFace* f = owner_->GetFaceList(); f; f = f->next) {
        const FVector& nf = faceNormals[f->id];
        for (int k = 0; k < 3; k++) {
            FVector sum = nf;
            int blended = 0;
            // A fan corner names the vertex after it, so vertex corner 0 starts from fan corner 2.
            DuEFace* start = MakeEFace(f, Prev3(k));
            WalkFan(start, [&](DuEFace* e) {
                DuFace* g = FaceOf(e);
                if (e == start || (g->flags & FACE_REMOVED)) return;
                // Neighbours are compared with this corner's face, not with each other, so corners
                // at one vertex may differ. At 60 degrees the limit is 0.5: a dot product of 0.707
                // blends, 0 does not. The angle > 0 test keeps coplanar faces unblended at angle
                // 0.
                bool smooth = ids ? (smoothIds[f->id] & smoothIds[g->id]) != 0
                                  : (angle > 0.0f && nf * faceNormals[g->id] >= cosLimit);
                if (smooth) {
                    sum += faceNormals[g->id];
                    blended++;
                }
            });
            // A corner that blends nothing keeps its face normal exactly.
            float len = sum.Length();
            normals[f->id * 3 + k] = blended && len > 0.0f ? sum * (1.0f / len) : nf;
        }
        normIdx[f->id] = IVector(f->id * 3, f->id * 3 + 1, f->id * 3 + 2);
    }
    normalsValid = true;
}

void ObjNorms::GetNormals(const DuFace* f, FVector& n0, FVector& n1, FVector& n2) const {
    // One index out of range rejects the whole triple, so stored and face normals are never mixed
    // within a face.
    if (normalsValid && f->id < normIdx.Count()) {
        const IVector& ix = normIdx[f->id];
        if (ix.x >= 0 && ix.y >= 0 && ix.z >= 0 && ix.x < normals.Count() && ix.y < normals.Count() &&
            ix.z < normals.Count()) {
            n0 = normals[ix.x];
            n1 = normals[ix.y];
            n2 = normals[ix.z];
            return;
        }
    }
    FVector n;
    if (faceNormalsValid && f->id < faceNormals.Count()) {
        n = faceNormals[f->id];
    } else {
        const TAry<FVector>& p = owner_->verts;
        int a = f->v[0]->id, b = f->v[1]->id, c = f->v[2]->id;
        if (a < p.Count() && b < p.Count() && c < p.Count()) n = UnitNormal(p[a], p[b], p[c]);
    }
    n0 = n1 = n2 = n;
}

} // namespace zel
