/*
 * Prepares the options for one object and draws it as filled triangles. Init copies the transform
 * and selection, so later changes to them need another Init, while InternalDraw reads faces and
 * vertices from the object itself.
 */
#include "framework/DrawOpts.h"

#include "platform/core/mesh/DuTrans.h"
#include "platform/renderers/VirtRenderer.h"

namespace zel {

void DrawTransOpts::Init(DuTrans* o) {
    obj = o;
    xform = o ? o->GetTransform() : CTransform();
    selected = o && o->selected != 0;
}

void DrawTransOpts::Init(QCamera* cam, VirtRenderer* r, uint32_t passFlags) {
    camera = cam;
    renderer = r;
    flags = passFlags;
}

void DrawTransOpts::InternalDraw() {
    if (obj == nullptr || renderer == nullptr) return;
    CTransform current;
    // Kept for the restore at the end; the object's transform is combined with it, so vertices go
    // out untransformed.
    renderer->GetTransform(current);
    renderer->SetTransform(current * xform);
    renderer->BeginTriangles();
    for (DuFace* f = obj->GetFaceList(); f; f = f->next) {
        for (int k = 0; k < 3; ++k)
            renderer->Vertex(obj->verts[f->v[k]->id]);
    }
    renderer->EndTriangles();
    renderer->SetTransform(current);
}

uint32_t DrawTransOpts::GetBadFlags(bool skipHidden) const {
    return FACE_REMOVED | (skipHidden ? uint32_t(FACE_HIDDEN) : 0u);
}

} // namespace zel
