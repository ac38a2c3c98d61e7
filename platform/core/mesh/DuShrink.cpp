#include "platform/core/mesh/DuShrink.h"

#include "platform/core/mesh/DuTrans.h"
#include "platform/core/mesh/MeshLink.h"

#include <vector>

namespace zel {

namespace {

// Records kept, by id; a record is kept when the table names it (ids of dropped records may repeat
// those of kept ones).
template <class T>
struct KeepTable {
    std::vector<T*> byId;
    bool clash = false;
    void Add(T* r) {
        if (r->id < 0) {
            clash = true;
            return;
        }
        if (size_t(r->id) >= byId.size()) byId.resize(size_t(r->id) + 1, nullptr);
        if (byId[size_t(r->id)])
            clash = true;
        else
            byId[size_t(r->id)] = r;
    }
    bool Kept(const T* r) const {
        return r->id >= 0 && size_t(r->id) < byId.size() && byId[size_t(r->id)] == r;
    }
    // The kept records in id order, and the old id of each.
    void List(TAry<T*>& list, TAry<int>& oldIds) const {
        list.Empty();
        oldIds.Empty();
        for (size_t i = 0; i < byId.size(); i++)
            if (T* r = byId[i]) {
                list.Add(r);
                oldIds.Add(int(i));
            }
    }
};

// Unlinks from the chain at `head` every record for which `drop` answers true, keeping the order of
// the others; `count` becomes the number left. True when a record was dropped.
template <class T, class Drop>
bool Unlink(T*& head, int& count, Drop drop) {
    bool dropped = false;
    T** link = &head;
    count = 0;
    for (T* r = head; r; r = r->next) {
        if (drop(r)) {
            dropped = true;
            continue;
        }
        *link = r;
        link = &r->next;
        count++;
    }
    *link = nullptr;
    return dropped;
}

} // namespace

bool DuShrink(DuTrans* obj) {
    if (!obj) return false;
    bool changed = false;

    // 1. Faces of the list flagged removed leave it.
    {
        DuFace* head = obj->GetFaceList();
        int n;
        changed |= Unlink(head, n, [](DuFace* f) { return (f->flags & FACE_REMOVED) != 0; });
        obj->SetFaceList(head, n);
    }
    KeepTable<DuFace> faces;
    for (DuFace* f = obj->GetFaceList(); f; f = f->next)
        faces.Add(f);
    for (DuFace* f = obj->GetFirstHiddenFace(); f; f = f->next)
        faces.Add(f);

    // 2. Vertices of the list flagged removed leave it unless a kept face uses them.
    std::vector<uint8_t> used;
    for (auto* f : faces.byId)
        if (f)
            for (DuVert* v : f->v)
                if (v && v->id >= 0) {
                    if (size_t(v->id) >= used.size()) used.resize(size_t(v->id) + 1, 0);
                    used[size_t(v->id)] = 1;
                }
    {
        DuVert* head = obj->GetVertList();
        int n;
        changed |= Unlink(head, n, [&](DuVert* v) {
            bool inUse = v->id >= 0 && size_t(v->id) < used.size() && used[size_t(v->id)];
            return (v->flags & VERT_REMOVED) && !inUse;
        });
        obj->SetVertList(head, n);
    }
    KeepTable<DuVert> verts;
    for (DuVert* v = obj->GetVertList(); v; v = v->next)
        verts.Add(v);
    for (DuVert* v = obj->GetFirstHiddenVert(); v; v = v->next)
        verts.Add(v);

    // 3. New ids in the order of the old ones.
    TAry<DuFace*> flist;
    TAry<int> fremap;
    faces.List(flist, fremap);
    TAry<DuVert*> vlist;
    TAry<int> vremap;
    verts.List(vlist, vremap);

    // 4. Does a kept live face lean on a face that goes?
    bool relink = faces.clash || verts.clash;
    for (DuFace* f = obj->GetFaceList(); f && !relink; f = f->next)
        for (int k = 0; k < 3; k++)
            if (!f->n[k] || !faces.Kept(FaceOf(f->n[k])) || !f->v[k] || !verts.Kept(f->v[k])) relink = true;

    // A face whose vertex goes cannot stay: it leaves the list before the relink.
    if (relink) {
        DuFace* head = obj->GetFaceList();
        int n;
        changed |= Unlink(head, n, [&](DuFace* f) {
            bool ok = true;
            for (DuVert* v : f->v)
                ok = ok && v && verts.Kept(v);
            if (!ok) faces.byId[size_t(f->id)] = nullptr;
            return !ok;
        });
        obj->SetFaceList(head, n);
        faces.List(flist, fremap);
    }

    // 5. Records in no list go back to the pools.
    std::vector<DuFace*> dropF;
    std::vector<DuVert*> dropV;
    obj->ForEachFaceRecord([&](DuFace* f) {
        if (!faces.Kept(f)) dropF.push_back(f);
    });
    obj->ForEachVertRecord([&](DuVert* v) {
        if (!verts.Kept(v)) dropV.push_back(v);
    });
    if (!dropF.empty() || !dropV.empty()) changed = true;
    for (int i = 0; i < flist.Count(); i++)
        if (fremap[i] != i) changed = true;
    for (int i = 0; i < vlist.Count(); i++)
        if (vremap[i] != i) changed = true;
    if (flist.Count() != obj->GetFIndSpan() || vlist.Count() != obj->GetVIndSpan()) changed = true;
    for (DuFace* f : dropF)
        obj->FreeFace(f);
    for (DuVert* v : dropV)
        obj->FreeVert(v);
    if (!changed && !relink) return false;

    // 6. Renumber; the object's arrays and its aggregates follow.
    for (int i = 0; i < flist.Count(); i++)
        flist[i]->id = i;
    for (int i = 0; i < vlist.Count(); i++)
        vlist[i]->id = i;
    obj->SetIdSpans(flist.Count(), vlist.Count());
    obj->RemapVertProps(vlist, vremap, nullptr);
    obj->RemapFaceProps(flist, fremap, nullptr);
    if (relink) RelinkMesh(*obj);
    obj->TopologyChanged(nullptr);
    return true;
}

} // namespace zel
