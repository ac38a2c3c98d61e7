/*
 * Implements a mesh object whose faces and vertices are linked records, while positions, colours,
 * texture coordinates and part numbers sit in arrays indexed by record id. An edit changes the
 * records first and then calls the Remap, SetNum or Dup functions, which bring the arrays into
 * line and pass the same call on to the aggregates. An empty array means the attribute is absent,
 * and those functions leave it so. The change hooks drop cached data such as the bounding box. The
 * rest steps or deletes the history, checks and repairs the arrays, and measures objects.
 */
#include "platform/core/mesh/DuTrans.h"

#include "platform/core/ErrorX.h"
#include "platform/core/mesh/MeshCheck.h"
#include "platform/core/mesh/MeshLink.h"
#include "platform/core/mesh/ObjActionRecorder.h"
#include "platform/core/mesh/VirtHistory.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace zel {

namespace {

// Shared by all objects, so an aggregate id means the same slot in every object's table.
std::atomic<int> gNextAggId{0};

// b[i] = a[remap[i]]: the array follows a renumbering (and is cut to the new count).
template <class T>
void Permute(TAry<T>& a, aryptr<int> remap) {
    // An absent attribute must stay absent: filling it here would make it look present to every
    // later EmptyQ test.
    if (a.EmptyQ()) return;
    TAry<T> b(remap.Count());
    for (int i = 0; i < remap.Count(); i++) {
        // With remap {0, 2, 5}, new entry 1 takes old entry 2. An old id beyond the array is
        // skipped, so an array shorter than the id span is tolerated.
        int o = remap[i];
        if (o >= 0 && o < a.Count()) b[i] = a[o];
    }
    a.Swap(b);
}

template <class T>
void Resize(TAry<T>& a, int n, bool keep) {
    if (a.EmptyQ()) return;
    // Emptying first keeps old values from surviving in the resized array when the caller does not
    // want them.
    if (!keep) a.Empty();
    a.SetCount(n);
}

// Appends one entry per source id. The bound is read again for each id, so a source may name an
// entry appended earlier in the same call: with 4 entries and src {1, 4}, the second copy
// duplicates the first. Add receives a temporary, not a reference into the array it may be
// growing.
template <class T>
void AppendCopies(TAry<T>& a, aryptr<int> src) {
    if (a.EmptyQ()) return;
    for (int s : src)
        a.Add(s >= 0 && s < a.Count() ? T(a[s]) : T());
}

// Every per-face array of the object, listed once, so that renumbering, resizing and duplicating
// treat the same arrays.
template <class Fn>
void ForEachFaceArray(DuTrans& o, Fn&& fn) {
    // tcoords and norms.normals are left out because their entries are not numbered by face id; a
    // per-face renumbering would scramble them.
    fn(o.tcIdx);
    fn(o.faceColors);
    fn(o.parts.faceParts);
    fn(o.norms.smoothIds);
    fn(o.norms.normIdx);
    fn(o.norms.faceNormals);
}

// Weighted sum of up to three entries; the weights are used as given, not normalised. Weights 0.5,
// 0.5, 0 give the midpoint of i0 and i1. An index out of range contributes a default value, so a
// slot that is not needed can hold -1.
FVector Blend(const TAry<FVector>& a, const PropDupInfo& d) {
    auto at = [&](int i) { return i >= 0 && i < a.Count() ? a[i] : FVector(); };
    return at(d.i0) * d.t0 + at(d.i1) * d.t1 + at(d.i2) * d.t2;
}

FPoint Blend(const TAry<FPoint>& a, const PropDupInfo& d) {
    auto at = [&](int i) { return i >= 0 && i < a.Count() ? a[i] : FPoint(); };
    return at(d.i0) * d.t0 + at(d.i1) * d.t1 + at(d.i2) * d.t2;
}

} // namespace

DuTrans::DuTrans() : norms(this) {
    // The part table points back at this object, so the pointer is only good while the object
    // stays at this address.
    parts.owner_ = this;
}

DuTrans::~DuTrans() {
    // Runs in the destructor body, so the object's other members still exist while the aggregate
    // table is freed.
    aggs_.Free();
}

