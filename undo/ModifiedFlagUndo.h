#pragma once
// ModifiedFlagUndo: the undo record of a scene document's modified flag. Undo and Redo are the same
// exchange of the document's flag with the saved one, so the record relies on being called in
// turn (the undo host's strict alternation).

#include "platform/core/RefPtr.h"
#include "undo/IUndoInfo.h"

namespace zel {

class SceneHost;

// A new record for the document of `host` (GetDocument), saving its present flag, with one
// reference for the caller. Without a host or a document the record does nothing when run.
refptr<IUndoInfo> CreateModifiedFlagUndo(SceneHost* host);

} // namespace zel
