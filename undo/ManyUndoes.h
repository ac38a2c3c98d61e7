#pragma once
// ManyUndoes: a list of records that act as one: Redo redoes them in list order, Undo undoes them in
// reverse order. Never holds null; holds a reference to each record.
//
// AddMemUsage counts the list itself and, per record, its share of eight bytes and one block, the
// share being one over the record's reference count (a record held by several lists is split among
// them); the records' own usage is not asked for.

#include "platform/core/RefCounted.h"
#include "platform/core/RefPtr.h"
#include "platform/core/TAry.h"
#include "undo/IUndoInfo.h"

namespace zel {

class ManyUndoes final : public RefCounted<IUndoInfo>, public IUndoCast {
public:
    void Redo() override;
    void Undo() override;
    void AddMemUsage(double& used, double& allocated, double& blocks) override;
    // Appends every non-null entry of `list`, in order, each with a new reference; `list` is unchanged.
    void AddMany(const RefTAry<IUndoInfo>& list);
    // Appends `rec` with a new reference; null is ignored.
    void Add(IUndoInfo* rec);
    // Null for an empty list, a new reference to the one record of a single list, otherwise a new
    // reference to this list.
    temp_refptr<IUndoInfo> Simplify();

    void* CastTo(const GUID&) override { return nullptr; }

    // The records, in the order they were added.
    const RefTAry<IUndoInfo>& GetUndos() const { return undos; }

private:
    ~ManyUndoes() override = default;

    RefTAry<IUndoInfo> undos;
};

// A new empty list with count 0.
ManyUndoes* CreateManyUndoes();
// A new list with count 0 holding the non-null entries of `list`; `list` itself is not changed.
ManyUndoes* CreateManyUndoes(RefTAry<IUndoInfo>& list);

} // namespace zel