// Replaces the whole mesh by the given triangles. Both checks finish before anything is modified,
// so a throw leaves the object as it was.
void DuTrans::BuildFromTriangles(aryptr<const FVector> positions, aryptr<const uint32_t> indices) {
    if (indices.Count() % 3 != 0) throw ErrorX("Index count is not a multiple of 3");
    int nf = indices.Count() / 3;
    for (int i = 0; i < nf; i++) {
        uint32_t a = indices[3 * i], b = indices[3 * i + 1], c = indices[3 * i + 2];
        if (a == b || b == c || a == c)
            throw ErrorX(("Face " + std::to_string(i) + " uses a vertex twice").c_str());
    }
    // The message turns the index position into a face number: position 7 belongs to face 2.
    for (int i = 0; i < indices.Count(); i++)
        if (indices[i] >= uint32_t(positions.Count()))
            throw ErrorX(("Vertex index out of range in face " + std::to_string(i / 3)).c_str());
    BuildTriang(*this, indices.Items(), nf, positions.Count());
    // The old attributes were numbered for the old mesh and mean nothing for the new ids, so they
    // are all dropped.
    tcoords.Free();
    tcIdx.Free();
    vertColors.Free();
    faceColors.Free();
    parts.faceParts.Free();
    norms.smoothIds.Free();
    norms.normIdx.Free();
    norms.normals.Free();
    norms.faceNormals.Free();
    norms.Invalidate();
    bboxValid = false;
    verts.Free();
    // The object's own arrays are empty at this point and ignore these two calls, which therefore
    // only size the aggregates' data. The positions are stored afterwards.
    SetNumVertProps(GetVIndSpan(), false, nullptr);
    SetNumFaceProps(GetFIndSpan(), false, nullptr);
    verts = TAry<FVector>(positions);
    TopologyChanged(nullptr);
}

// Appends triangles over the existing positions and answers how many were added. Triangles with an
// index out of range or a repeated vertex are skipped, but still use up a face id, so entry i of
// the list always corresponds to id base + i. With base 10 and three entries of which the second
// is degenerate, the faces get ids 10 and 12, the span becomes 13 and the answer is 2.
int DuTrans::AddFaces(aryptr<const IVector> list) {
    const int nv = verts.Count();
    TAry<DuVert*> byId;
    GetIndVertList(byId);
    // There may be more positions than vertex ids so far; the table must reach every index a
    // triangle may name.
    if (byId.Count() < nv) byId.SetCount(nv);
    // Vertices in id order: the list is rebuilt from the table after the new ones are made.
    bool newVerts = false;
    for (const IVector& t : list)
        for (int k = 0; k < 3; k++) {
            int i = t[k];
            // Tests the whole triangle, not just this corner, so that a triangle skipped below
            // leaves no unused vertex record behind.
            if (i >= 0 && i < nv && !byId[i] && t.x != t.y && t.y != t.z && t.x != t.z && t.x >= 0 &&
                t.y >= 0 && t.z >= 0 && t.x < nv && t.y < nv && t.z < nv) {
                DuVert* v = vertPool_.Alloc();
                v->id = i;
                byId[i] = v;
                newVerts = true;
            }
        }
    if (newVerts) {
        DuVert* head = nullptr;
        DuVert** link = &head;
        int n = 0;
        for (DuVert* v : byId)
            if (v) {
                *link = v;
                // Rewriting next is harmless here because the loop walks the table, not the chain
                // being rebuilt.
                link = &v->next;
                n++;
            }
        *link = nullptr;
        SetVertList(head, n);
    }
    // The span has to cover the new vertex ids before the arrays are sized from it below.
    if (vSpan_ < nv) vSpan_ = nv;
    // Faces appended at the end of the list, in id order.
    DuFace** tail = &faces_;
    // Holding the address of the link, rather than the last face, makes an empty list need no
    // special case.
    while (*tail)
        tail = &(*tail)->next;
    const int base = fSpan_;
    int added = 0;
    for (int i = 0; i < list.Count(); i++) {
        const IVector& t = list[i];
        if (t.x < 0 || t.y < 0 || t.z < 0 || t.x >= nv || t.y >= nv || t.z >= nv) continue;
        if (t.x == t.y || t.y == t.z || t.x == t.z) continue;
        DuFace* f = facePool_.Alloc();
        f->id = base + i;
        f->setverts(byId[t.x], byId[t.y], byId[t.z]);
        *tail = f;
        tail = &f->next;
        added++;
    }
    *tail = nullptr;
    numFaces_ += added;
    fSpan_ = base + list.Count();
    // Neighbour links are rebuilt once the chain is terminated and the counts are set, and before
    // the hooks let aggregates look at the mesh.
    RelinkMesh(*this);
    SetNumVertProps(vSpan_, true, nullptr);
    SetNumFaceProps(fSpan_, true, nullptr);
    TopologyChanged(nullptr);
    return added;
}

