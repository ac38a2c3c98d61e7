/*
 * Keeps one tensor per vertex id beside a mesh, follows vertex edits, and uses the tensors to
 * smooth normals. Edits given a recorder go through an action whose Redo performs the change, so
 * doing and redoing share one path; without one the array is changed directly or through a
 * temporary action. SetQuadrics fills the tensors from the normals, Smoothing blends them over
 * each vertex's fan, and SmoothNormals reads the normals back. That exchange relies on normals
 * being indexed by vertex id, which AveragedNormals arranges.
 */
#include "meshedit/QuadWeights.h"

#include "meshedit/QuadWeightActions.h"
#include "platform/core/geom/Geometry.h"
#include "platform/core/mesh/DuTrans.h"
#include "platform/core/mesh/MeshTopology.h"
#include "platform/core/mesh/ObjActionRecorder.h"

using namespace zel;

namespace {

// Without weights every vertex moves this far towards its fan sum.
constexpr double kDefaultKeep = 0.5;
// The smoothing angle that gives one averaged normal per vertex.
constexpr float kOneNormalPerVertex = 180.0f;

// Clears the first state flag when the object has per-face normal indices; with the flag clear,
// recomputes the normals as one averaged normal per vertex id.
void AveragedNormals(DuTrans* obj) {
    ObjNorms& nm = obj->norms;
    // Per-face indices mean that normals[i] need not belong to vertex i, so the stored normals are
    // discarded and computed again. Valid normals without such indices are kept as they are.
    if (!nm.normIdx.EmptyQ()) nm.normalsValid = false;
    if (!nm.normalsValid) {
        nm.angle = kOneNormalPerVertex;
        nm.ComputeNorms(false);
    }
}

} // namespace

ObjMask GetQuadWeightsChannel() {
    static const ObjMask mask = GetObjChannels().Alloc("Quad Weights");
    return mask;
}

QuadWeights::QuadWeights() : channel(GetQuadWeightsChannel().GetBits()) {}

int QuadWeights::Release() {
    // The count is copied to a local because the member is gone once the object has deleted
    // itself.
    const int n = int(--refCount_);
    if (n == 0) delete this;
    return n;
}

int QuadWeights::GetAggID() {
    static const int id = DuTrans::RegisterAgg();
    return id;
}

QuadWeights* QuadWeights::GetOrCreate(DuTrans* obj) {
    if (!obj) return nullptr;
    const int id = GetAggID();
    if (auto* agg = static_cast<QuadWeights*>(obj->GetAgg(id))) return agg;
    auto* made = new QuadWeights;
    obj->SetAgg(id, made); // the table takes the one reference
    return made;
}

// ---- Aggregate operations ----

void QuadWeights::RemapVertProps(aryptr<DuVert*>& verts, aryptr<int>& remap, ObjActionRecorder* rec) {
    const int n = verts.Count() < remap.Count() ? verts.Count() : remap.Count();
    TAry<int> from(n), to(n);
    for (int k = 0; k < n; k++) {
        from[k] = remap[k];
        // A null vertex becomes target -1, which the remap skips.
        to[k] = verts[k] ? verts[k]->id : -1;
    }
    auto* a = rec ? CreateActionOf<QuadRemapAction>(*rec, QuadRemapAction::Info()) : nullptr;
    QuadRemapAction local;
    // Without a recorder the local action does the same work and is dropped at the end of the
    // call.
    QuadRemapAction& act = a ? *a : local;
    act.tensors = &tensors;
    act.from = std::move(from);
    act.to = std::move(to);
    act.channel = channel;
    act.Redo(nullptr);
}

