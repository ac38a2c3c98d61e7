#include "framework/DrawOpts.h"

#include "platform/core/mesh/DuTrans.h"

namespace zel {

void DrawTransOpts::Init(DuTrans* o) {
    obj = o;
    xform = o ? o->GetTransform() : CTransform();
    selected = o && o->selected != 0;
}

} // namespace zel