// Builds a table from vertex id to record for the vertices in the list. Emptying it first keeps
// pointers from an earlier use out of the ids that have no vertex.
void DuTrans::GetIndVertList(TAry<DuVert*>& out) const {
    out.Empty();
    out.SetCount(vSpan_);
    for (DuVert* v = verts_; v; v = v->next)
        if (v->id >= 0 && v->id < vSpan_) out[v->id] = v;
}

int DuTrans::RegisterAgg() {
    // The atomic increment gives each caller its own id, even when several threads register at
    // once.
    return gNextAggId.fetch_add(1);
}

DuTransAgg* DuTrans::GetAgg(int id) const {
    return id >= 0 && id < aggs_.Count() ? aggs_[id] : nullptr;
}

void DuTrans::SetAgg(int id, DuTransAgg* a) {
    if (id < 0) return;
    // Clearing a slot past the end has nothing to clear, so the table is left untouched.
    if (!a && id >= aggs_.Count()) return;
    aggs_.SetAt(id, a);
}

// The aggregates are walked by index and re-read each time: a hook may replace an entry.
#define FOR_EACH_AGG(call)                                                                                   \
    for (int i_ = 0; i_ < aggs_.Count(); i_++)                                                               \
        if (DuTransAgg* agg_ = aggs_[i_]) agg_->call

// Follows a renumbering of the vertices, where remap[i] is the old id of new vertex i. The
// aggregates are called last, when the object's own arrays are already in the new order.
void DuTrans::RemapVertProps(aryptr<DuVert*> vlist, aryptr<int> remap, ObjActionRecorder* rec) {
    Permute(verts, remap);
    Permute(vertColors, remap);
    // Texture coordinates are numbered by vertex only while tcIdx is empty. Otherwise the triples
    // index them, and moving them would break those indices. The functions below make the same
    // distinction.
    if (tcIdx.EmptyQ()) Permute(tcoords, remap);
    norms.normalsValid = false;
    bboxValid = false;
    FOR_EACH_AGG(RemapVertProps(vlist, remap, rec));
}

void DuTrans::RemapFaceProps(aryptr<DuFace*> flist, aryptr<int> remap, ObjActionRecorder* rec) {
    ForEachFaceArray(*this, [&](auto& a) { Permute(a, remap); });
    FOR_EACH_AGG(RemapFaceProps(flist, remap, rec));
}

void DuTrans::SetNumVertProps(int n, bool keep, ObjActionRecorder* rec) {
    Resize(verts, n, keep);
    Resize(vertColors, n, keep);
    if (tcIdx.EmptyQ()) Resize(tcoords, n, keep);
    FOR_EACH_AGG(SetNumVertProps(n, keep, rec));
}

void DuTrans::SetNumFaceProps(int n, bool keep, ObjActionRecorder* rec) {
    ForEachFaceArray(*this, [&](auto& a) { Resize(a, n, keep); });
    FOR_EACH_AGG(SetNumFaceProps(n, keep, rec));
}

// Appends one blended vertex entry per info, in order, so the new entries match vertex ids handed
// out in that order at the end of the arrays.
void DuTrans::DupVertProps(aryptr<PropDupInfo> info, ObjActionRecorder* rec) {
    for (const PropDupInfo& d : info) {
        if (!verts.EmptyQ()) verts.Add(Blend(verts, d));
        if (!vertColors.EmptyQ()) vertColors.Add(Blend(vertColors, d));
        if (tcIdx.EmptyQ() && !tcoords.EmptyQ()) tcoords.Add(Blend(tcoords, d));
    }
    // The weights may place a blended point outside the old box.
    bboxValid = false;
    FOR_EACH_AGG(DupVertProps(info, rec));
}

