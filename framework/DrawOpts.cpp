#include "framework/DrawOpts.h"

#include "platform/core/mesh/DuTrans.h"

namespace zel {

void DrawTransOpts::Init(DuTrans* o) {
    obj = o;
    xform = o ? o->GetTransform() : CTransform();
    selected = o && o->selected != 0;
}

uint32_t DrawTransOpts::GetBadFlags(bool skipHidden) const {
    return FACE_REMOVED | (skipHidden ? uint32_t(FACE_HIDDEN) : 0u);
}

} // namespace zel