void QuadWeights::Resize(int n, ObjActionRecorder* rec) {
    // A negative length is ignored, and an unchanged one records no action.
    if (n < 0 || n == tensors.Count()) return;
    if (!rec) {
        if (n > tensors.Capacity()) tensors.Reserve(n);
        tensors.SetCount(n); // new entries are zero tensors
        return;
    }
    auto* a = CreateActionOf<QuadResizeAction>(*rec, QuadResizeAction::Info());
    a->tensors = &tensors;
    a->channel = channel;
    a->otherCount = n;
    // Growing needs the tail filled beforehand: from 5 to 8 it gets three zero tensors for Redo to
    // append. When shrinking, Redo fills the tail itself with what it cuts off.
    if (n > tensors.Count()) a->tail.SetCount(n - tensors.Count());
    a->Redo(nullptr);
}

void QuadWeights::Append(const TAry<Tensor>& added, ObjActionRecorder* rec) {
    if (added.EmptyQ()) return;
    if (!rec) {
        tensors.Append(added.View());
        return;
    }
    auto* a = CreateActionOf<QuadResizeAction>(*rec, QuadResizeAction::Info());
    a->tensors = &tensors;
    a->channel = channel;
    // The target length and the tail must agree, since the toggle appends the whole tail and then
    // takes the old length as the one to return to.
    a->otherCount = tensors.Count() + added.Count();
    a->tail = added;
    a->Redo(nullptr);
}

void QuadWeights::SetNumVertProps(int n, bool, ObjActionRecorder* rec) {
    Resize(n, rec);
}

void QuadWeights::DupVertProps(aryptr<PropDupInfo>& info, ObjActionRecorder* rec) {
    // Source indices outside the array contribute a zero tensor. All blends are finished before
    // Append changes the array they read from.
    auto at = [&](int i) { return i >= 0 && i < tensors.Count() ? tensors[i] : Tensor(); };
    TAry<Tensor> added(info.Count());
    for (int k = 0; k < info.Count(); k++) {
        const PropDupInfo& d = info[k];
        added[k] = at(d.i0) * double(d.t0) + at(d.i1) * double(d.t1) + at(d.i2) * double(d.t2);
    }
    Append(added, rec);
}

void QuadWeights::DupVertProps(aryptr<int>& src, ObjActionRecorder* rec) {
    TAry<Tensor> added(src.Count());
    for (int k = 0; k < src.Count(); k++)
        if (src[k] >= 0 && src[k] < tensors.Count()) added[k] = tensors[src[k]];
    Append(added, rec);
}

void QuadWeights::Copy(DuTriangCopyInfo& info, DuTrans*, DuTrans* dst) {
    QuadWeights* d = GetOrCreate(dst);
    if (!d) return;
    const TAry<Tensor> src(tensors); // the destination may be this aggregate
    // Destination vertices that no pair names keep a zero tensor, and pairs with an index out of
    // range are skipped.
    TAry<Tensor> out(info.numDstVerts > 0 ? info.numDstVerts : 0);
    const int m = info.vertDst.Count() < info.vertSrc.Count() ? info.vertDst.Count() : info.vertSrc.Count();
    for (int k = 0; k < m; k++) {
        const int to = info.vertDst[k], from = info.vertSrc[k];
        if (to >= 0 && to < out.Count() && from >= 0 && from < src.Count()) out[to] = src[from];
    }
    d->tensors = std::move(out);
}

void QuadWeights::Copy(DuTrans*, DuTrans* dst) {
    QuadWeights* d = GetOrCreate(dst);
    if (!d || d == this) return;
    d->tensors = tensors;
    d->channel = channel;
}

void QuadWeights::NoSourceCopy(DuTriangCopyInfo&, DuTrans*, DuTrans* dst) {
    // An aggregate that holds no tensors stays empty instead of being filled with zeros.
    if (!tensors.EmptyQ() && dst) Resize(dst->GetVIndSpan(), nullptr);
}

void QuadWeights::AddTensorMemUsage(double& used, double& allocated, double& blocks) const {
    used += double(tensors.Count()) * double(sizeof(Tensor));
    allocated += double(tensors.Capacity()) * double(sizeof(Tensor));
    blocks += 1;
}

// ---- Smoothing ----