void DuTrans::DupVertProps(aryptr<int> src, ObjActionRecorder* rec) {
    AppendCopies(verts, src);
    AppendCopies(vertColors, src);
    if (tcIdx.EmptyQ()) AppendCopies(tcoords, src);
    FOR_EACH_AGG(DupVertProps(src, rec));
}

void DuTrans::DupFaceProps(aryptr<int> src, ObjActionRecorder* rec) {
    ForEachFaceArray(*this, [&](auto& a) { AppendCopies(a, src); });
    FOR_EACH_AGG(DupFaceProps(src, rec));
}

void DuTrans::ApplyXForm(const CTransform& t) {
    for (FVector& p : verts)
        p = t.Apply(p);
    // Normals are directions, so only the rotation applies; translation and scale would spoil
    // them.
    for (FVector& n : norms.faceNormals)
        n = t.rot.Apply(n);
    for (FVector& n : norms.normals)
        n = t.rot.Apply(n);
    // With a negative scale the rotated normals are not kept as valid.
    if (t.scale < 0.0f) norms.Invalidate();
    bboxValid = false;
    if (history_) history_->ApplyXForm(t);
    FOR_EACH_AGG(ApplyXForm(this, t));
}

void DuTrans::ResolutionChanged() {
    bboxValid = false;
    FOR_EACH_AGG(ResolutionChanged(this));
}

void DuTrans::TopologyChanged(ObjActionRecorder* rec) {
    bboxValid = false;
    FOR_EACH_AGG(TopologyChanged(this, rec));
}

// For moved vertices with unchanged faces. Unlike the two hooks above, it invalidates the normals
// and notifies no aggregate.
void DuTrans::GeometryChanged() {
    bboxValid = false;
    norms.Invalidate();
}

#undef FOR_EACH_AGG

int DuTrans::GetPos() const {
    return history_ ? history_->GetPos() : 0;
}

// Steps the history until it stands at pos and answers the position really reached, which may
// differ from pos. The request is first clamped to the range: with a maximum of 100, a request for
// 130 goes to 100 and one for -5 to 0.
int DuTrans::SetPos(int pos) {
    if (!history_) return 0;
    int maxPos = history_->GetMaxPos();
    if (pos < 0) pos = 0;
    if (pos > maxPos) pos = maxPos;
    int old = history_->GetPos();
    // Each step must move the position; a history that does not is not driven further.
    while (history_->GetPos() < pos) {
        int before = history_->GetPos();
        history_->Insert();
        if (history_->GetPos() == before) break;
    }
    // Also steps back if an Insert above moved further than asked.
    while (history_->GetPos() > pos) {
        int before = history_->GetPos();
        history_->Remove();
        if (history_->GetPos() == before) break;
    }
    // Done once after all the steps, and not at all if the position ended where it began.
    if (history_->GetPos() != old) {
        norms.Invalidate();
        ResolutionChanged();
    }
    return history_->GetPos();
}

namespace {

// The object channels a recorded history deletion touches: topology and resolution (bits 1 and 11
// of the predefined object channels).
constexpr uint64_t kTopologyChannel = uint64_t(1) << 1;
constexpr uint64_t kResolutionChannel = uint64_t(1) << 11;

// The recorded deletion of a history: Redo detaches it from the object and holds it, Undo attaches
// it again as the object held it. The held history is deleted with the action when the object owned
// it. Made only in place (the action owns what it holds), so it is never copied.
class DeleteHistoryAction final : public ObjAction {
public:
    static const CtorInfo& Info() {
        static const CtorInfo info = MakeActionCtorInfo<DeleteHistoryAction, false>();
        return info;
    }
    DeleteHistoryAction() = default;
    DeleteHistoryAction(const DeleteHistoryAction&) = delete;
    DeleteHistoryAction& operator=(const DeleteHistoryAction&) = delete;
    ~DeleteHistoryAction() override {
        // After an Undo held_ is null, so a history that went back to the object is not deleted
        // here.
        if (held_ && owned) delete held_;
    }

