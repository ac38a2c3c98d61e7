/*
 * Copies, compares and exchanges the 64-bit sceneId of objects and textures with saved Kst3Id
 * values, for the undo templates that call these hooks.
 */
#include "undo/Kst3IdUndo.h"

#include "platform/core/mesh/DuTrans.h"

namespace zel {

namespace {

// The old id is taken before it is overwritten, so a second call reverses the first. This is why
// both Swap hooks can ignore their direction flag.
void SwapId(uint64_t& id, Kst3Id* v) {
    const Kst3Id was = Kst3Id::Of(id);
    id = v->Value();
    *v = was;
}

} // namespace

void Kst3ObjIdUndo::Get(DuTrans* obj, Kst3Id* v) {
    *v = Kst3Id::Of(obj->sceneId);
}
void Kst3ObjIdUndo::Set(DuTrans* obj, const Kst3Id* v) {
    obj->sceneId = v->Value();
}
void Kst3ObjIdUndo::Swap(DuTrans* obj, Kst3Id* v, bool) {
    SwapId(obj->sceneId, v);
}
bool Kst3ObjIdUndo::Differs(DuTrans* obj, const Kst3Id* v) {
    return !(Kst3Id::Of(obj->sceneId) == *v);
}

void Kst3TxtIdUndo::Set(TxtInfo* txt, const Kst3Id* v) {
    txt->sceneId = v->Value();
}
void Kst3TxtIdUndo::Get(TxtInfo* txt, Kst3Id* v) {
    *v = Kst3Id::Of(txt->sceneId);
}
void Kst3TxtIdUndo::Swap(TxtInfo* txt, Kst3Id* v, bool) {
    SwapId(txt->sceneId, v);
}
bool Kst3TxtIdUndo::Differs(TxtInfo* txt, const Kst3Id* v) {
    return !(Kst3Id::Of(txt->sceneId) == *v);
}

ObjUndo* CreateKst3ObjIdUndo(SceneHost* host) {
    return new Kst3ObjIdUndo(host);
}
ObjUndo* CreateKst3TxtIdUndo(SceneHost* host) {
    return new Kst3TxtIdUndo(host);
}

} // namespace zel
