/*
 * Turns shapes into meshes and flattens meshes into integer lists, so that a test can edit a mesh,
 * undo the edit and compare the two states. The walks follow the next links from the list heads,
 * so a record unlinked from its list drops out of the result.
 */
#include "MeshTestUtil.h"

#include "platform/core/mesh/MeshCheck.h"

namespace meshtest {

using namespace zel;

std::unique_ptr<DuTrans> Build(const Shape& s) {
    auto o = std::make_unique<DuTrans>();
    o->BuildFromTriangles(aryptr<const FVector>(s.positions.data(), int(s.positions.size())),
                          aryptr<const uint32_t>(s.indices.data(), int(s.indices.size())));
    return o;
}

Snapshot Take(const DuTriang& m) {
    Snapshot s;
    // One triangle gives 19 words: 2 counts, 11 for the face and 2 for each of 3 vertices.
    // Positions are not recorded.
    s.words.push_back(m.GetNumFaces());
    s.words.push_back(m.GetNumVerts());
    for (DuFace* f = m.GetFaceList(); f; f = f->next) {
        s.words.push_back(f->id);
        s.words.push_back(int(f->flags));
        for (int k = 0; k < 3; k++)
            s.words.push_back(f->v[k] ? f->v[k]->id : -1);
        for (int k = 0; k < 3; k++) {
            // Face id and corner replace the slot's address; -1 marks an empty slot.
            s.words.push_back(f->n[k] ? FaceOf(f->n[k])->id : -1);
            s.words.push_back(f->n[k] ? CornerOf(f->n[k]) : -1);
        }
    }
    for (DuVert* v = m.GetVertList(); v; v = v->next) {
        s.words.push_back(v->id);
        s.words.push_back(int(v->flags));
    }
    return s;
}

std::vector<DuFace*> Faces(const DuTriang& m) {
    std::vector<DuFace*> r;
    for (DuFace* f = m.GetFaceList(); f; f = f->next)
        r.push_back(f);
    return r;
}

std::vector<DuVert*> Verts(const DuTriang& m) {
    std::vector<DuVert*> r;
    for (DuVert* v = m.GetVertList(); v; v = v->next)
        r.push_back(v);
    return r;
}

std::string Check(const DuTriang& m) {
    return CheckMeshMessage(m, CHECK_ALL);
}

} // namespace meshtest
