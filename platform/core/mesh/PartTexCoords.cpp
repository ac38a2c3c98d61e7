// The parts' view of the mesh: faces grouped by part, texture-coordinate indices per corner and
// per part.

#include "platform/core/mesh/DuTrans.h"
#include "platform/core/mesh/ObjParts.h"

#include <vector>

namespace zel {

namespace {

// Folds a part index outside the list into part 0, so the result can index arrays of max(1, part
// count) entries.
int PartOf(const DuTrans& o, const DuFace* f) {
    int p = o.parts.GetFacePart(f);
    return p >= 0 && p < o.parts.Count() ? p : 0;
}

// The triples are indexed by face id, so they count as present only when they cover the whole id
// span.
bool HasTriples(const DuTrans& o) {
    return !o.tcIdx.EmptyQ() && o.tcIdx.Count() >= o.GetFIndSpan();
}

} // namespace

void ObjParts::qGetParts(TAry<DuFace*>& faces, TAry<int>& partEnds, int) const {
    faces.Empty();
    partEnds.Empty();
    const int np = list.Count() > 0 ? list.Count() : 1;
    partEnds.SetCount(np);
    if (!owner_) return;
    // Counting sort by part: stable within each part.
    TAry<int> count(np);
    for (DuFace* f = owner_->GetFaceList(); f; f = f->next)
        count[PartOf(*owner_, f)]++;
    int sum = 0;
    // Turns counts into start positions while writing the ends: counts 2, 0, 3 give starts 0, 2, 2
    // and ends 2, 2, 5, so an empty part ends where it starts.
    for (int p = 0; p < np; p++) {
        int c = count[p];
        count[p] = sum;
        sum += c;
        partEnds[p] = sum;
    }
    faces.SetCount(sum);
    // From here count[p] is the next free place of part p; walking the same list again keeps list
    // order within a part.
    for (DuFace* f = owner_->GetFaceList(); f; f = f->next)
        faces[count[PartOf(*owner_, f)]++] = f;
}

void ObjParts::MakeTxtCoordsPerCorner() {
    if (!owner_ || HasTriples(*owner_) || owner_->tcoords.EmptyQ()) return;
    owner_->tcIdx.Empty();
    owner_->tcIdx.SetCount(owner_->GetFIndSpan());
    // Per-vertex coordinates are stored by vertex id, so the ids serve directly as coordinate
    // indices.
    for (DuFace* f = owner_->GetFaceList(); f; f = f->next)
        owner_->tcIdx[f->id] = IVector(f->v[0]->id, f->v[1]->id, f->v[2]->id);
}

void ObjParts::ShrinkTxtCoords() {
    if (!owner_ || !HasTriples(*owner_)) return;
    DuTrans& o = *owner_;
    // New index per old coordinate, -1 until a face uses it. Numbers follow first use: corners 5,
    // 2, 5 become 0, 1, 0.
    std::vector<int> remap(size_t(o.tcoords.Count()), -1);
    TAry<FPoint> kept;
    for (DuFace* f = o.GetFaceList(); f; f = f->next)
        for (int k = 0; k < 3; k++) {
            int t = o.tcIdx[f->id][k];
            // Such an index stays out of range afterwards, since the kept array is never longer
            // than the old one.
            if (t < 0 || t >= o.tcoords.Count()) continue;
            if (remap[size_t(t)] < 0) {
                remap[size_t(t)] = kept.Count();
                kept.Add(o.tcoords[t]);
            }
            o.tcIdx[f->id][k] = remap[size_t(t)];
        }
    o.tcoords.Swap(kept);
}

bool AreTcIdxPerPart(DuTrans* obj) {
    if (!obj || !HasTriples(*obj)) return true;
    std::vector<int> owner(size_t(obj->tcoords.Count()), -1);
    for (DuFace* f = obj->GetFaceList(); f; f = f->next) {
        int p = PartOf(*obj, f);
        for (int k = 0; k < 3; k++) {
            int t = obj->tcIdx[f->id][k];
            if (t < 0 || t >= obj->tcoords.Count()) continue;
            if (owner[size_t(t)] < 0)
                owner[size_t(t)] = p;
            else if (owner[size_t(t)] != p)
                return false;
        }
    }
    return true;
}

bool AreTcIdxPerPart(aryptr<DuTrans* const> objs, TAry<uint8_t>* perObj) {
    if (perObj) {
        perObj->Empty();
        perObj->SetCount(objs.Count());
    }
    bool all = true;
    for (int i = 0; i < objs.Count(); i++) {
        // Tested before the results are combined, so perObj is filled for every object even after
        // one has failed.
        bool ok = AreTcIdxPerPart(objs[i]);
        if (perObj) (*perObj)[i] = ok ? 1 : 0;
        all = all && ok;
    }
    return all;
}

void MakeTcIdxPerPart(DuTrans* obj) {
    if (!obj || !HasTriples(*obj)) return;
    // The first part to use a coordinate keeps it; every other part gets one copy of its own.
    std::vector<int> owner(size_t(obj->tcoords.Count()), -1);
    std::vector<std::vector<std::pair<int, int>>> copies(size_t(obj->tcoords.Count())); // part -> index
    for (DuFace* f = obj->GetFaceList(); f; f = f->next) {
        int p = PartOf(*obj, f);
        for (int k = 0; k < 3; k++) {
            // A reference into the triples, so assigning the copy's index below redirects this
            // corner.
            int& t = obj->tcIdx[f->id][k];
            if (t < 0 || t >= int(owner.size())) continue;
            if (owner[size_t(t)] < 0) owner[size_t(t)] = p;
            if (owner[size_t(t)] == p) continue;
            int copy = -1;
            for (auto& [part, idx] : copies[size_t(t)])
                if (part == p) copy = idx;
            // With 10 coordinates, number 7 met by parts 0, 2 and 2: part 0 keeps it, the first
            // corner of part 2 appends a copy at 10, and the next one reuses 10.
            if (copy < 0) {
                copy = obj->tcoords.Count();
                obj->tcoords.Add(obj->tcoords[t]);
                copies[size_t(t)].push_back({p, copy});
            }
            t = copy;
        }
    }
}

void AssignToPartAndMap(DuTrans* obj, aryptr<DuFace* const> faces, int part) {
    if (!obj || part < 0) return;
    if (obj->parts.faceParts.Count() < obj->GetFIndSpan()) obj->parts.faceParts.SetCount(obj->GetFIndSpan());
    for (DuFace* f : faces)
        if (f && f->id >= 0 && f->id < obj->parts.faceParts.Count())
            obj->parts.faceParts[f->id] = uint32_t(part);
    // Must follow the writes above, because coordinate owners are worked out from the new part
    // indices, over all live faces.
    MakeTcIdxPerPart(obj);
}

} // namespace zel
