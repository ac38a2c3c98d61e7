#pragma once
// Fixtures of the face-tree freezer tests: the selection's start-up, small meshes with chosen
// attributes, the split of one face at one edge as the callers do it, and an exact snapshot of
// every list, link, flag and per-id array of an object.

#include "meshedit/DuFreezer.h"
#include "platform/core/RefPtr.h"
#include "platform/core/mesh/DuTrans.h"
#include "platform/core/mesh/TxtInfo.h"
#include "tests/support/SmallMeshes.h"
#include "tests/undo/SelectionScene.h"
#include "undo/VertSel.h"

#include <gtest/gtest.h>

#include <vector>

namespace zel::test {

// FACE_REMOVED: replaced (not part of the live mesh).
constexpr uint32_t kReplaced = FACE_REMOVED;

// A texture that outlives every object of the tests.
inline TxtInfo* SharedTexture() {
    static const refptr<TxtInfo> texture(new TxtInfo);
    return texture.get();
}

// The vertex with id `id` of the live list, or null.
inline DuVert* VertById(DuTrans* obj, int id) {
    for (DuVert* v = obj->GetVertList(); v; v = v->next)
        if (v->id == id) return v;
    return nullptr;
}

// The ids of the live faces in list order.
inline std::vector<int> FaceIds(const DuTrans* obj) {
    std::vector<int> ids;
    for (DuFace* f = obj->GetFaceList(); f; f = f->next)
        ids.push_back(f->id);
    return ids;
}

// What SplitEdge made.
struct EdgeSplit {
    FrVert corner[3];  // the root's corner records
    FrVert mid;        // the record of the vertex on the edge
    bool made = false; // the keyed AddVert made the vertex
    DuFace* child[2] = {nullptr, nullptr};
};

// Splits `face` at its edge from corner i to corner i + 1 as the callers do: marks it replaced and
// appends it to the replaced list, makes it the root, reads its corners, makes the vertex at t on
// the edge at `level`, then the children (corner i, mid, corner i + 2), (mid, corner i + 1,
// corner i + 2).
inline EdgeSplit SplitEdge(DuFreezer& fz, DuFace* face, int i, int level, float t = 0.5f) {
    EdgeSplit s;
    face->flags |= kReplaced;
    fz.replaced.Add(face);
    fz.SetRootFace(face);
    fz.GetFace(face, s.corner[0], s.corner[1], s.corner[2]);
    const FrVert& a = s.corner[i];
    const FrVert& b = s.corner[(i + 1) % 3];
    const FrVert& c = s.corner[(i + 2) % 3];
    s.made = fz.AddVert(s.mid, a, b, t, level);
    s.child[0] = fz.AddFace(a, s.mid, c);
    s.child[1] = fz.AddFace(s.mid, b, c);
    return s;
}

// The unit quad with every attribute the freezer copies: smoothing ids, face colours, material ids
// (two parts, the first textured, face 0 in part 0), per-corner texture indices (sharing the
// diagonal's indices), vertex colours, and per-vertex values chosen so that interpolations are
// exact in floats.
inline std::unique_ptr<DuTrans> RichQuad() {
    auto o = MakeUnitQuad();
    o->norms.smoothIds = {0x5, 0x30};
    o->faceColors = {FVector(0.25f, 0.5f, 0.75f), FVector(1, 1, 1)};
    o->parts.AddPart().SetTexture(SharedTexture());
    o->parts.AddPart();
    o->parts.faceParts = {0, 1};
    o->tcoords = {FPoint(0, 0), FPoint(1, 0), FPoint(1, 1), FPoint(0, 1)};
    o->tcIdx = {IVector(0, 1, 2), IVector(0, 2, 3)};
    o->vertColors = {FVector(0, 0, 0), FVector(1, 0, 0), FVector(0, 1, 0), FVector(0, 0, 1)};
    return o;
}

// Every list, id, flag, link and per-id array of the object, flattened (the selection validated
// first, so that derived face flags are current), for exact comparisons.
inline std::vector<double> FullSnapshot(DuTrans* o) {
    ValidateVertSel(o);
    std::vector<double> s;
    auto corner = [](const DuEFace* e) { return e ? double(FaceOf(e)->id) * 4 + CornerOf(e) : -1.0; };
    s.insert(s.end(), {double(o->GetNumFaces()), double(o->GetNumVerts()), double(o->GetFIndSpan()),
                       double(o->GetVIndSpan())});
    for (DuFace* f = o->GetFaceList(); f; f = f->next) {
        s.insert(s.end(), {double(f->id), double(f->flags)});
        for (int k = 0; k < 3; k++)
            s.insert(s.end(), {f->v[k] ? double(f->v[k]->id) : -1.0, corner(f->n[k])});
    }
    for (DuVert* v = o->GetVertList(); v; v = v->next)
        s.insert(s.end(), {double(v->id), double(v->flags)});
    auto vec3 = [&](const TAry<FVector>& a) {
        s.push_back(a.Count());
        for (const FVector& p : a)
            s.insert(s.end(), {p.x, p.y, p.z});
    };
    vec3(o->verts);
    vec3(o->vertColors);
    vec3(o->faceColors);
    s.push_back(o->tcoords.Count());
    for (const FPoint& p : o->tcoords)
        s.insert(s.end(), {p.x, p.y});
    s.push_back(o->tcIdx.Count());
    for (const IVector& t : o->tcIdx)
        s.insert(s.end(), {double(t.x), double(t.y), double(t.z)});
    for (const TAry<uint32_t>* a : {&o->parts.faceParts, &o->norms.smoothIds}) {
        s.push_back(a->Count());
        for (uint32_t x : *a)
            s.push_back(x);
    }
    const TAry<float>& w = GetVertSel(o)->GetWeightsRaw();
    s.push_back(w.Count());
    for (float x : w)
        s.push_back(x);
    return s;
}

// The selection's start-up for every freezer test.
class FreezerTest : public ::testing::Test {
protected:
    void SetUp() override { InitSelectionOnce(); }
};

} // namespace zel::test