    void Redo(DuTrans*) override {
        // Does nothing if the history is already held, or if the object has meanwhile been given a
        // different one.
        if (!target || held_ || target->GetHistory() != history) return;
        held_ = target->DetachHistory();
    }
    void Undo(DuTrans*) override {
        if (!target || !held_) return;
        // Gives back the ownership flag along with the history. Clearing held_ afterwards is what
        // prevents a second delete by the destructor.
        target->SetHistory(held_, owned);
        held_ = nullptr;
    }
    void GetCtorInfo(CtorInfo& info) override { info = Info(); }
    QFlags<_ObjMaskEnum, uint64_t> GetChannels() override {
        return QFlags<_ObjMaskEnum, uint64_t>(kTopologyChannel | kResolutionChannel);
    }
    void Notify(void*) override {}
    void AddMemUsage(double& used, double& allocated, double& blocks) override {
        // Counted only while detached; an attached history is counted by DuTrans::AddMemUsage, so
        // it is never counted twice.
        if (held_) held_->AddMemUsage(used, allocated, blocks);
    }

    DuTrans* target = nullptr;
    VirtHistory* history = nullptr; // the history this action deletes
    bool owned = false;             // whether the object owned it

private:
    VirtHistory* held_ = nullptr; // the history while it is detached
};

} // namespace

void DuTrans::DeleteHistory(ObjActionRecorder* rec) {
    if (!history_) return;
    if (rec) {
        auto* act = CreateActionOf<DeleteHistoryAction>(*rec, DeleteHistoryAction::Info());
        act->target = this;
        act->history = history_;
        // The fields must be filled before Redo, which compares the object's history with them and
        // then detaches it.
        act->owned = ownsHistory_;
        act->Redo(this);
    } else {
        SetHistory(nullptr, false);
    }
    TopologyChanged(rec);
}

bool DuTrans::Invariant(bool full) const {
    return InvariantMessage(full).empty();
}

namespace {

// A face of a part without a texture carries no texture coordinates: its triple is (-1, -1, -1).
bool UntexturedTripleQ(const DuTrans& o, const DuFace* f) {
    const IVector& t = o.tcIdx[f->id];
    if (t.x != -1 || t.y != -1 || t.z != -1) return false;
    const ObjPart* p = o.parts.GetPartOf(f);
    return p && !p->GetTxt(TXT_TEXTURE);
}

} // namespace

// Answers the first fault found, or an empty string. The topology is always checked, the arrays
// only when full is set. An array may be longer than the id span but not shorter, unless it is
// empty.
std::string DuTrans::InvariantMessage(bool full) const {
    std::string m = CheckMeshMessage(*this, CHECK_TOPOLOGY);
    if (!m.empty() || !full) return m;
    auto perVert = [&](int count, const char* what) -> std::string {
        if (count != 0 && count < GetVIndSpan())
            return std::string(what) + " has " + std::to_string(count) + " entries for " +
                   std::to_string(GetVIndSpan()) + " vertex ids";
        return {};
    };
    auto perFace = [&](int count, const char* what) -> std::string {
        if (count != 0 && count < GetFIndSpan())
            return std::string(what) + " has " + std::to_string(count) + " entries for " +
                   std::to_string(GetFIndSpan()) + " face ids";
        return {};
    };
    for (std::string s :
         {perVert(verts.Count(), "Positions"), perVert(vertColors.Count(), "Vertex colours"),
          perFace(tcIdx.Count(), "Texture index triples"), perFace(faceColors.Count(), "Face colours"),
          perFace(parts.faceParts.Count(), "Face parts"), perFace(norms.smoothIds.Count(), "Smoothing ids")})
        if (!s.empty()) return s;
    // The length test above lets an empty array pass as absent, but positions are not optional
    // once there are vertices.
    if (GetNumVerts() > 0 && verts.Count() < GetVIndSpan()) return "Positions missing";
    // Indexing by face id is in range here because arrays that are too short have already been
    // reported.
    for (DuFace* f = faces_; f; f = f->next) {
        if (!tcIdx.EmptyQ() && !UntexturedTripleQ(*this, f))
            for (int k = 0; k < 3; k++)
                if (tcIdx[f->id][k] < 0 || tcIdx[f->id][k] >= tcoords.Count())
                    return "Face " + std::to_string(f->id) + ": texture index out of range";
        // With no parts at all, part indices are not judged.
        if (!parts.faceParts.EmptyQ() && int(parts.faceParts[f->id]) >= parts.Count() && parts.Count() > 0)
            return "Face " + std::to_string(f->id) + ": part index out of range";
    }
    return {};
}

