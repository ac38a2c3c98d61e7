#pragma once
// NullUndo: the empty record, the group marker of the undo host (BeginGroup). Redo, Undo and
// AddMemUsage do nothing; its secondary interface answers no id.

#include "platform/core/RefCounted.h"
#include "undo/IUndoInfo.h"

namespace zel {

class NullUndo final : public RefCounted<IUndoInfo>, public IUndoCast {
public:
    void Redo() override {}
    void Undo() override {}
    void AddMemUsage(double&, double&, double&) override {}
    void* CastTo(const GUID&) override { return nullptr; }

private:
    ~NullUndo() override = default;
};

// A new marker with count 0.
IUndoInfo* CreateNullUndo();

} // namespace zel
