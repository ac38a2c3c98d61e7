/*
 * Forwards undo, redo, memory accounting and channel queries to the recorder kept for each object.
 */
#include "meshedit/ContourThreadUndo.h"

namespace zel {

void ContourThreadUndo::Append(DuTrans* obj, ObjActionRecorderImpl* rec) {
    // Both arrays grow together, so entry i of values belongs to entry i of objects.
    objects.Add(obj);
    values.Add(rec);
}

ContourThreadUndo::~ContourThreadUndo() {
    for (ObjActionRecorderImpl* rec : values) {
        if (!rec) continue;
        rec->DisposeActions();
        delete rec;
    }
}

void ContourThreadUndo::AddMemUsage(double& used, double& allocated, double& blocks) {
    ObjKeyedUndo::AddMemUsage(used, allocated, blocks);
    for (ObjActionRecorderImpl* rec : values) {
        if (!rec) continue;
        used += double(sizeof(ObjActionRecorderImpl));
        allocated += double(sizeof(ObjActionRecorderImpl));
        blocks += 1.0;
        rec->AddMemUsage(used, allocated, blocks);
    }
}

ObjMask ContourThreadUndo::GetChannels() {
    ObjMask mask;
    for (ObjActionRecorderImpl* rec : values)
        if (rec) mask |= rec->GetChannels();
    return mask;
}

void ContourThreadUndo::Set(DuTrans*, ObjActionRecorderImpl* const* v) {
    // Undo runs here only while DoneQ holds. Swap has no such test and relies on its caller for
    // the right direction.
    if (*v && (*v)->DoneQ()) (*v)->Undo();
}

void ContourThreadUndo::Swap(DuTrans*, ObjActionRecorderImpl** v, bool undoing) {
    if (!*v) return;
    if (undoing)
        (*v)->Undo();
    else
        (*v)->Redo();
}

} // namespace zel