// Brings each array that is present to exactly the id span, so it also cuts longer arrays that
// InvariantMessage accepts. Answers whether anything changed.
bool DuTrans::FixArrays(bool all) {
    bool changed = false;
    auto fit = [&](auto& a, int n) {
        if (!a.EmptyQ() && a.Count() != n) {
            a.SetCount(n);
            changed = true;
        }
    };
    fit(verts, GetVIndSpan());
    // Positions are created when missing, whereas the optional attributes stay absent.
    if (verts.EmptyQ() && GetVIndSpan() > 0) {
        verts.SetCount(GetVIndSpan());
        changed = true;
    }
    fit(vertColors, GetVIndSpan());
    if (tcIdx.EmptyQ()) fit(tcoords, GetVIndSpan());
    fit(tcIdx, GetFIndSpan());
    fit(faceColors, GetFIndSpan());
    fit(parts.faceParts, GetFIndSpan());
    fit(norms.smoothIds, GetFIndSpan());
    fit(norms.normIdx, GetFIndSpan());
    fit(norms.faceNormals, GetFIndSpan());
    if (!tcIdx.EmptyQ())
        for (IVector& t : tcIdx)
            for (int k = 0; k < 3; k++)
                if (t[k] < 0 || t[k] >= tcoords.Count()) {
                    t[k] = 0;
                    // Index 0 needs an entry to point at, so an empty coordinate array gets one.
                    if (tcoords.EmptyQ()) tcoords.SetCount(1);
                    changed = true;
                }
    // Part indices are only repaired on request, and only if part 0 exists to receive the faces.
    if (all && parts.Count() > 0)
        for (uint32_t& p : parts.faceParts)
            if (int(p) >= parts.Count()) {
                p = 0;
                changed = true;
            }
    if (changed) norms.Invalidate();
    return changed;
}

// Drops a history that does not agree with the object's hidden records, position range or id
// spans, and answers whether it did.
bool DuTrans::FixHistory(bool) {
    if (!history_) return false;
    // The limits end the walk even if a chain loops. With a face span of 100 the count stops at
    // 101, which already fails the span test below, so such a history is dropped.
    int nf = 0, nv = 0;
    for (DuFace* f = GetFirstHiddenFace(); f && nf <= fSpan_; f = f->next)
        nf++;
    for (DuVert* v = GetFirstHiddenVert(); v && nv <= vSpan_; v = v->next)
        nv++;
    bool bad = nf != history_->GetHiddenFaces() || nv != history_->GetHiddenVerts() ||
               history_->GetPos() < 0 || history_->GetPos() > history_->GetMaxPos() ||
               numFaces_ + nf > fSpan_ || numVerts_ + nv > vSpan_;
    if (!bad) return false;
    SetHistory(nullptr, false);
    TopologyChanged(nullptr);
    return true;
}

// Computed on demand over the vertices in the list; hidden vertices do not count unless that chain
// includes them. The reference is to the member, so its contents change with later updates.
const TVBBox<float>& DuTrans::GetBBox() {
    if (!bboxValid) {
        bbox.Clear();
        for (DuVert* v = verts_; v; v = v->next)
            if (v->id < verts.Count()) bbox.Add(verts[v->id]);
        bboxValid = true;
    }
    return bbox;
}

void DuTrans::ExtendBBox(aryptr<const FVector> points) {
    // An invalid box is left alone: marking or extending it would hide the other vertices, and the
    // next GetBBox computes it in full anyway.
    if (!bboxValid) return;
    for (const FVector& p : points)
        bbox.Add(p);
}

