/*
 * Allocates a separate do-nothing record per call; no instance is shared.
 */
#include "undo/NullUndo.h"

namespace zel {

IUndoInfo* CreateNullUndo() {
    return new NullUndo();
}

} // namespace zel
