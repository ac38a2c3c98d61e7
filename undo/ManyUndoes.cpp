/*
 * Replays a list of records as a single step; AddMany goes through Add, which drops null, so the
 * loops call every entry unchecked.
 */
#include "undo/ManyUndoes.h"

#include "undo/UndoArrays.h"

namespace zel {

void ManyUndoes::Redo() {
    for (int i = 0; i < undos.Count(); ++i)
        undos[i]->Redo();
}

void ManyUndoes::Undo() {
    for (int i = undos.Count() - 1; i >= 0; --i)
        undos[i]->Undo();
}

void ManyUndoes::AddMemUsage(double& used, double& allocated, double& blocks) {
    AddArrayUsage(undos, used, allocated, blocks);
    for (int i = 0; i < undos.Count(); ++i) {
        // A record held by two lists adds 4 bytes and half a block to each, 8 and 1 in sum.
        double share = UndoShare(undos[i]);
        used += 8 * share;
        allocated += 8 * share;
        blocks += share;
    }
}

void ManyUndoes::AddMany(const RefTAry<IUndoInfo>& list) {
    for (int i = 0; i < list.Count(); ++i)
        Add(list[i]);
}

void ManyUndoes::Add(IUndoInfo* rec) {
    if (rec) undos.Add(rec);
}

// Looks only at the number of entries; the records themselves are not simplified.
temp_refptr<IUndoInfo> ManyUndoes::Simplify() {
    if (undos.Count() == 0) return temp_refptr<IUndoInfo>();
    if (undos.Count() == 1) return temp_refptr<IUndoInfo>(undos[0]);
    return temp_refptr<IUndoInfo>(this);
}

ManyUndoes* CreateManyUndoes() {
    return new ManyUndoes();
}

ManyUndoes* CreateManyUndoes(RefTAry<IUndoInfo>& list) {
    ManyUndoes* many = new ManyUndoes();
    many->AddMany(list);
    return many;
}

} // namespace zel
