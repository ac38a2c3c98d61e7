#pragma once
// A pair of records that act as one: Redo redoes `a` then `b`, Undo undoes `b` then `a`.

#include "platform/core/RefPtr.h"
#include "undo/IUndoInfo.h"

namespace zel {

// A reference to `b` when `a` is null (null when both are), to `a` when `b` is null, otherwise to a
// new pair of the two (the pair holds a reference to each; its memory usage is theirs).
refptr<IUndoInfo> MakeUndo2(IUndoInfo* a, IUndoInfo* b);

} // namespace zel
