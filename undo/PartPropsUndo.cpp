#include "undo/PartPropsUndo.h"

#include "platform/core/mesh/DuTrans.h"

namespace zel {

namespace {

// Every property and the list bit: what a change of the part count changes.
constexpr PartMask kEverything{static_cast<unsigned short>(PART_ALL_PROPS | PART_LIST)};

// Whether the exchange must move the whole list: asked for, or forced by a part count that no
// longer matches the saved list.
bool WholeListQ(PartMask m, DuTrans* obj, const TAry<ObjPart>* v) {
    return m.AnyQ(PART_LIST) || (m.AnyQ() && obj->parts.list.Count() != v->Count());
}

} // namespace

ObjMask PartPropsUndo::GetChannels() {
    return reduced ? reducedChannels : PartMaskToObjMask(requestedParts);
}

temp_refptr<ObjUndo> PartPropsUndo::RemoveUnchanged() {
    temp_refptr<ObjUndo> kept = ObjKeyedUndo::RemoveUnchanged();
    if (kept) {
        reduced = true;
        reducedChannels = PartMaskToObjMask(changedParts);
    }
    return kept;
}

void PartPropsUndo::AddMemUsage(double& used, double& allocated, double& blocks) {
    ObjKeyedUndo::AddMemUsage(used, allocated, blocks);
}

void PartPropsUndo::Get(DuTrans* obj, TAry<ObjPart>* v) {
    const TAry<ObjPart>& parts = obj->parts.list;
    v->Reserve(parts.Count());
    v->SetCount(parts.Count());
    // Every property is kept, not only the requested ones: a whole-list exchange after a change of
    // the part count must not give back parts stripped of their textures, names and materials.
    for (int i = 0; i < parts.Count(); ++i)
        CopyPropsToFrom((*v)[i], parts[i], PART_ALL_PROPS);
}

void PartPropsUndo::Set(DuTrans* obj, const TAry<ObjPart>* v) {
    PartMask m = WorkingMask();
    if (WholeListQ(m, obj, v)) {
        // Assignment forgets a borrowed buffer of the object and copies into a new one.
        obj->parts.list = *v;
        return;
    }
    if (m.NoneQ()) return;
    for (int i = 0; i < v->Count(); ++i)
        CopyPropsToFrom(obj->parts.list[i], (*v)[i], m);
}

void PartPropsUndo::Swap(DuTrans* obj, TAry<ObjPart>* v, bool) {
    PartMask m = WorkingMask();
    if (WholeListQ(m, obj, v)) {
        obj->parts.list.Swap(*v);
        return;
    }
    if (m.NoneQ()) return;
    for (int i = 0; i < v->Count(); ++i) {
        ObjPart scratch;
        CopyPropsToFrom(scratch, (*v)[i], m);
        CopyPropsToFrom((*v)[i], obj->parts.list[i], m);
        CopyPropsToFrom(obj->parts.list[i], scratch, m);
    }
}

bool PartPropsUndo::Differs(DuTrans* obj, const TAry<ObjPart>* v) {
    const TAry<ObjPart>& parts = obj->parts.list;
    PartMask c;
    if (parts.Count() != v->Count()) {
        c = kEverything;
    } else {
        for (int i = 0; i < parts.Count(); ++i)
            c |= ~GetCompatibleMask(parts[i], (*v)[i]);
        c &= requestedParts & ~PartMask(PART_LIST);
    }
    changedParts |= c;
    return c.AnyQ();
}

} // namespace zel