void QuadWeights::CoverSpan(const DuTrans* obj) {
    if (tensors.Count() < obj->GetVIndSpan()) Resize(obj->GetVIndSpan(), nullptr);
}

void QuadWeights::SetQuadrics(DuTrans* obj) {
    if (!obj) return;
    tensors.Empty();
    tensors.SetCount(obj->GetVIndSpan());
    // Has to precede the loop, which takes normal i as the normal of vertex i.
    AveragedNormals(obj);
    const TAry<FVector>& n = obj->norms.normals;
    for (int i = 0; i < n.Count() && i < tensors.Count(); i++)
        tensors[i].Square(n[i]);
}

void QuadWeights::Smoothing(DuTrans* obj, const float* weights) {
    if (!obj) return;
    CoverSpan(obj);
    // Stage 1: twice the area of every face, by face id.
    const TAry<FVector>& p = obj->verts;
    // Sized by the face id span, since ids may have gaps. A face with a corner beyond the
    // positions keeps area 0 and so adds nothing to the sums below.
    TAry<float> area(obj->GetFIndSpan());
    for (DuFace* f = obj->GetFaceList(); f; f = f->next) {
        const int a = f->v[0]->id, b = f->v[1]->id, c = f->v[2]->id;
        if (a < p.Count() && b < p.Count() && c < p.Count()) area[f->id] = Normal(p[a], p[b], p[c]).Length();
    }
    // Stage 2: one fan corner per vertex; border flags current.
    TAry<DuEFace*> corner;
    GetVFacesHXM(*obj, corner);
    UpdateEdgeFlags(*obj);
    // Stage 3: the blended tensors.
    TAry<Tensor> out(tensors);
    const int n = corner.Count() < tensors.Count() ? corner.Count() : tensors.Count();
    for (int v = 0; v < n; v++) {
        if (!corner[v]) continue;
        if (weights && weights[v] == 0.0f) continue;
        Tensor S;
        WalkFan(corner[v], [&](DuEFace* e) {
            const DuFace* F = FaceOf(e);
            const int c = CornerOf(e);
            const int pi = F->v[c]->id, qi = F->v[Prev3(c)]->id;
            // Both terms weighed by the face's area.
            const double w = double(area[F->id]);
            if (pi < tensors.Count()) S += tensors[pi] * w;
            if (qi < tensors.Count()) S += tensors[qi] * w;
        });
        const double t = S.Diag(0) + S.Diag(1) + S.Diag(2);
        // S is scaled by its trace t so that it adds exactly 1 - k: weight 0.25 keeps 0.75 of the
        // old tensor and adds a fan share of trace 0.25, so a tensor of trace 1 stays at trace 1.
        // A zero trace leaves the vertex unchanged, which also avoids the division.
        const double k = weights ? 1.0 - double(weights[v]) : kDefaultKeep;
        if (t != 0.0) out[v] = tensors[v] * k + S * ((1.0 - k) / t);
    }
    tensors = std::move(out);
}

void QuadWeights::SmoothNormals(DuTrans* obj, const float* weights) {
    if (!obj) return;
    Smoothing(obj, weights);
    // Brings the normals to one per vertex id before they are matched with the tensors. They also
    // supply the sign for the result and remain in place where the weight is 0.
    AveragedNormals(obj);
    ObjNorms& nm = obj->norms;
    if (nm.normals.EmptyQ()) {
        nm.normalsValid = true;
        return;
    }
    for (int i = 0; i < nm.normals.Count() && i < tensors.Count(); i++) {
        if (weights && weights[i] == 0.0f) continue;
        FVector e = tensors[i].EigenVector(2, nullptr);
        // An eigenvector is defined only up to its sign, so it is turned to the side of the normal
        // it replaces.
        if (e * nm.normals[i] <= 0.0f) e = e * -1.0f;
        nm.normals[i] = e;
    }
    // Marks the smoothed normals as current; with the flag clear, the next AveragedNormals would
    // compute them afresh and lose the smoothing.
    nm.normalsValid = true;
}