void DuTrans::AddMemUsage(double& used, double& reserved, double& count) const {
    double arrays = double(verts.Capacity()) * sizeof(FVector) + double(tcoords.Capacity()) * sizeof(FPoint) +
                    double(tcIdx.Capacity()) * sizeof(IVector) +
                    double(vertColors.Capacity() + faceColors.Capacity()) * sizeof(FVector) +
                    double(parts.faceParts.Capacity()) * sizeof(uint32_t) +
                    double(norms.smoothIds.Capacity()) * sizeof(uint32_t) +
                    double(norms.normIdx.Capacity()) * sizeof(IVector) +
                    double(norms.normals.Capacity() + norms.faceNormals.Capacity()) * sizeof(FVector);
    // Used counts the live records and reserved the whole pools; the arrays enter both by
    // capacity.
    used += double(numFaces_) * sizeof(DuFace) + double(numVerts_) * sizeof(DuVert) + arrays;
    reserved += double(PoolBytes()) + arrays;
    count += 1.0;
    for (int i = 0; i < aggs_.Count(); i++)
        if (aggs_[i]) aggs_[i]->AddMemUsage(used, reserved, count);
    if (history_) history_->AddMemUsage(used, reserved, count);
}

void DuTrans::MergeXForm() {
    if (xform.IdentityQ()) return;
    // A copy, so the transform stays fixed while ApplyXForm runs its hooks. Resetting xform
    // afterwards keeps the object in place, since its positions now include the transform.
    CTransform t = xform;
    ApplyXForm(t);
    SetTransform(CTransform());
}

// Takes the centre of the box around all transformed vertices, then the largest distance from it
// in a second pass. The sphere encloses the points but need not be the smallest. For (0,0,0),
// (4,0,0) and (0,2,0) the centre is (2,1,0) and the radius the square root of 5, about 2.24.
void ComputeXFormedBSphere(aryptr<DuTrans* const> objs, FVector& center, float& radius) {
    double lo[3] = {HUGE_VAL, HUGE_VAL, HUGE_VAL}, hi[3] = {-HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
    bool any = false;
    auto each = [&](auto f) {
        for (DuTrans* o : objs)
            if (o)
                for (DuVert* v = o->GetVertList(); v; v = v->next)
                    if (v->id < o->verts.Count()) f(o->xform.Apply(o->verts[v->id]));
    };
    each([&](const FVector& p) {
        any = true;
        for (int i = 0; i < 3; i++) {
            lo[i] = std::min(lo[i], double(p[i]));
            hi[i] = std::max(hi[i], double(p[i]));
        }
    });
    // Without any vertex the limits are still infinite and their mean would be NaN.
    if (!any) {
        center = FVector();
        radius = 0.0f;
        return;
    }
    double c[3] = {(lo[0] + hi[0]) / 2, (lo[1] + hi[1]) / 2, (lo[2] + hi[2]) / 2};
    double r2 = 0;
    each([&](const FVector& p) {
        double d = 0;
        for (int i = 0; i < 3; i++)
            d += (double(p[i]) - c[i]) * (double(p[i]) - c[i]);
        r2 = std::max(r2, d);
    });
    center = FVector(float(c[0]), float(c[1]), float(c[2]));
    radius = float(std::sqrt(r2));
}

int CountSelObjs(aryptr<DuTrans* const> objs) {
    int n = 0;
    for (DuTrans* o : objs)
        if (o && o->selected) n++;
    return n;
}

// Answers the number of objects changed, not of faces.
int FixBadParts(aryptr<DuTrans* const> objs, bool) {
    int changed = 0;
    for (DuTrans* o : objs) {
        if (!o) continue;
        bool c = false;
        // Comes before the loop, so that part 0 exists when bad indices are set to it. With 2
        // parts, a face naming part 5 moves to part 0.
        if (o->GetNumFaces() > 0 && o->parts.Count() == 0) {
            o->parts.AddPart();
            c = true;
        }
        for (uint32_t& p : o->parts.faceParts)
            if (int(p) >= o->parts.Count()) {
                p = 0;
                c = true;
            }
        if (c) changed++;
    }
    return changed;
}

} // namespace zel
